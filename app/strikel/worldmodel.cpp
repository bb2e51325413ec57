#include "worldmodel.h"

#include <array>
#include <boost/pointer_cast.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <sstream>
#include <variant>

#include "kelvane/core.h"
#include "kelvane/logserver.h"

using moraq::Predicate;
using tesk::Vector3f;

namespace {

// One row of a formation table: home position, attraction by the ball,
// bounds of the strategic x and the behind-ball rule.
struct FormationRow {
  float x, y, ax, ay, minX, maxX;
  bool behindBall;
};

// Formation 1: the kick-off line-up. Only the home positions are used; the
// players do not move from them until play starts.
const FormationRow kKickOff[11] = {
    {-50, 0, 0, 0, -50, -50, false},  {-16, 16, 0, 0, -16, -16, false},  {-17, 5, 0, 0, -17, -17, false},
    {-17, -5, 0, 0, -17, -17, false}, {-16, -16, 0, 0, -16, -16, false}, {-8, 0, 0, 0, -8, -8, false},
    {-5, 10, 0, 0, -5, -5, false},    {-5, -10, 0, 0, -5, -5, false},    {-2, 0, 0, 0, -2, -2, false},
    {-1, 22, 0, 0, -1, -1, false},    {-1, -22, 0, 0, -1, -1, false},
};

// Formation 2: deep defence, two banks of four behind the ball.
const FormationRow kDefence[11] = {
    {-50, 0, 0, 0, -52, -45, false},        {-38, 14, 0.2f, 0.2f, -50, -20, true},
    {-40, 4, 0.2f, 0.1f, -50, -20, true},   {-40, -4, 0.2f, 0.1f, -50, -20, true},
    {-38, -14, 0.2f, 0.2f, -50, -20, true}, {-28, 0, 0.3f, 0.2f, -45, -5, true},
    {-26, 14, 0.3f, 0.2f, -45, -5, false},  {-26, -14, 0.3f, 0.2f, -45, -5, false},
    {-14, 0, 0.4f, 0.2f, -35, 20, false},   {-16, 22, 0.4f, 0.2f, -35, 20, false},
    {-16, -22, 0.4f, 0.2f, -35, 20, false},
};

// Formation 3: the play-on line-up from which the strategic position is
// computed.
const FormationRow kPlayOn[11] = {
    {-50, 0, 0, 0, 0, 0, false},
    {-16, 10, 0.1f, 0.1f, -50.5f, -30, true},
    {-21, 0, 0.6f, 0.25f, -45, 0, true},
    {-5, 0.5f, 0.6f, 0.25f, -45, 0, true},
    {-16, -10, 0.6f, 0.25f, -45, 2, false},
    {3, -11, 0.6f, 0.25f, -30, 20, false},
    {3, 11, 0.6f, 0.3f, -30, 42, false},
    {15, -5, 0.5f, 0.2f, -45, 44, false},
    {15, 5, 0.6f, 0.2f, -2, 45, false},
    {18, 19, 0, 0, -53, 53, false},
    {18, -19, 0, 0, -53, 53, false},
};

// Formation 4: attack, the back line pushed up to the centre line.
const FormationRow kAttack[11] = {
    {-45, 0, 0, 0, -52, -35, false},       {-8, 18, 0.3f, 0.2f, -30, 10, false},
    {-12, 5, 0.3f, 0.2f, -35, 5, true},    {-12, -5, 0.3f, 0.2f, -35, 5, true},
    {-8, -18, 0.3f, 0.2f, -30, 10, false}, {8, 0, 0.5f, 0.2f, -20, 35, false},
    {14, 14, 0.5f, 0.3f, -15, 45, false},  {14, -14, 0.5f, 0.3f, -15, 45, false},
    {28, 0, 0.5f, 0.2f, 0, 48, false},     {30, 20, 0.3f, 0.2f, 0, 50, false},
    {30, -20, 0.3f, 0.2f, 0, 50, false},
};

// Formation 5: wide 3-4-3 for a kick-in on either side.
const FormationRow kWide[11] = {
    {-50, 0, 0, 0, -52, -45, false},       {-30, 12, 0.4f, 0.3f, -48, -5, true},
    {-32, 0, 0.4f, 0.2f, -48, -5, true},   {-30, -12, 0.4f, 0.3f, -48, -5, true},
    {-12, 25, 0.5f, 0.4f, -40, 20, false}, {-14, 8, 0.5f, 0.3f, -40, 20, false},
    {-14, -8, 0.5f, 0.3f, -40, 20, false}, {-12, -25, 0.5f, 0.4f, -40, 20, false},
    {8, 22, 0.5f, 0.3f, -20, 45, false},   {10, 0, 0.5f, 0.2f, -20, 45, false},
    {8, -22, 0.5f, 0.3f, -20, 45, false},
};

// Formation 6: compact pressing block around the ball.
const FormationRow kPressing[11] = {
    {-48, 0, 0, 0, -52, -40, false},       {-20, 10, 0.6f, 0.4f, -45, 10, true},
    {-22, 3, 0.6f, 0.4f, -45, 10, true},   {-22, -3, 0.6f, 0.4f, -45, 10, true},
    {-20, -10, 0.6f, 0.4f, -45, 10, true}, {-10, 0, 0.7f, 0.5f, -35, 25, false},
    {-8, 9, 0.7f, 0.5f, -35, 30, false},   {-8, -9, 0.7f, 0.5f, -35, 30, false},
    {2, 0, 0.7f, 0.5f, -25, 40, false},    {2, 12, 0.7f, 0.5f, -25, 40, false},
    {2, -12, 0.7f, 0.5f, -25, 40, false},
};

const FormationRow* const kFormationTables[7] = {nullptr, kKickOff, kDefence, kPlayOn,
                                                 kAttack, kWide,    kPressing};

// The objects whose previous positions the snapshot keeps, in the order it
// computes them.
const WorldModel::VisionObject kSnapshotObjects[] = {
    WorldModel::VO_BALL, WorldModel::VO_OUR1,  WorldModel::VO_OUR2,  WorldModel::VO_OUR3,
    WorldModel::VO_OUR4, WorldModel::VO_OUR5,  WorldModel::VO_OUR6,  WorldModel::VO_OUR7,
    WorldModel::VO_OUR8, WorldModel::VO_OUR9,  WorldModel::VO_OUR10, WorldModel::VO_OUR11,
    WorldModel::VO_OPP1, WorldModel::VO_OPP2,  WorldModel::VO_OPP3,  WorldModel::VO_OPP4,
    WorldModel::VO_OPP5, WorldModel::VO_OPP6,  WorldModel::VO_OPP7,  WorldModel::VO_OPP8,
    WorldModel::VO_OPP9, WorldModel::VO_OPP10, WorldModel::VO_OPP11,
};

// Sine and cosine of one angle in radians.
struct SinCos {
  explicit SinCos(double rad) : sin(tesk::gSin(rad)), cos(tesk::gCos(rad)) {}
  double sin;
  double cos;
};

// A percept's unit direction in the team frame.
Vector3f DriveVec(const WorldModel::VisionSense& sense) {
  // phi is measured up from the x-y plane; as an angle from the z axis it
  // is 90 - phi. Players are seen level (phi 0), so that angle's sine and
  // cosine are taken once: the very values the same call gives.
  static const SinCos kLevel(tesk::gDegToRad(90.0));
  const SinCos a = sense.phi == 0 ? kLevel : SinCos(tesk::gDegToRad(90.0 - sense.phi));
  const SinCos t(tesk::gDegToRad(sense.theta));
  return Vector3f(static_cast<float>(a.sin * t.cos), static_cast<float>(a.sin * t.sin),
                  static_cast<float>(a.cos));
}

// The point a percept describes, seen from `myPos`.
Vector3f PositionOf(const Vector3f& myPos, const WorldModel::VisionSense& sense) {
  return myPos + (DriveVec(sense) * sense.distance);
}

// The names of a table of named entries, in its order.
template <class Entry, size_t N>
constexpr std::array<std::string_view, N> NamesOf(const Entry (&entries)[N]) {
  std::array<std::string_view, N> names{};
  for (size_t k = 0; k < N; ++k) {
    names[k] = entries[k].name;
  }
  return names;
}

}  // namespace

