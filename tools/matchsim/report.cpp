/*
 * Puts match results, events and progress into words, as plain text for people and as JSON for
 * tools. The Put functions write one JSON value into a writer the caller owns, so the same code
 * serves a line of its own and a member of a larger object; ResultJson, EventJson and JsonString
 * wrap them with a buffer and return the text. ProgressPrinter stands apart: it is called once a
 * cycle, remembers how many goals it has announced, and leaves the drawing and erasing to its
 * StatusLine.
 */
#include "report.h"

#include "constants.h"

namespace matchsim {
namespace {

const char* SideWord(Side side) { return side == Side::kLeft ? "left" : "right"; }

const char* EventWord(MatchEvent::Kind kind) {
  switch (kind) {
    case MatchEvent::Kind::kKick:
      return "kick";
    case MatchEvent::Kind::kGoal:
      return "goal";
    case MatchEvent::Kind::kMode:
      return "mode";
    case MatchEvent::Kind::kCrash:
      return "crash";
  }
  // Reached by a value that has no case above.
  return "";
}

// FormatNumber drops trailing zeros and a bare point, so at 0.1 s a cycle 3000 cycles read "300"
// and 812 read "81.2".
std::string Seconds(int cycles) { return FormatNumber(cycles * static_cast<double>(kCycleSeconds), 1); }

// Writes exactly one value on both paths, because the caller has already written the key; a goal
// nobody touched becomes null.
void PutScorer(JsonWriter* w, const Goal& goal) {
  if (!goal.hasScorer) {
    w->Null();
    return;
  }
  w->StartObject();
  w->Key("side");
  w->String(SideWord(goal.scorerSide));
  w->Key("unum");
  w->Int(goal.scorerUnum);
  w->EndObject();
}

void PutPair(JsonWriter* w, int a, int b) {
  w->StartArray();
  w->Int(a);
  w->Int(b);
  w->EndArray();
}

}  // namespace

void PutTeams(JsonWriter* w, const std::array<std::string, 2>& teams) {
  w->StartArray();
  PutString(w, teams[0]);
  PutString(w, teams[1]);
  w->EndArray();
}

// The untouched case must be settled first, since the scorer fields hold only defaults then. With
// teams Vantrel (left) and Kordane (right), a goal credited to the left and last touched by the
// right's number 4 gives "own goal by Kordane 4".
std::string GoalScorerText(const Goal& goal, const std::array<std::string, 2>& teams) {
  if (!goal.hasScorer) return "for " + teams[SideIndex(goal.side)] + ", untouched";
  const std::string scorer = teams[SideIndex(goal.scorerSide)] + " " + std::to_string(goal.scorerUnum);
  return goal.ownGoal() ? "own goal by " + scorer : scorer;
}

std::string SummaryLine(const MatchResult& r) {
  std::string line = r.interrupted ? "interrupted: " : "";
  line +=
      r.teams[0] + " " + std::to_string(r.score[0]) + " : " + std::to_string(r.score[1]) + " " + r.teams[1];
  line += " after " + std::to_string(r.cycles) + " cycles (" + Seconds(r.cycles) + " s)";
  line += "; kicks " + std::to_string(r.kicks[0]) + " : " + std::to_string(r.kicks[1]);
  line += "; crashed " + std::to_string(r.crashes.size());
  for (std::size_t i = 0; i < r.goals.size(); ++i) {
    // The heading takes the place of the first separator, so a match without goals gets no
    // "goals:" at all.
    line += i == 0 ? "; goals: " : ", ";
    line += GoalScorerText(r.goals[i], r.teams) + " at cycle " + std::to_string(r.goals[i].cycle);
  }
  return line;
}

std::string JsonString(const std::string& text) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  PutString(&w, text);
  return JsonText(buffer);
}

// Writes one complete object without a newline, so it can stand alone in ResultJson or follow the
// "result" key in a replay. Team names and crash reasons go through PutString, the fixed words
// straight to String.
void PutResult(JsonWriter* w, const MatchResult& r) {
  w->StartObject();
  w->Key("teams");
  PutTeams(w, r.teams);
  w->Key("score");
  PutPair(w, r.score[0], r.score[1]);
  w->Key("cycles");
  w->Int(r.cycles);
  w->Key("kicks");
  PutPair(w, r.kicks[0], r.kicks[1]);
  w->Key("goals");
  w->StartArray();
  for (const Goal& goal : r.goals) {
    w->StartObject();
    w->Key("cycle");
    w->Int(goal.cycle);
    w->Key("side");
    w->String(SideWord(goal.side));
    w->Key("scorer");
    PutScorer(w, goal);
    // False as well when the scorer is null, because ownGoal() requires a scorer.
    w->Key("own_goal");
    w->Bool(goal.ownGoal());
    w->EndObject();
  }
  w->EndArray();
  w->Key("crashed");
  w->Uint64(r.crashes.size());
  w->Key("crashes");
  w->StartArray();
  for (const Crash& c : r.crashes) {
    w->StartObject();
    w->Key("team");
    PutString(w, c.team);
    w->Key("side");
    w->String(SideWord(c.side));
    w->Key("unum");
    w->Int(c.unum);
    w->Key("cycle");
    w->Int(c.cycle);
    w->Key("reason");
    PutString(w, c.reason);
    w->EndObject();
  }
  w->EndArray();
  w->Key("seed");
  // Written as a full 64-bit integer; a reader that keeps numbers as doubles has it exactly only
  // up to 2^53.
  w->Uint64(r.seed);
  w->Key("interrupted");
  w->Bool(r.interrupted);
  w->Key("kicks_by_player");
  w->StartArray();
  for (const PlayerKicks& p : r.kicksByPlayer) {
    w->StartObject();
    w->Key("side");
    w->String(SideWord(p.side));
    w->Key("unum");
    w->Int(p.unum);
    w->Key("kicks");
    w->Int(p.kicks);
    w->EndObject();
  }
  w->EndArray();
  w->EndObject();
}

