#include "replay.h"

#include "constants.h"
#include "report.h"

namespace matchsim {
namespace {

std::string Num(double value) { return FormatNumber(value, 3); }

}  // namespace

ReplayWriter::ReplayWriter(const std::string& path, const MatchStart& start) {
  if (!mFile.Open(path, &mError)) return;
  OnStart(start);
  if (!mFile.Flush(&mError)) mFile.Abandon();
}

ReplayWriter::ReplayWriter(LineSink sink) : mSink(std::move(sink)) {}

ReplayWriter::~ReplayWriter() = default;

void ReplayWriter::Put(const std::string& line) {
  if (mSink) {
    mSink(line);
  } else {
    mFile.Write(line);
  }
}

void ReplayWriter::PutHeader() {
  if (mHeaderWritten) return;
  Put("{\"replay\":\"matchsim\",\"field\":[" + Num(kFieldLength) + "," + Num(kFieldWidth) + "],\"goal\":[" +
      Num(kGoalWidth) + "," + Num(kGoalHeight) + "],\"cycle_seconds\":" + Num(kCycleSeconds) +
      ",\"agent_radius\":" + Num(kAgentRadius) + ",\"ball_radius\":" + Num(kBallRadius) + mTeamsJson + "}\n");
  mHeaderWritten = true;
}

void ReplayWriter::OnStart(const MatchStart& start) {
  if (!ok()) return;
  mTeamsJson = ",\"teams\":[" + JsonString(start.teams[0]) + "," + JsonString(start.teams[1]) +
               "],\"players\":[" + std::to_string(start.players[0]) + "," + std::to_string(start.players[1]) +
               "]";
  PutHeader();
}

void ReplayWriter::OnEvent(const MatchEvent& event) {
  if (!ok()) return;
  PutHeader();
  Put(EventJson(event) + "\n");
}

void ReplayWriter::OnCycle(const MatchView& view) {
  if (!ok()) return;
  PutHeader();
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
  Put(line);
}

bool ReplayWriter::Finish(const MatchResult& result) {
  if (!ok()) return false;
  PutHeader();
  Put("{\"result\":" + ResultJson(result) + "}\n");
  return mSink || mFile.Commit(&mError);
}

}  // namespace matchsim
