#include "report.h"

#include "constants.h"

namespace matchsim {
namespace {

const char* SideWord(Side side) { return side == Side::kLeft ? "left" : "right"; }

std::string Seconds(int cycles) { return FormatNumber(cycles * static_cast<double>(kCycleSeconds), 1); }

std::string Num(double value) { return FormatNumber(value, 3); }

std::string ScorerJson(const Goal& goal) {
  if (!goal.hasScorer) return "null";
  return std::string("{\"side\":\"") + SideWord(goal.scorerSide) +
         "\",\"unum\":" + std::to_string(goal.scorerUnum) + "}";
}

std::string Pair(int a, int b) { return "[" + std::to_string(a) + "," + std::to_string(b) + "]"; }

}  // namespace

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
    line += i == 0 ? "; goals: " : ", ";
    line += GoalScorerText(r.goals[i], r.teams) + " at cycle " + std::to_string(r.goals[i].cycle);
  }
  return line;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string ResultJson(const MatchResult& r) {
  std::string json = "{\"teams\":[" + JsonString(r.teams[0]) + "," + JsonString(r.teams[1]) + "]";
  json += ",\"score\":[" + std::to_string(r.score[0]) + "," + std::to_string(r.score[1]) + "]";
  json += ",\"cycles\":" + std::to_string(r.cycles);
  json += ",\"kicks\":[" + std::to_string(r.kicks[0]) + "," + std::to_string(r.kicks[1]) + "]";
  json += ",\"goals\":[";
  for (std::size_t i = 0; i < r.goals.size(); ++i) {
    if (i > 0) json += ",";
    const Goal& goal = r.goals[i];
    json += "{\"cycle\":" + std::to_string(goal.cycle) + ",\"side\":\"" + SideWord(goal.side) +
            "\",\"scorer\":" + ScorerJson(goal) + ",\"own_goal\":" + (goal.ownGoal() ? "true" : "false") +
            "}";
  }
  json += "],\"crashed\":" + std::to_string(r.crashes.size());
  json += ",\"crashes\":[";
  for (std::size_t i = 0; i < r.crashes.size(); ++i) {
    const Crash& c = r.crashes[i];
    if (i > 0) json += ",";
    json += "{\"team\":" + JsonString(c.team) + ",\"side\":\"" + SideWord(c.side) +
            "\",\"unum\":" + std::to_string(c.unum) + ",\"cycle\":" + std::to_string(c.cycle) +
            ",\"reason\":" + JsonString(c.reason) + "}";
  }
  json += "],\"seed\":" + std::to_string(r.seed);
  json += std::string(",\"interrupted\":") + (r.interrupted ? "true" : "false");
  json += ",\"kicks_by_player\":[";
  for (std::size_t i = 0; i < r.kicksByPlayer.size(); ++i) {
    const PlayerKicks& p = r.kicksByPlayer[i];
    if (i > 0) json += ",";
    json += std::string("{\"side\":\"") + SideWord(p.side) + "\",\"unum\":" + std::to_string(p.unum) +
            ",\"kicks\":" + std::to_string(p.kicks) + "}";
  }
  return json + "]}";
}

std::string EventJson(const MatchEvent& e) {
  std::string json = "{\"event\":\"";
  const std::string cycle = ",\"cycle\":" + std::to_string(e.cycle);
  const std::string side = std::string(",\"side\":\"") + SideWord(e.side) + "\"";
  switch (e.kind) {
    case MatchEvent::Kind::kKick:
      json += "kick\"" + cycle + side + ",\"unum\":" + std::to_string(e.unum);
      json += ",\"pos\":[" + Num(e.kickerPos.x()) + "," + Num(e.kickerPos.y()) + "]";
      json += ",\"ball\":[" + Num(e.ballPos.x()) + "," + Num(e.ballPos.y()) + "," + Num(e.ballPos.z()) + "]";
      json += ",\"power\":" + Num(e.power) + ",\"angle\":" + Num(e.angleDeg);
      break;
    case MatchEvent::Kind::kGoal:
      json += "goal\"" + cycle + side + ",\"scorer\":" + ScorerJson(e.goal);
      json += std::string(",\"own_goal\":") + (e.goal.ownGoal() ? "true" : "false");
      json += ",\"score\":" + Pair(e.score[0], e.score[1]);
      break;
    case MatchEvent::Kind::kMode:
      json += "mode\"" + cycle + ",\"mode\":\"" + PlayModeWord(e.mode) + "\"";
      break;
    case MatchEvent::Kind::kCrash:
      json += "crash\"" + cycle + side + ",\"team\":" + JsonString(e.team) +
              ",\"unum\":" + std::to_string(e.unum) + ",\"reason\":" + JsonString(e.reason);
      break;
  }
  return json + "}";
}

ProgressPrinter::ProgressPrinter(std::FILE* out, int totalCycles, int everyCycles)
    : mStatus(out), mTotalCycles(totalCycles), mEveryCycles(everyCycles) {}

void ProgressPrinter::OnCycle(const MatchView& view) {
  const Referee& ref = view.referee;
  char line[256];
  while (mGoalsShown < ref.goals().size()) {
    const Goal& goal = ref.goals()[mGoalsShown++];
    std::snprintf(line, sizeof line, "cycle %d: goal for %s (%s), %d : %d\n", goal.cycle,
                  view.teams[SideIndex(goal.side)].c_str(), GoalScorerText(goal, view.teams).c_str(),
                  ref.score(Side::kLeft), ref.score(Side::kRight));
    mStatus.Print(line);
  }
  const bool last = ref.mode() == PlayMode::kGameOver;
  if (mStatus.terminal()) {
    if (ref.cycle() % 5 != 0 && !last) return;
    std::snprintf(line, sizeof line, "cycle %5d/%d  %-13s  %s %d : %d %s", ref.cycle(), mTotalCycles,
                  PlayModeWord(ref.mode()), view.teams[0].c_str(), ref.score(Side::kLeft),
                  ref.score(Side::kRight), view.teams[1].c_str());
    mStatus.Redraw(line);
  } else {
    if ((ref.cycle() % mEveryCycles != 0 && !last) || ref.cycle() == 0) return;
    std::snprintf(line, sizeof line, "cycle %d/%d  %s  %s %d : %d %s\n", ref.cycle(), mTotalCycles,
                  PlayModeWord(ref.mode()), view.teams[0].c_str(), ref.score(Side::kLeft),
                  ref.score(Side::kRight), view.teams[1].c_str());
    mStatus.Print(line);
    mStatus.Finish();  // flushes
  }
}

void ProgressPrinter::ClearLine() { mStatus.Clear(); }

void ProgressPrinter::Finish() { mStatus.Finish(); }

}  // namespace matchsim
