// What the agent knows about the match: field and body sizes, time, play
// mode, side and uniform number, the last percept of every object, its own
// position, the positions of the previous message and the formations.
//
// Every position handed out is in the team frame, in metres: origin at the
// centre of the field, x along the field with the own goal at negative x,
// y across, z up. For the right side it is the simulator's frame negated.
// Angles of percepts are degrees; motion is measured per message.
#ifndef STRIKEL_WORLDMODEL_H_
#define STRIKEL_WORLDMODEL_H_

#include <array>
#include <boost/shared_ptr.hpp>
#include <string>
#include <string_view>

#include "indextable.h"
#include "kelvane/leaf.h"
#include "moraq/baseparser.h"
#include "moraq/predicate.h"
#include "nametable.h"
#include "positiontable.h"
#include "tesk/vector.h"

enum TPlayMode : int {
  PM_BeforeKickOff = 0,
  PM_KickOff_Left = 1,
  PM_KickOff_Right = 2,
  PM_PlayOn = 3,
  PM_KickIn_Left = 4,
  PM_KickIn_Right = 5,
  PM_GameOver = 12,
  PM_Goal_Left = 13,
  PM_Goal_Right = 14,
};

enum TeamIndex : int {
  TI_NONE = 0,
  TI_LEFT = 1,
  TI_RIGHT = 2,
};

class WorldModel : public kelvane::Leaf {
 public:
  /// Objects the agent can see. The own-team player with uniform number n is
  /// 9 + n; 9 and 21 name nothing.
  enum VisionObject : int {
    VO_BALL = 0,
    VO_FLAG1L = 1,
    VO_FLAG1R = 2,
    VO_FLAG2L = 3,
    VO_FLAG2R = 4,
    VO_GOAL1L = 5,
    VO_GOAL1R = 6,
    VO_GOAL2L = 7,
    VO_GOAL2R = 8,
    // clang-format off
    VO_OUR1 = 10, VO_OUR2, VO_OUR3, VO_OUR4, VO_OUR5, VO_OUR6,
    VO_OUR7, VO_OUR8, VO_OUR9, VO_OUR10, VO_OUR11,
    VO_OPP1 = 22, VO_OPP2, VO_OPP3, VO_OPP4, VO_OPP5, VO_OPP6,
    VO_OPP7, VO_OPP8, VO_OPP9, VO_OPP10, VO_OPP11,
    // clang-format on
  };

  /// Which players an interception query searches.
  enum PlayersSet : int {
    PS_ALL = 0,        // own players, then opponents
    PS_TEAM = 1,       // own players
    PS_TEAMMATES = 2,  // own players, the agent included (as PS_TEAM)
    PS_OPPONENTS = 3,  // opponents
  };

  /// One polar percept: distance in metres, horizontal angle theta and
  /// vertical angle phi in degrees, as received. The zero percept is the
  /// observer's own position.
  struct VisionSense {
    VisionSense() : distance(0), theta(0), phi(0) {}
    VisionSense(float d, float t, float p) : distance(d), theta(t), phi(p) {}
    float distance;
    float theta;
    float phi;
  };

  /// One player's place in a formation.
  struct PlayerData {
    PlayerData() : isSet(false) {}
    void setValues(float x, float y, float ax, float ay, float minX_, float maxX_, bool behindBall_) {
      homePos = tesk::Vector3f(x, y, 0);
      attraction = tesk::Vector3f(ax, ay, 0);
      minX = minX_;
      maxX = maxX_;
      behindBall = behindBall_;
      isSet = true;
    }
    tesk::Vector3f homePos;     // home position, z = 0
    tesk::Vector3f attraction;  // how much the ball's x and y pull the player
    float minX;                 // the strategic x is clamped to [minX, maxX]
    float maxX;
    bool behindBall;  // never stand ahead of the ball in x
    bool isSet;
  };

  /// A line-up, indexed by uniform number 1 to 11 (entry 0 unused).
  struct Formation {
    PlayerData players[12];
  };