WorldModel::WorldModel()
    : kelvane::Leaf("<unnamed>"),
      mPositions(&PositionOf),
      mFieldLength(105.0f),
      mFieldWidth(68.0f),
      mFieldHeight(20.0f),
      mGoalWidth(7.32f),
      mGoalDepth(2.0f),
      mGoalHeight(2.44f),
      mBorderSize(4.0f),
      mAgentMass(75.0f),
      mAgentRadius(0.22f),
      mAgentMaxSpeed(10.0f),
      mBallRadius(0.111f),
      mBallMass(0.4f),
      mMyTeam(TI_NONE),
      mTeamUnum(0),
      mTime(0.0f),
      mPlayMode(PM_BeforeKickOff),
      mMyPos(0, 0, 0),
      mReportedMyPos(0, 0, 0),
      mHasReportedMyPos(false) {
  SetupFormations();
}

WorldModel::~WorldModel() = default;

void WorldModel::SetupFormations() {
  // Entries that no line-up fills (entry 0 of each formation, all of
  // formation 0) get neutral values, so that reading one is never undefined.
  for (Formation& formation : mFormations) {
    for (PlayerData& player : formation.players) {
      player.homePos = Vector3f(0, 0, 0);
      player.attraction = Vector3f(0, 0, 0);
      player.minX = 0;
      player.maxX = 0;
      player.behindBall = false;
    }
  }
  for (int f = 1; f <= 6; ++f) {
    for (int unum = 1; unum <= 11; ++unum) {
      const FormationRow& r = kFormationTables[f][unum - 1];
      mFormations[f].players[unum].setValues(r.x, r.y, r.ax, r.ay, r.minX, r.maxX, r.behindBall);
    }
  }
}

