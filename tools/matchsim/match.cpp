#include "match.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

#include "constants.h"
#include "stop_signal.h"

namespace matchsim {

using launch::AgentProcess;
using launch::Deadline;
using launch::DeadlineIn;

namespace {

// An agent that sends more frames than this in one turn is flooding the
// link, and is cut off.
constexpr int kMaxFramesPerTurn = 256;
// Complaints shown per agent before the simulator holds its tongue.
constexpr int kMaxComplaints = 10;
// Time the agents get to exit after their input is closed.
constexpr double kExitGraceSeconds = 2.0;

// A frame as it may be shown in a line of text: printable, and not too long.
std::string Printable(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (out.size() >= 80) {
      out += "...";
      break;
    }
    out += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return out;
}

std::string DescribeExit(int status) {
  if (status == -1) return "it ended";
  if (WIFEXITED(status)) return "it exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "it was killed by signal " + std::to_string(WTERMSIG(status));
  return "it ended";
}

}  // namespace

// One agent process and what the simulator knows about it.
struct Match::Agent {
  Side side;         // the side it was started for
  std::string team;  // the name it was started with
  int unum;
  AgentProcess process;
  bool created = false;
  int body = -1;  // its body in the world, once initialised
  bool sizesSent = false;
  bool crashed = false;
  int complaints = 0;
  std::vector<Command> commands;  // this turn's
};

std::vector<int> TeamUnums(int players) {
  std::vector<int> unums;
  for (int unum = 1; unum <= std::min(players, 11); ++unum) unums.push_back(unum);
  return unums;
}

Match::Match(const MatchConfig& config, DiagnosticsSink diagnostics)
    : mConfig(config),
      mDiagnostics(std::move(diagnostics)),
      mReferee(config.cycles),
      mWriter(config.noiseDeg, config.seed),
      mTeams(config.teamNames) {}

Match::~Match() { StopAgents(); }

bool Match::Play(MatchResult* result, std::string* error) {
  if (!StartAgents(error)) {
    StopAgents();
    return false;
  }
  Greet();
  Notify();
  for (;;) {
    if (StopRequested()) break;
    const bool over = mReferee.mode() == PlayMode::kGameOver;
    PlayTurn();  // after the end, one more turn shows the agents GameOver
    if (over || StopRequested()) break;
    ResolveKicks();
    mWorld.Step(mReferee.BallFixed());
    mReferee.Update(mWorld);
    Notify();
  }
  StopAgents();

  mResult.teams = mTeams;
  mResult.score[0] = mReferee.score(Side::kLeft);
  mResult.score[1] = mReferee.score(Side::kRight);
  mResult.cycles = mReferee.cycle();
  mResult.goals = mReferee.goals();
  mResult.interrupted = StopRequested();
  mResult.seed = mConfig.seed;
  *result = mResult;
  return true;
}

bool Match::StartAgents(std::string* error) {
  for (Side side : {Side::kLeft, Side::kRight}) {
    const std::string& team = mConfig.teamNames[SideIndex(side)];
    for (int unum : TeamUnums(mConfig.playersPerTeam)) {
      auto agent = std::make_unique<Agent>();
      agent->side = side;
      agent->team = team;
      agent->unum = unum;
      launch::Options options;
      options.program = mConfig.programs[SideIndex(side)];
      options.args = {"--teamname", team, "--unum", std::to_string(unum)};
      // Standard output and error together, into the agent's own log.
      if (!mConfig.logDir.empty()) {
        options.standardOutput =
            launch::Output::File(mConfig.logDir + "/" + team + "_" + std::to_string(unum) + ".log", true);
      }
      if (!agent->process.Start(options, error)) return false;
      mAgents.push_back(std::move(agent));
    }
  }
  return true;
}

void Match::StopAgents() {
  // End of input for all first, so that they wind down together.
  for (auto& agent : mAgents) agent->process.CloseInput();
  const Deadline deadline = DeadlineIn(kExitGraceSeconds);
  for (auto& agent : mAgents) agent->process.Reap(deadline);
}

void Match::Greet() {
  const Deadline deadline = DeadlineIn(mConfig.timeoutSeconds);
  for (auto& agent : mAgents) {
    const AgentProcess::Result sent = agent->process.Send("D", deadline);
    if (sent != AgentProcess::Result::kOk && !StopRequested()) {
      agent->process.Reap(DeadlineIn(0.5));
      Crash(*agent, "could not be sent its first message: " + DescribeExit(agent->process.waitStatus()));
    }
  }
  std::vector<Command> ignored;
  for (auto& agent : mAgents) {
    if (!agent->crashed) CollectReplies(*agent, "I", deadline, &ignored);
    if (!ignored.empty()) Complain(*agent, "commands before its first sensation are ignored");
    ignored.clear();
  }
}

void Match::PlayTurn() {
  const Deadline deadline = DeadlineIn(mConfig.timeoutSeconds);
  for (auto& agent : mAgents) {
    if (agent->crashed) continue;
    Viewer viewer;
    viewer.body = agent->body;
    viewer.sendSizes = !agent->sizesSent;
    viewer.sendMyPos = mConfig.myPos;
    if (agent->body >= 0) agent->sizesSent = true;
    const AgentProcess::Result sent =
        agent->process.Send(mWriter.Write(mWorld, mReferee, viewer, mTeams), deadline);
    if (sent == AgentProcess::Result::kInterrupted && StopRequested()) return;
    if (sent == AgentProcess::Result::kTimeout) Crash(*agent, "does not read its input");
    if (sent == AgentProcess::Result::kClosed) {
      agent->process.Reap(DeadlineIn(0.5));
      Crash(*agent, "closed its input: " + DescribeExit(agent->process.waitStatus()));
    }
  }
  for (auto& agent : mAgents) {
    agent->commands.clear();
    if (!agent->crashed && !CollectReplies(*agent, "D", deadline, &agent->commands)) agent->commands.clear();
    if (StopRequested()) return;
  }
  mKicks.clear();
  for (int i = 0; i < static_cast<int>(mAgents.size()); ++i) {
    for (const Command& command : mAgents[i]->commands) Apply(i, command);
  }
}

bool Match::CollectReplies(Agent& agent, const char* reply, Deadline deadline,
                           std::vector<Command>* commands) {
  std::string body;
  for (int frames = 0;; ++frames) {
    if (frames > kMaxFramesPerTurn) {
      Crash(agent, "sent more than " + std::to_string(kMaxFramesPerTurn) + " frames in one turn");
      return false;
    }
    switch (agent.process.Receive(&body, deadline)) {
      case AgentProcess::Result::kOk:
        break;
      case AgentProcess::Result::kInterrupted:
        if (StopRequested()) return false;
        continue;
      case AgentProcess::Result::kTimeout:
        Crash(agent, "gave no \"" + std::string(reply) + "\" within " +
                         FormatNumber(mConfig.timeoutSeconds, 3) + " s");
        return false;
      case AgentProcess::Result::kClosed:
        agent.process.Reap(DeadlineIn(0.5));
        Crash(agent, "closed its link: " + DescribeExit(agent.process.waitStatus()));
        return false;
      case AgentProcess::Result::kBroken:
        Crash(agent, "sent a frame longer than " + std::to_string(agent.process.maxReceiveBody()) + " bytes");
        return false;
    }
    if (body == "I" || body == "D") {
      // Either reply ends the turn; the wrong one is worth a remark.
      if (body != reply) Complain(agent, "answered \"" + body + "\" where \"" + reply + "\" was due");
      return true;
    }
    Command command;
    std::string error;
    if (ParseCommand(body, &command, &error)) {
      commands->push_back(command);
    } else {
      Complain(agent, "cannot understand \"" + Printable(body) + "\": " + error);
    }
  }
}

void Match::Apply(int agentIndex, const Command& command) {
  Agent& agent = *mAgents[agentIndex];
  const bool needsBody = command.kind == Command::Kind::kBeam || command.kind == Command::Kind::kDrive ||
                         command.kind == Command::Kind::kKick;
  if (needsBody && agent.body < 0) {
    Complain(agent, "beam, drive and kick need an initialised body");
    return;
  }
  switch (command.kind) {
    case Command::Kind::kCreate:
      if (agent.created) Complain(agent, "create sent twice");
      agent.created = true;
      break;
    case Command::Kind::kInit: {
      Side side;
      if (!agent.created) {
        Complain(agent, "init before create");
      } else if (agent.body >= 0) {
        Complain(agent, "init sent twice");
      } else if (command.unum < 1 || command.unum > 11) {
        Complain(agent, "init with uniform number " + std::to_string(command.unum) + " (1 to 11 play)");
      } else if (!SideForTeam(command.team, &side)) {
        Complain(agent, "init for a third team \"" + Printable(command.team) + "\"");
      } else {
        for (const Body& body : mWorld.bodies()) {
          if (body.side == side && body.unum == command.unum) {
            Complain(agent, "init with uniform number " + std::to_string(command.unum) + ", which is taken");
            return;
          }
        }
        // New bodies wait beside the field, in their own half, until they
        // beam to their places.
        const float benchX = -SideSign(side) * (2.0f + 4.0f * static_cast<float>(command.unum));
        agent.body = mWorld.AddBody(side, command.unum, benchX, -(kFieldWidth / 2.0f + 2.0f));
      }
      break;
    }
    case Command::Kind::kBeam:
      if (mReferee.BeamAllowed()) {
        // Beams are taken in the team frame and kept in the team's own half.
        const float s = SideSign(mWorld.body(agent.body).side);
        const float x = std::min(std::max(command.vec.x(), -kFieldLength / 2.0f), 0.0f);
        const float y = std::min(std::max(command.vec.y(), -kFieldWidth / 2.0f), kFieldWidth / 2.0f);
        mWorld.Teleport(agent.body, s * x, s * y);
      }
      break;
    case Command::Kind::kDrive: {
      const float s = SideSign(mWorld.body(agent.body).side);
      mWorld.SetDrive(agent.body, command.vec * s);
      break;
    }
    case Command::Kind::kKick:
      mKicks.push_back(KickRequest{agentIndex, command.angle, command.power});
      break;
    case Command::Kind::kSay:
      break;
  }
}

bool Match::SideForTeam(const std::string& team, Side* side) {
  // The first team name seen plays left, the second right.
  for (int i = 0; i < mSidesTaken; ++i) {
    if (mTeams[i] == team) {
      *side = static_cast<Side>(i);
      return true;
    }
  }
  if (mSidesTaken == 2) return false;
  // The names shown until then were the configured ones; keep them apart if
  // the team configured for the right turns up first.
  if (mSidesTaken == 0 && mTeams[1] == team) mTeams[1] = mTeams[0];
  mTeams[mSidesTaken] = team;
  *side = static_cast<Side>(mSidesTaken);
  ++mSidesTaken;
  return true;
}

void Match::ResolveKicks() {
  // Of all allowed kicks within reach, the one closest to the ball is made;
  // on equal distance the first in turn order.
  int best = -1;
  float bestDistance = 0.0f;
  for (int i = 0; i < static_cast<int>(mKicks.size()); ++i) {
    const Agent& agent = *mAgents[mKicks[i].agent];
    if (agent.crashed || !mReferee.KickAllowed(mWorld.body(agent.body))) continue;
    const float distance = mWorld.BallDistance(agent.body);
    if (distance > kKickDistance) continue;
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  if (best < 0) return;
  const KickRequest& kick = mKicks[best];
  const Agent& agent = *mAgents[kick.agent];
  mWorld.Kick(agent.body, kick.angle, kick.power);
  ++mResult.kicks[SideIndex(mWorld.body(agent.body).side)];
  mReferee.OnKick();
}

void Match::Crash(Agent& agent, const std::string& reason) {
  if (agent.crashed) return;
  agent.crashed = true;
  agent.process.Kill();
  if (agent.body >= 0) mWorld.Halt(agent.body);
  mResult.crashes.push_back(matchsim::Crash{agent.side, agent.team, agent.unum, mReferee.cycle(), reason});
  mDiagnostics("matchsim: " + Name(agent) + " out at cycle " + std::to_string(mReferee.cycle()) + ": " +
               reason + "; its body stands still");
}

void Match::Complain(Agent& agent, const std::string& what) {
  ++agent.complaints;
  if (agent.complaints > kMaxComplaints) return;
  mDiagnostics("matchsim: " + Name(agent) + " at cycle " + std::to_string(mReferee.cycle()) + ": " + what);
  if (agent.complaints == kMaxComplaints) {
    mDiagnostics("matchsim: " + Name(agent) + ": further complaints are not shown");
  }
}

std::string Match::Name(const Agent& agent) const { return agent.team + " " + std::to_string(agent.unum); }

void Match::Notify() {
  const MatchView view{mWorld, mReferee, mTeams};
  for (MatchObserver* observer : mObservers) observer->OnCycle(view);
}

}  // namespace matchsim