  WorldModel();
  ~WorldModel() override;

  /// Creates the "SexpParser" through the core and fills the name tables;
  /// false (with an error line) when no parser can be made.
  bool ConstructInternal() override;
  void SetupGameStateMap();
  void SetupVisionObjectMap();

  // Perception: one call per incoming message.

  /// Applies the GameState and Vision predicates of `text` after taking the
  /// snapshot of the previous positions, then localises the agent once.
  /// A text the parser cannot turn into predicates changes nothing.
  void Parse(const std::string& text);
  void ParseGameState(const moraq::Predicate& predicate);
  void ParseTeamIndex(const moraq::Predicate& predicate);
  void ParsePlayMode(const moraq::Predicate& predicate);
  void ParseVision(const moraq::Predicate& predicate);
  void ParseObjectVision(const moraq::Predicate& predicate);

  // Self-localisation.

  /// The last percept of `obj`; the zero percept (and an error line) for an
  /// object never seen.
  VisionSense GetVisionSense(VisionObject obj) const;
  /// Unit direction of a percept, in the team frame.
  tesk::Vector3f GetDriveVec(const VisionSense& sense) const;
  /// One localisation pass from the four corner flags.
  void CalcPlayerPosition();
  tesk::Vector3f GetMyPosition() const { return mMyPos; }

  // Object queries. Those that read object positions are not const: the
  // positions are computed once per world state and remembered
  // (positiontable.h).

  /// The point `sense` describes, seen from the own position.
  tesk::Vector3f GetPosition(const VisionSense& sense) const;
  tesk::Vector3f GetObjectPosition(VisionObject obj);
  /// Whether `obj` has a percept (it has been seen at least once).
  bool IsSeen(VisionObject obj) const { return mVisionSenseMap.Find(obj) != nullptr; }
  /// Displacement of `obj` since the previous message; zero outside play-on
  /// and for objects the snapshot does not hold (flags, goal posts).
  tesk::Vector3f GetObjectSpeed(VisionObject obj);
  /// Largest distance between the agent's and the ball's centres at which a
  /// kick is attempted.
  float GetMinimalKickDistance() const;

  // Interception and positioning.

  /// Steps (0 to 20) that `runner` needs to reach `target`, covering 0.3 m per
  /// step while the target moves on with its current speed.
  int GetNeedStepsSetTo(VisionObject runner, VisionObject target);
  /// The candidate of `set` that reaches `target` first; ties go to the one
  /// scanned first.
  int GetFastestInSetTo(PlayersSet set, VisionObject target);
  /// Where the agent should stand while another player goes for the ball;
  /// the own position for a uniform number outside 1 to 11.
  tesk::Vector3f GetStrategicPosition();

  // State.

  TPlayMode GetPlayMode() const { return mPlayMode; }
  TeamIndex GetMyTeam() const { return mMyTeam; }
  int GetTeamUnum() const { return static_cast<int>(mTeamUnum); }
  VisionObject GetMyObject() const { return static_cast<VisionObject>(static_cast<int>(mTeamUnum + 9u)); }
  float GetFieldLength() const { return mFieldLength; }
  float GetFieldWidth() const { return mFieldWidth; }
  float GetGoalWidth() const { return mGoalWidth; }
  void SetTeamName(std::string name) { mTeamName = std::move(name); }
  std::string GetTeamName() const { return mTeamName; }
  void SetOppTeamName(std::string name) { mOppTeamName = std::move(name); }
  std::string GetOppTeamName() const { return mOppTeamName; }
  /// Formation `index` (1 to 6); formation 0, whose entries are all unset,
  /// for any other index.
  const Formation& GetFormation(unsigned index) const { return mFormations[index < 7 ? index : 0]; }
  /// Sets the entry of uniform number `unum` (1 to 11) in formation
  /// `formation` (1 to 6) as PlayerData::setValues does. False, with the
  /// reason in `*why` and nothing changed, when a number is out of range or
  /// not finite: x, minX and maxX must lie within 56.5 m of the centre line
  /// (half the field's length and its border), y within 38 m of the long
  /// axis (half its width and the border), each attraction within -2 to 2
  /// (twice the ball's displacement), and minX must not be above maxX.
  bool SetFormationEntry(int formation, int unum, float x, float y, float ax, float ay, float minX,
                         float maxX, bool behindBall, std::string* why);
  /// Sets where uniform number `unum` (1 to 11) beams before kick-off: the
  /// home position of its entry in formation 1. False, with the reason in
  /// `*why` and nothing changed, under the rules of SetFormationEntry.
  bool SetKickOffPosition(int unum, float x, float y, std::string* why);