bool WorldModel::ConstructInternal() {
  boost::shared_ptr<kelvane::Core> core = GetCore();
  if (core) {
    mParser = boost::dynamic_pointer_cast<moraq::BaseParser>(core->New("SexpParser"));
  }
  if (!mParser) {
    GetLog()->Error() << "ERROR: (WorldModel) create sexpparser parser instance\n.";
    return false;
  }
  SetupGameStateMap();
  SetupVisionObjectMap();
  return true;
}

void WorldModel::SetupGameStateMap() {
  mPlayModeMap.clear();
  mPlayModeMap["BeforeKickOff"] = PM_BeforeKickOff;
  mPlayModeMap["KickOff_Left"] = PM_KickOff_Left;
  mPlayModeMap["KickOff_Right"] = PM_KickOff_Right;
  mPlayModeMap["PlayOn"] = PM_PlayOn;
  mPlayModeMap["KickIn_Left"] = PM_KickIn_Left;
  mPlayModeMap["KickIn_Right"] = PM_KickIn_Right;
  mPlayModeMap["Goal_Left"] = PM_Goal_Left;
  mPlayModeMap["Goal_Right"] = PM_Goal_Right;
  mPlayModeMap["GameOver"] = PM_GameOver;
}

void WorldModel::SetupVisionObjectMap() {
  mVisionObjectMap.clear();
  mVisionObjectMap["Flag1_l"] = VO_FLAG1L;
  mVisionObjectMap["Flag1_r"] = VO_FLAG1R;
  mVisionObjectMap["Flag2_l"] = VO_FLAG2L;
  mVisionObjectMap["Flag2_r"] = VO_FLAG2R;
  mVisionObjectMap["Goal1_l"] = VO_GOAL1L;
  mVisionObjectMap["Goal1_r"] = VO_GOAL1R;
  mVisionObjectMap["Goal2_l"] = VO_GOAL2L;
  mVisionObjectMap["Goal2_r"] = VO_GOAL2R;
  mVisionObjectMap["Ball"] = VO_BALL;
  for (int n = 1; n <= 11; ++n) {
    mVisionObjectMap["Our" + std::to_string(n)] = static_cast<VisionObject>(VO_OUR1 + n - 1);
  }
  for (int n = 1; n <= 11; ++n) {
    mVisionObjectMap["Opp" + std::to_string(n)] = static_cast<VisionObject>(VO_OPP1 + n - 1);
  }
}

// ---------------------------------------------------------------------------
// Perception

void WorldModel::Parse(const std::string& text) {
  if (!mParser) {
    return;
  }
  boost::shared_ptr<moraq::PredicateList> predicates = mParser->Parse(text);
  if (!predicates) {
    return;
  }

  // Positions as of the previous message, for the speed estimates; an
  // object never seen stands at the own position, with its error line.
  for (VisionObject obj : kSnapshotObjects) {
    if (const VisionSense* sense = mVisionSenseMap.Find(obj)) {
      mPositions.SnapshotSeen(obj, *sense, mMyPos);
    } else {
      mPositions.SnapshotAt(obj, GetObjectPosition(obj));
    }
  }

  for (const Predicate& predicate : *predicates) {
    if (predicate.name == "GameState") {
      ParseGameState(predicate);
    } else if (predicate.name == "Vision") {
      ParseVision(predicate);
    } else {
      GetLog()->Debug() << "(WorldModel) skipping unknown predicate " << predicate.name << "\n";
    }
  }

  CalcPlayerPosition();
}

