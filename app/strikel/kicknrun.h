// The decision behaviour: chooses by team side and play mode between the set
// plays and the field player's play-on procedure.
#ifndef STRIKEL_KICKNRUN_H_
#define STRIKEL_KICKNRUN_H_

#include "soccer.h"

class KickNRun : public Soccer {
 public:
  KickNRun();
  ~KickNRun() override;

  void Behave() override;

  /// Beams to the kick-off line-up position of the own uniform number.
  void BehaveBeforeKickOff();
  /// Only number 9 plays the own kick-off.
  void BehaveMyKickOff();
  /// Stands still.
  void BehaveTheirKickOff();
  /// Plays on, towards the centre of the field.
  void BehaveMyKickIn();
  /// Stands still.
  void BehaveTheirKickIn();
  /// One turn of a field player: kick, approach the kick point, brake, fall
  /// back to the strategic position, or nothing. `kickIn` aims at the centre
  /// instead of the opponent goal.
  void BehavePlayOn(bool kickIn);
};

#endif  // STRIKEL_KICKNRUN_H_
