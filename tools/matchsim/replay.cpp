/*
 * Turns a match into JSON lines: a header, then cycles and events as they are reported, then the
 * result. Each line is built whole in its own buffer and goes through Put to the sink or the file.
 * The other kinds of line call PutHeader first, and it writes only once, so the header leads
 * whichever call arrives first. Finish must be the last call, because it commits the file.
 */
#include "replay.h"

#include "constants.h"
#include "json.h"
#include "report.h"

namespace matchsim {
namespace {

// Positions and sizes in metres, to the millimetre.
void PutMetres(JsonWriter* w, double value) { PutNumber(w, value, 3); }

// The text of `buffer` as one line.
std::string Line(const rapidjson::StringBuffer& buffer) { return JsonText(buffer) + "\n"; }

}  // namespace

// OnStart returns early unless the file is open, so Open has to come first. Flushing the header at
// once brings a write failure to light before the match, and the file is then abandoned.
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

// Teams and players are left out if a sink gets a cycle or an event before OnStart; a later
// OnStart cannot add them, as the header is already written.
void ReplayWriter::PutHeader() {
  if (mHeaderWritten) return;
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.StartObject();
  w.Key("replay");
  w.String("matchsim");
  w.Key("field");
  w.StartArray();
  PutMetres(&w, kFieldLength);
  PutMetres(&w, kFieldWidth);
  w.EndArray();
  w.Key("goal");
  w.StartArray();
  PutMetres(&w, kGoalWidth);
  PutMetres(&w, kGoalHeight);
  w.EndArray();
  w.Key("cycle_seconds");
  PutNumber(&w, kCycleSeconds, 3);
  w.Key("agent_radius");
  PutMetres(&w, kAgentRadius);
  w.Key("ball_radius");
  PutMetres(&w, kBallRadius);
  if (mStarted) {
    w.Key("teams");
    PutTeams(&w, mTeams);
    w.Key("players");
    w.StartArray();
    w.Int(mPlayers[0]);
    w.Int(mPlayers[1]);
    w.EndArray();
  }
  w.EndObject();
  Put(Line(buffer));
  mHeaderWritten = true;
}

void ReplayWriter::OnStart(const MatchStart& start) {
  if (!ok()) return;
  mStarted = true;
  mTeams = start.teams;
  mPlayers = start.players;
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
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.StartObject();
  w.Key("cycle");
  w.Int(ref.cycle());
  w.Key("time");
  // Computed from the cycle count, not summed step by step, so rounding errors do not build up:
  // cycle 812 at 0.1 s gives 81.2.
  PutNumber(&w, ref.cycle() * static_cast<double>(kCycleSeconds), 2);
  w.Key("mode");
  w.String(PlayModeWord(ref.mode()));
  w.Key("score");
  w.StartArray();
  w.Int(ref.score(Side::kLeft));
  w.Int(ref.score(Side::kRight));
  w.EndArray();
  w.Key("ball");
  w.StartArray();
  PutMetres(&w, ball.pos.x());
  PutMetres(&w, ball.pos.y());
  PutMetres(&w, ball.pos.z());
  w.EndArray();
  // One pass over the bodies for each side, so a side without bodies still gets its key, with an
  // empty array.
  for (Side side : {Side::kLeft, Side::kRight}) {
    w.Key(side == Side::kLeft ? "left" : "right");
    w.StartArray();
    for (const Body& body : view.world.bodies()) {
      if (body.side != side) continue;
      w.StartArray();
      w.Int(body.unum);
      PutMetres(&w, body.pos.x());
      PutMetres(&w, body.pos.y());
      w.EndArray();
    }
    w.EndArray();
  }
  w.EndObject();
  Put(Line(buffer));
}

bool ReplayWriter::Finish(const MatchResult& result) {
  if (!ok()) return false;
  PutHeader();
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.StartObject();
  w.Key("result");
  PutResult(&w, result);
  w.EndObject();
  Put(Line(buffer));
  // A sink has no file to commit, so the || skips Commit and the result is true.
  return mSink || mFile.Commit(&mError);
}

}  // namespace matchsim