void WorldModel::ParseTeamIndex(const Predicate& predicate) {
  std::string_view team;
  if (!Predicate::GetValue(predicate.begin(), "team", team)) {
    return;
  }
  if (team == "left") {
    mMyTeam = TI_LEFT;
  } else if (team == "right") {
    mMyTeam = TI_RIGHT;
  } else {
    mMyTeam = TI_NONE;
    GetLog()->Debug() << "(WorldModel) received TeamIndex TI_NONE\n";
  }
}

void WorldModel::ParsePlayMode(const Predicate& predicate) {
  std::string_view mode;
  if (!Predicate::GetValue(predicate.begin(), "playmode", mode)) {
    return;
  }
  const TPlayMode* entry = mPlayModeMap.Find(mode);
  if (entry == nullptr) {
    GetLog()->Debug() << "ERROR: (WorldModel) could not parse playmode " << mode << "\n";
    return;
  }
  mPlayMode = *entry;
}

void WorldModel::ParseGameState(const Predicate& predicate) {
  ParseTeamIndex(predicate);
  ParsePlayMode(predicate);

  // The sizes, the time and the uniform number, each read from the first
  // list that carries its name, wherever it stands; one pass finds them all.
  // A value that is absent or cannot be read leaves its member as it is.
  struct Value {
    std::string_view name;
    std::variant<float WorldModel::*, uint32_t WorldModel::*> member;
  };
  static constexpr Value kValues[] = {
      {"FieldLength", &WorldModel::mFieldLength}, {"FieldWidth", &WorldModel::mFieldWidth},
      {"FieldHeigth", &WorldModel::mFieldHeight}, {"GoalWidth", &WorldModel::mGoalWidth},
      {"GoalDepth", &WorldModel::mGoalDepth},     {"GoalHeight", &WorldModel::mGoalHeight},
      {"BorderSize", &WorldModel::mBorderSize},   {"time", &WorldModel::mTime},
      {"unum", &WorldModel::mTeamUnum},           {"AgentRadius", &WorldModel::mAgentRadius},
      {"AgentMass", &WorldModel::mAgentMass},     {"AgentMaxSpeed", &WorldModel::mAgentMaxSpeed},
      {"BallRadius", &WorldModel::mBallRadius},   {"BallMass", &WorldModel::mBallMass},
  };
  constexpr size_t kCount = std::size(kValues);
  static constexpr std::array<std::string_view, kCount> kNames = NamesOf(kValues);

  std::array<Predicate::Iterator, kCount> found;
  const uint32_t present = Predicate::FindParameters(predicate.begin(), kNames, found);
  for (size_t k = 0; k < kCount; ++k) {
    if (present & (1u << k)) {
      std::visit([&](auto member) { Predicate::AdvanceValue(found[k], this->*member); }, kValues[k].member);
    }
  }
}

void WorldModel::ParseObjectVision(const Predicate& predicate) {
  Predicate::Iterator myPos;
  ParseSeenObjects(predicate, &myPos);
}

bool WorldModel::ParseSeenObjects(const Predicate& predicate, Predicate::Iterator* myPos) {
  bool hasMyPos = false;
  SeenObjectLists lists;  // set afresh for each object, as far as it has them
  for (Predicate::Iterator it = predicate.begin(); it != it.end(); ++it) {
    Predicate::Iterator object = it;
    if (Predicate::DescentList(object)) {
      // The first list named "mypos" is found on the way, so the objects are
      // walked once. It is looked up like any other name.
      const std::string_view name = ParseSeenObject(object, lists);
      if (!hasMyPos && name == "mypos") {
        *myPos = ++object;
        hasMyPos = true;
      }
    }
  }

  // The agent always perceives itself at distance 0. Only a uniform number
  // that names a team mate has an own object; any other would overwrite the
  // percept of an unrelated object.
  if (HasOwnObject()) {
    SetPercept(GetMyObject(), VisionSense());
  }
  return hasMyPos;
}

