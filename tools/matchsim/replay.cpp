#include "replay.h"

#include "constants.h"
#include "report.h"

namespace matchsim {
namespace {

std::string Num(double value) { return FormatNumber(value, 3); }

}  // namespace

ReplayWriter::ReplayWriter(const std::string& path) : mFile(std::fopen(path.c_str(), "w")) {}

ReplayWriter::~ReplayWriter() {
  if (mFile != nullptr) std::fclose(mFile);
}

void ReplayWriter::OnCycle(const MatchView& view) {
  if (mFile == nullptr) return;
  if (!mHeaderWritten) {
    std::fprintf(mFile,
                 "{\"replay\":\"matchsim\",\"field\":[%s,%s],\"goal\":[%s,%s],\"cycle_seconds\":%s,"
                 "\"agent_radius\":%s,\"ball_radius\":%s}\n",
                 Num(kFieldLength).c_str(), Num(kFieldWidth).c_str(), Num(kGoalWidth).c_str(),
                 Num(kGoalHeight).c_str(), Num(kCycleSeconds).c_str(), Num(kAgentRadius).c_str(),
                 Num(kBallRadius).c_str());
    mHeaderWritten = true;
  }
  const Referee& ref = view.referee;
  const Ball& ball = view.world.ball();
  std::string line = "{\"cycle\":" + std::to_string(ref.cycle());
  line += ",\"time\":" + FormatNumber(ref.cycle() * static_cast<double>(kCycleSeconds), 2);
  line += std::string(",\"mode\":\"") + PlayModeWord(ref.mode()) + "\"";
  line += ",\"score\":[" + std::to_string(ref.score(Side::kLeft)) + "," +
          std::to_string(ref.score(Side::kRight)) + "]";
  line += ",\"ball\":[" + Num(ball.pos.x()) + "," + Num(ball.pos.y()) + "," + Num(ball.pos.z()) + "]";
  for (Side side : {Side::kLeft, Side::kRight}) {
    line += side == Side::kLeft ? ",\"left\":[" : "],\"right\":[";
    bool first = true;
    for (const Body& body : view.world.bodies()) {
      if (body.side != side) continue;
      if (!first) line += ",";
      first = false;
      line += "[" + std::to_string(body.unum) + "," + Num(body.pos.x()) + "," + Num(body.pos.y()) + "]";
    }
  }
  line += "]}\n";
  std::fputs(line.c_str(), mFile);
}

bool ReplayWriter::Finish(const MatchResult& result) {
  if (mFile == nullptr) return false;
  std::fprintf(mFile, "{\"result\":%s}\n", ResultJson(result).c_str());
  const bool failed = std::ferror(mFile) != 0;
  const bool closed = std::fclose(mFile) == 0;
  mFile = nullptr;
  return !failed && closed;
}

}  // namespace matchsim