 private:
  void SetupFormations();
  /// The object loop of a Vision predicate (ParseObjectVision). True when
  /// one of its lists is named "mypos"; `*myPos` is then just after the name
  /// in the first such list.
  bool ParseSeenObjects(const moraq::Predicate& predicate, moraq::Predicate::Iterator* myPos);
  /// Where the "team", "id" and "pol" lists of a seen object start: scratch
  /// for ParseSeenObject that ParseSeenObjects keeps over all its objects,
  /// so that it is not made afresh for each.
  using SeenObjectLists = std::array<moraq::Predicate::Iterator, 3>;
  /// One object of a Vision predicate, `object` just inside its list. The
  /// list's name, its first element; empty when that is not a word.
  std::string_view ParseSeenObject(moraq::Predicate::Iterator object, SeenObjectLists& lists);
  /// Steps (0 to 20) from `runnerPos` to a target at `targetPos` moving by
  /// `targetSpeed` per step: GetNeedStepsSetTo on positions already known.
  static int StepsToReach(const tesk::Vector3f& runnerPos, tesk::Vector3f targetPos,
                          const tesk::Vector3f& targetSpeed);
  /// The own object when the uniform number names a team mate (1 to 11).
  bool HasOwnObject() const { return mTeamUnum >= 1 && mTeamUnum <= 11; }
  /// The own position in the world frame, the mean of the estimates from
  /// the four corner flags; `side` is -1 for the right side, else 1.
  tesk::Vector3f EstimateFromFlags(float side) const;
  /// A debug line: `label` followed by the three components.
  void LogPosition(const char* label, const tesk::Vector3f& pos) const;
  /// The only writers of percepts and of the own position: each tells the
  /// position table what went stale.
  void SetPercept(VisionObject obj, const VisionSense& sense);
  void SetMyPosition(const tesk::Vector3f& pos);

  // Tables keyed by VisionObject hold every value of the enumeration.
  static constexpr int kObjectCount = VO_OPP11 + 1;

  Formation mFormations[7];
  NameTable<TPlayMode> mPlayModeMap;
  IndexTable<VisionSense, kObjectCount> mVisionSenseMap;
  NameTable<VisionObject> mVisionObjectMap;
  boost::shared_ptr<moraq::BaseParser> mParser;
  // Positions of the seen objects, now and at the previous message (the
  // snapshot), derived from mVisionSenseMap and mMyPos.
  PositionTable<VisionSense, kObjectCount> mPositions;
  float mFieldLength;
  float mFieldWidth;
  float mFieldHeight;
  float mGoalWidth;
  float mGoalDepth;
  float mGoalHeight;
  float mBorderSize;
  float mAgentMass;
  float mAgentRadius;
  float mAgentMaxSpeed;
  float mBallRadius;
  float mBallMass;
  TeamIndex mMyTeam;
  uint32_t mTeamUnum;
  std::string mTeamName;
  std::string mOppTeamName;
  float mTime;
  TPlayMode mPlayMode;
  tesk::Vector3f mMyPos;
  tesk::Vector3f mReportedMyPos;
  bool mHasReportedMyPos;
};

#endif  // STRIKEL_WORLDMODEL_H_