namespace {

// a == b for short texts of unknown length (team names), where a plain loop
// is cheaper than a call to memcmp.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view WorldModel::ParseSeenObject(Predicate::Iterator object, SeenObjectLists& lists) {
  std::string_view name;
  if (!Predicate::AdvanceValue(object, name)) {
    return name;
  }
  const std::string_view listName = name;
  enum { kTeam, kId, kPol, kLists };
  static_assert(std::tuple_size<SeenObjectLists>::value == kLists);
  static constexpr std::array<std::string_view, kLists> kListNames = {"team", "id", "pol"};
  // Only the entries of lists this object has are set, and only those read.
  const uint32_t found = Predicate::FindParameters(object, kListNames, lists);

  // Players are named by side: "Our" for the own team, "Opp" otherwise. The
  // id, if any, follows the name; the two are looked up together.
  std::string_view team;
  if ((found & (1u << kTeam)) && name == "Player" && Predicate::GetValue(lists[kTeam], team)) {
    name = SameText(team, mTeamName) ? std::string_view("Our") : std::string_view("Opp");
  }
  std::string_view id;
  if (found & (1u << kId)) {
    Predicate::GetValue(lists[kId], id);
  }
  const VisionObject* entry = mVisionObjectMap.Find(name, id);
  if (entry == nullptr) {
    GetLog()->Debug() << "cant find in mVisionObjectMap: " << name << id << std::endl;
    return listName;
  }

  VisionSense sense;
  Predicate::Iterator& pol = lists[kPol];
  if ((found & (1u << kPol)) && Predicate::AdvanceValue(pol, sense.distance) &&
      Predicate::AdvanceValue(pol, sense.theta) && Predicate::AdvanceValue(pol, sense.phi)) {
    SetPercept(*entry, sense);
  }
  return listName;
}

void WorldModel::ParseVision(const Predicate& predicate) {
  Predicate::Iterator myPos;
  if (!ParseSeenObjects(predicate, &myPos)) {
    mHasReportedMyPos = false;
    return;
  }
  Predicate::AdvanceValue(myPos, mReportedMyPos);
  mHasReportedMyPos = true;
}

void WorldModel::SetPercept(VisionObject obj, const VisionSense& sense) {
  mVisionSenseMap.Set(obj, sense);
  mPositions.Forget(obj);
}

void WorldModel::SetMyPosition(const Vector3f& pos) {
  if (!(pos == mMyPos)) {
    mPositions.ForgetAll();
  }
  mMyPos = pos;
}

// ---------------------------------------------------------------------------
// Self-localisation

WorldModel::VisionSense WorldModel::GetVisionSense(VisionObject obj) const {
  const VisionSense* sense = mVisionSenseMap.Find(obj);
  if (sense == nullptr) {
    GetLog()->Error() << "ERROR: (WorldMode::GetVisionSense) unknown VisionObject " << static_cast<int>(obj)
                      << "\n";
    return VisionSense();
  }
  return *sense;
}

Vector3f WorldModel::GetDriveVec(const VisionSense& sense) const { return DriveVec(sense); }

void WorldModel::CalcPlayerPosition() {
  const float side = (GetMyTeam() == TI_RIGHT) ? -1.0f : 1.0f;
  const Vector3f world = EstimateFromFlags(side);
  LogPosition("MYPOS  :", world);
  SetMyPosition(world * side);
  LogPosition("MYPOS  :", mMyPos);
  if (mHasReportedMyPos) {
    // The reported position is in the world frame; compare it in the team
    // frame without changing the stored value.
    const Vector3f reported = mReportedMyPos * side;
    LogPosition("MYPOSV :", reported);
    GetLog()->Debug() << "MYPOS error :" << (reported - mMyPos).Length() << "\n";
  }
}

Vector3f WorldModel::EstimateFromFlags(float side) const {
  // The corner flags in the order their estimates are summed, with the signs
  // of their known world positions.
  struct Flag {
    VisionObject obj;
    float x, y;
  };
  static constexpr Flag kFlags[4] = {
      {VO_FLAG1L, -1, -1}, {VO_FLAG2L, -1, 1}, {VO_FLAG1R, 1, -1}, {VO_FLAG2R, 1, 1}};
  const float halfLength = static_cast<float>(GetFieldLength() / 2.0);
  const float halfWidth = static_cast<float>(GetFieldWidth() / 2.0);

  // Each flag gives one estimate: its known position minus the world-frame
  // offset at which it is seen. The result is the plain mean of the four.
  Vector3f sum(0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    const VisionSense sense = GetVisionSense(kFlags[i].obj);
    const Vector3f known(kFlags[i].x * halfLength, kFlags[i].y * halfWidth, 0);
    const Vector3f estimate = known - (GetDriveVec(sense) * side) * sense.distance;
    sum = (i == 0) ? estimate : sum + estimate;
  }
  return sum / 4.0f;
}