std::string ResultJson(const MatchResult& result) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  PutResult(&w, result);
  return JsonText(buffer);
}

std::string EventJson(const MatchEvent& e) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.StartObject();
  w.Key("event");
  w.String(EventWord(e.kind));
  w.Key("cycle");
  w.Int(e.cycle);
  // A mode event has no side of its own; where one matters, the mode word names it, as in
  // "KickIn_Left".
  if (e.kind != MatchEvent::Kind::kMode) {
    w.Key("side");
    w.String(SideWord(e.side));
  }
  switch (e.kind) {
    case MatchEvent::Kind::kKick:
      w.Key("unum");
      w.Int(e.unum);
      w.Key("pos");
      w.StartArray();
      PutNumber(&w, e.kickerPos.x(), 3);
      PutNumber(&w, e.kickerPos.y(), 3);
      w.EndArray();
      w.Key("ball");
      w.StartArray();
      PutNumber(&w, e.ballPos.x(), 3);
      PutNumber(&w, e.ballPos.y(), 3);
      PutNumber(&w, e.ballPos.z(), 3);
      w.EndArray();
      w.Key("power");
      PutNumber(&w, e.power, 3);
      w.Key("angle");
      PutNumber(&w, e.angleDeg, 3);
      break;
    case MatchEvent::Kind::kGoal:
      w.Key("scorer");
      // The same helper as in PutResult, so a scorer looks alike in the event and in the result.
      PutScorer(&w, e.goal);
      w.Key("own_goal");
      w.Bool(e.goal.ownGoal());
      w.Key("score");
      PutPair(&w, e.score[0], e.score[1]);
      break;
    case MatchEvent::Kind::kMode:
      w.Key("mode");
      w.String(PlayModeWord(e.mode));
      break;
    case MatchEvent::Kind::kCrash:
      w.Key("team");
      PutString(&w, e.team);
      w.Key("unum");
      w.Int(e.unum);
      w.Key("reason");
      PutString(&w, e.reason);
      break;
  }
  w.EndObject();
  return JsonText(buffer);
}

ProgressPrinter::ProgressPrinter(std::FILE* out, int totalCycles, int everyCycles)
    : mStatus(out), mTotalCycles(totalCycles), mEveryCycles(everyCycles) {}

// Announces new goals first, then shows the state of play, redrawn in place on a terminal and as
// separate lines elsewhere.
void ProgressPrinter::OnCycle(const MatchView& view) {
  const Referee& ref = view.referee;
  char line[256];
  // mGoalsShown counts the goals already announced, so each gets one line. The score printed is
  // the current one, which belongs to the goal as long as this runs after every cycle: the
  // referee's pause after a goal allows no second one in the same cycle.
  while (mGoalsShown < ref.goals().size()) {
    const Goal& goal = ref.goals()[mGoalsShown++];
    std::snprintf(line, sizeof line, "cycle %d: goal for %s (%s), %d : %d\n", goal.cycle,
                  view.teams[SideIndex(goal.side)].c_str(), GoalScorerText(goal, view.teams).c_str(),
                  ref.score(Side::kLeft), ref.score(Side::kRight));
    mStatus.Print(line);
  }
  // Lets the final state through even when its cycle is not a multiple of the interval.
  const bool last = ref.mode() == PlayMode::kGameOver;
  if (mStatus.terminal()) {
    if (ref.cycle() % 5 != 0 && !last) return;
    // The longest mode words, such as "BeforeKickOff", have 13 letters, so the padding keeps the
    // names and score from shifting when the mode changes.
    std::snprintf(line, sizeof line, "cycle %5d/%d  %-13s  %s %d : %d %s", ref.cycle(), mTotalCycles,
                  PlayModeWord(ref.mode()), view.teams[0].c_str(), ref.score(Side::kLeft),
                  ref.score(Side::kRight), view.teams[1].c_str());
    mStatus.Redraw(line);
  } else {
    // mEveryCycles is a divisor here and must not be 0. Cycle 0 would pass the remainder test, so
    // it is excluded by name: with an interval of 100, a match of 250 cycles prints at 100, 200
    // and 250.
    if ((ref.cycle() % mEveryCycles != 0 && !last) || ref.cycle() == 0) return;
    std::snprintf(line, sizeof line, "cycle %d/%d  %s  %s %d : %d %s\n", ref.cycle(), mTotalCycles,
                  PlayModeWord(ref.mode()), view.teams[0].c_str(), ref.score(Side::kLeft),
                  ref.score(Side::kRight), view.teams[1].c_str());
    mStatus.Print(line);
    // Print has left no line open, so this adds no second newline.
    mStatus.Finish();  // flushes
  }
}

void ProgressPrinter::ClearLine() { mStatus.Clear(); }

void ProgressPrinter::Finish() { mStatus.Finish(); }

}  // namespace matchsim
