// A soccer player: the simulator's action commands and the handling of each
// sensation (create the body, initialise it, then let the decision run).
#ifndef STRIKEL_SOCCER_H_
#define STRIKEL_SOCCER_H_

#include <string>

#include "behavior.h"
#include "tesk/vector.h"

class Soccer : public Behavior {
 public:
  Soccer();
  ~Soccer() override;

  void SetTeamName(std::string name) { mTeamName = std::move(name); }
  void SetTeamUnum(int unum) { mTeamUnum = unum; }

  // Action commands, one frame each. Numbers are written as a default C++
  // stream writes a float: as %g, 6 significant digits ("-0", "1e+06").
  // A command that would carry a non-finite number is not sent (error line).

  /// "A(create)"
  void CreateAgent();
  /// "A(init (unum 7) (teamname Vantrel))"
  void InitAgent();
  /// "A(beam  x y  z)\n"; places the player before kick-off.
  void Beam(const tesk::Vector3f& pos);
  /// "A(say text)"
  void Say(const std::string& text);
  /// "A(kick angle power)"
  void Kick(float angle, float power);
  /// "A(drive x y  z)", unless `force` equals the last drive sent bit for bit.
  void Drive(const tesk::Vector3f& force);

  /// Counts sensations: creates the body at the first, initialises it at the
  /// sixth, calls Behave from the seventh on; always ends with "D".
  void Think() override;
  /// The decision for one sensation; acts only through the commands above.
  virtual void Behave() = 0;

 protected:
  std::string mTeamName;
  int mTeamUnum;
  int mSensationCount;
  tesk::Vector3f mDriveVec;
};

#endif  // STRIKEL_SOCCER_H_