void WorldModel::LogPosition(const char* label, const Vector3f& pos) const {
  GetLog()->Debug() << label << pos.x() << " " << pos.y() << " " << pos.z() << "\n";
}

// ---------------------------------------------------------------------------
// Object queries

Vector3f WorldModel::GetPosition(const VisionSense& sense) const { return PositionOf(mMyPos, sense); }

Vector3f WorldModel::GetObjectPosition(VisionObject obj) {
  const VisionSense* sense = mVisionSenseMap.Find(obj);
  if (sense == nullptr) {
    return GetPosition(GetVisionSense(obj));  // never seen: logs its error line every time
  }
  return mPositions.Get(obj, *sense, mMyPos);
}

Vector3f WorldModel::GetObjectSpeed(VisionObject obj) {
  if (GetPlayMode() != PM_PlayOn) {
    return Vector3f(0, 0, 0);
  }
  const Vector3f* previous = mPositions.GetPrevious(obj);
  if (previous == nullptr) {
    return Vector3f(0, 0, 0);
  }
  return GetObjectPosition(obj) - *previous;
}

float WorldModel::GetMinimalKickDistance() const {
  // Summed in extended precision and rounded to float once: the kick
  // distance the player has always used, from which its kick point and its
  // choice to kick follow. A float sum differs for about one input in five
  // (radii 0.25 and 0.01 give 0.29999998 instead of 0.3f); a double sum gave
  // the same floats on 10^8 random radii but, rounding twice as well, is not
  // proven to. PerceptionTest.KickDistanceIsSummedInExtendedPrecision checks
  // it.
  const long double sum = static_cast<long double>(mAgentRadius) + static_cast<long double>(mBallRadius) +
                          static_cast<long double>(0.04);
  return static_cast<float>(sum);
}

// ---------------------------------------------------------------------------
// Interception and positioning

int WorldModel::GetNeedStepsSetTo(VisionObject runner, VisionObject target) {
  const Vector3f runnerPos = GetObjectPosition(runner);
  const Vector3f targetPos = GetObjectPosition(target);
  return StepsToReach(runnerPos, targetPos, GetObjectSpeed(target));
}

namespace {

// How far a runner gets in a number of steps, 0.3 m each. The product with
// the step count is formed exactly in extended precision: 0.3 (as a double)
// times 5 lies just below 1.5, so a runner 1.5 m away needs 6 steps. A
// target is out of reach of k steps when its distance, as Vector3f::Length
// takes it (the float root of the float square length), exceeds the k-th
// product. That root rounds, but never downwards as the square grows, so
// being out of reach is the same as the square length exceeding the largest
// square whose root is still within reach: the comparisons need no root.
//
// For speed only: it keeps the step count, for every input, equal to the
// plain loop's (Length() compared with the exact product at each step), on
// which the choice of who goes for the ball rests, and saves a root and an
// extended compare per step: 560 instructions a message of a recorded
// match (callgrind, Agent::Handle, 46,600 with it, 47,200 without).
// InterceptionTest.StepsAtTheEdgeOfEveryReach (the floats around every
// reach) and StepsToAMovingBallAreThoseOfThePlainStepping compare it with
// the plain loop.
class StepReach {
 public:
  StepReach() {
    const long double stepLength = static_cast<long double>(0.3);
    for (int steps = 0; steps <= 20; ++steps) {
      mReach[steps] = stepLength * steps;
      mSquare[steps] = LargestSquareWithin(mReach[steps]);
    }
  }
  /// The distance `steps` (0 to 20) steps cover.
  long double Reach(int steps) const { return mReach[steps]; }
  /// True when a target whose (target - runner).SquareLength() is `square`
  /// lies out of reach of `steps` steps: exactly when its Length() exceeds
  /// Reach(steps). A NaN is within reach, as a NaN length is.
  bool OutOfReach(float square, int steps) const { return square > mSquare[steps]; }

 private:
  static bool LengthOutOf(float square, long double reach) {
    return static_cast<long double>(static_cast<float>(std::sqrt(static_cast<double>(square)))) > reach;
  }
  // Bisection over the bit patterns of the floats from 0 (within any reach)
  // to infinity (out of every reach), which order as the floats do.
  static float LargestSquareWithin(long double reach) {
    uint32_t within = 0;
    uint32_t out = 0x7f800000u;
    while (out - within > 1) {
      const uint32_t mid = within + (out - within) / 2;
      float square;
      std::memcpy(&square, &mid, sizeof square);
      (LengthOutOf(square, reach) ? out : within) = mid;
    }
    float square;
    std::memcpy(&square, &within, sizeof square);
    return square;
  }

  long double mReach[21];
  float mSquare[21];
};

}  // namespace

int WorldModel::StepsToReach(const Vector3f& runnerPos, Vector3f targetPos, const Vector3f& targetSpeed) {
  static const StepReach kReach;
  int steps = 0;
  if (targetSpeed.x() == 0 && targetSpeed.y() == 0 && targetSpeed.z() == 0) {
    // A target at rest keeps its distance (adding zeros changes at most the
    // sign of a zero component), so the length is taken once.
    const float square = (targetPos - runnerPos).SquareLength();
    while (kReach.OutOfReach(square, steps) && steps <= 19) {
      ++steps;
    }
    return steps;
  }
  // A target so far away that even running straight at the runner it stays
  // out of reach for 19 steps: the loop below would run to its end. The
  // margin covers the rounding of the 19 float additions and of the lengths
  // many times over, so the answer is the loop's, without the loop
  // (StepsToAMovingBallAreThoseOfThePlainStepping sends balls that come
  // within reach around the last steps).
  const double dx = static_cast<double>(targetPos.x()) - runnerPos.x();
  const double dy = static_cast<double>(targetPos.y()) - runnerPos.y();
  const double dz = static_cast<double>(targetPos.z()) - runnerPos.z();
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double vx = targetSpeed.x();
  const double vy = targetSpeed.y();
  const double vz = targetSpeed.z();
  const double speed = std::sqrt(vx * vx + vy * vy + vz * vz);
  const double magnitude = std::fabs(targetPos.x()) + std::fabs(targetPos.y()) + std::fabs(targetPos.z()) +
                           std::fabs(runnerPos.x()) + std::fabs(runnerPos.y()) + std::fabs(runnerPos.z()) +
                           20 * speed;
  const double closest = distance - 19 * speed - 1e-5 * (magnitude + distance + 1);
  if (std::isfinite(closest) && closest > static_cast<double>(kReach.Reach(19))) {
    return 20;
  }
  while (kReach.OutOfReach((targetPos - runnerPos).SquareLength(), steps) && steps <= 19) {
    targetPos = targetPos + targetSpeed;
    ++steps;
  }
  return steps;
}

int WorldModel::GetFastestInSetTo(PlayersSet set, VisionObject target) {
  int first = VO_OUR1;
  int last = VO_OUR11;
  switch (set) {
    case PS_TEAM:
    case PS_TEAMMATES:
      break;
    case PS_OPPONENTS:
      first = VO_OPP1;
      last = VO_OPP11;
      break;
    case PS_ALL:
    default:
      last = VO_OPP11;
      break;
  }

  const Vector3f targetPos = GetObjectPosition(target);
  // The target's position and speed are the same for every candidate, so
  // they are taken once and each candidate's steps counted from them
  // (StepsToReach): 1,140 instructions a message less than asking
  // GetNeedStepsSetTo for each (callgrind, Agent::Handle over a recorded
  // match). But an object without a percept logs an error line each time it
  // is asked for: where the target or a candidate has none, the candidate
  // goes through GetNeedStepsSetTo after all, so that the error lines keep
  // their number and order, as this test checks:
  // InterceptionTest.FastestTeamMateAsksForUnseenObjectsAsOftenAsTheStepCounts.
  const bool targetSeen = mVisionSenseMap.Find(target) != nullptr;
  const Vector3f targetSpeed = targetSeen ? GetObjectSpeed(target) : Vector3f(0, 0, 0);
  int fastest = first;
  double bestScore = 0;
  bool haveBest = false;
  for (int c = first; c <= last; ++c) {
    if (c == VO_OPP1 - 1) {
      continue;  // 21 lies between the teams and names nobody
    }
    const VisionObject candidate = static_cast<VisionObject>(c);
    const Vector3f candidatePos = GetObjectPosition(candidate);
    const int steps = targetSeen && mVisionSenseMap.Find(candidate) != nullptr
                          ? StepsToReach(candidatePos, targetPos, targetSpeed)
                          : GetNeedStepsSetTo(candidate, target);
    // One step weighs as much as 100 m of present distance.
    const double score = static_cast<double>((targetPos - candidatePos).Length()) +
                         static_cast<double>(static_cast<float>(100 * steps));
    if (!haveBest || score < bestScore) {
      fastest = c;
      bestScore = score;
      haveBest = true;
    }
  }
  return fastest;
}

Vector3f WorldModel::GetStrategicPosition() {
  if (!HasOwnObject()) {
    return mMyPos;
  }
  const PlayerData& p = mFormations[3].players[mTeamUnum];
  const Vector3f ball = GetObjectPosition(VO_BALL);

  const double y = static_cast<double>(p.homePos.y()) +
                   static_cast<double>(ball.y()) * static_cast<double>(p.attraction.y());
  double x = static_cast<double>(p.homePos.x()) +
             static_cast<double>(ball.x()) * static_cast<double>(p.attraction.x());
  if (p.behindBall && x > ball.x()) {
    x = ball.x();
  }
  // The bounds come last and override the behind-ball rule.
  if (x > p.maxX) {
    x = p.maxX;
  } else if (x < p.minX) {
    x = p.minX;
  }
  return Vector3f(static_cast<float>(x), static_cast<float>(y), 0);
}

namespace {

// Bounds of the values a formation entry may take. Co-ordinates stay on the
// field or its border (105 by 68 m with a 4 m border); an attraction beyond
// twice the ball's displacement makes no line-up.
constexpr float kFormationMaxX = 56.5f;
constexpr float kFormationMaxY = 38.0f;
constexpr float kFormationMaxAttraction = 2.0f;

// Empty if `value` lies within [-limit, limit] (NaN does not), otherwise why not.
std::string OutOfRange(const char* what, float value, float limit) {
  if (value >= -limit && value <= limit) {
    return std::string();
  }
  std::ostringstream why;
  why << what << " " << value << " is not within " << -limit << " to " << limit;
  return why.str();
}

std::string BadNumber(const char* what, int value, int last) {
  return std::string(what) + " " + std::to_string(value) + " is not one of 1 to " + std::to_string(last);
}

}  // namespace

bool WorldModel::SetFormationEntry(int formation, int unum, float x, float y, float ax, float ay, float minX,
                                   float maxX, bool behindBall, std::string* why) {
  std::string problem;
  if (formation < 1 || formation > 6) {
    problem = BadNumber("formation", formation, 6);
  } else if (unum < 1 || unum > 11) {
    problem = BadNumber("uniform number", unum, 11);
  } else {
    const struct {
      const char* what;
      float value;
      float limit;
    } checks[] = {{"x", x, kFormationMaxX},
                  {"y", y, kFormationMaxY},
                  {"attraction x", ax, kFormationMaxAttraction},
                  {"attraction y", ay, kFormationMaxAttraction},
                  {"min x", minX, kFormationMaxX},
                  {"max x", maxX, kFormationMaxX}};
    for (const auto& check : checks) {
      problem = OutOfRange(check.what, check.value, check.limit);
      if (!problem.empty()) {
        break;
      }
    }
    if (problem.empty() && minX > maxX) {
      std::ostringstream text;
      text << "min x " << minX << " is above max x " << maxX;
      problem = text.str();
    }
  }
  if (!problem.empty()) {
    *why = problem;
    return false;
  }
  mFormations[formation].players[unum].setValues(x, y, ax, ay, minX, maxX, behindBall);
  return true;
}

bool WorldModel::SetKickOffPosition(int unum, float x, float y, std::string* why) {
  std::string problem;
  if (unum < 1 || unum > 11) {
    problem = BadNumber("uniform number", unum, 11);
  } else if ((problem = OutOfRange("x", x, kFormationMaxX)).empty()) {
    problem = OutOfRange("y", y, kFormationMaxY);
  }
  if (!problem.empty()) {
    *why = problem;
    return false;
  }
  mFormations[1].players[unum].homePos = Vector3f(x, y, 0);
  return true;
}
