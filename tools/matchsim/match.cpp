#include "match.h"

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "agent_log.h"
#include "constants.h"
#include "stop_signal.h"

namespace matchsim {

using launch::AgentProcess;
using launch::Deadline;
using launch::DeadlineIn;

namespace {

// An agent that sends more commands than this in one turn, before its "D",
// is flooding the link, and is cut off.
constexpr int kMaxCommandsPerTurn = 256;
// Complaints shown per agent before the simulator holds its tongue.
constexpr int kMaxComplaints = 10;
// Time the agents get to exit after their input is closed.
constexpr double kExitGraceSeconds = 2.0;

// A frame as it may be shown in a line of text: printable, and not too long.
std::string Printable(std::string_view text, std::size_t limit = 80) {
  std::string out;
  for (char c : text) {
    if (out.size() >= limit) {
      out += "...";
      break;
    }
    out += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return out;
}

// An event about one player; the caller fills in the rest.
MatchEvent PlayerEvent(MatchEvent::Kind kind, int cycle, Side side, int unum) {
  MatchEvent event;
  event.kind = kind;
  event.cycle = cycle;
  event.side = side;
  event.unum = unum;
  return event;
}

// What became of an agent whose descriptor `fd` (3, its input, or 4, its
// answers) was found closed, once it has been reaped. A signal named here
// came from the agent itself or from somebody else: matchsim's own kill is
// told as such.
std::string DescribeEnd(const AgentProcess& process, int fd) {
  if (process.killed()) {
    return "closed descriptor " + std::to_string(fd) + " but kept running, so matchsim killed it";
  }
  const int status = process.waitStatus();
  if (status != -1 && WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (status != -1 && WIFSIGNALED(status)) {
    return "died of signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  }
  return "ended";
}

// The last lines of what an agent wrote, for a line of text: "a / b / c".
std::string LastLines(std::string_view output, int lines) {
  std::vector<std::string_view> found;
  std::size_t end = output.size();
  while (end > 0 && static_cast<int>(found.size()) < lines) {
    const std::size_t newline = output.rfind('\n', end - 1);
    const std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
    std::string_view line = output.substr(begin, end - begin);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty()) found.push_back(line);
    if (newline == std::string_view::npos) break;
    end = newline;
  }
  std::string text;
  for (auto line = found.rbegin(); line != found.rend(); ++line) {
    if (!text.empty()) text += " / ";
    text += Printable(*line, 200);
  }
  return text;
}

}  // namespace

// One agent process and what the simulator knows about it.
struct Match::Agent {
  // Before the process: the process drains the agent's last output into the
  // log when it is destroyed.
  std::unique_ptr<AgentLog> log;
  Side side;         // the side it was started for
  std::string team;  // the name it was started with
  int unum;
  AgentProcess process;
  bool created = false;
  int body = -1;  // its body in the world, once initialised
  bool sizesSent = false;
  bool crashed = false;
  bool answered = false;    // it has answered its first message
  std::string startOutput;  // the end of its output until then
  bool remarkedEarlyFrames = false;
  int complaints = 0;
  int kicksIndex = -1;            // its entry in MatchResult::kicksByPlayer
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
      mRing(config.linkRing ? static_cast<unsigned>(2 * config.playersPerTeam) : 0u),
      mShownMode(mReferee.mode()) {}

Match::~Match() { StopAgents(); }

bool Match::Play(MatchResult* result, std::string* error) {
  if (!StartAgents(error)) {
    Abandon();
    return false;
  }
  std::array<int, 2> players{{0, 0}};
  for (const auto& agent : mAgents) ++players[SideIndex(agent->side)];
  const MatchStart start{mConfig.teamNames, players};
  for (MatchObserver* observer : mObservers) observer->OnStart(start);
  Greet();
  if (!StopRequested() && !EveryTeamAnswered(error)) {
    Abandon();
    return false;
  }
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
  CloseLogs();

  mResult.teams = mConfig.teamNames;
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
    const std::vector<std::string>& command = mConfig.commands[SideIndex(side)];
    if (command.empty()) {
      *error = "no command for the " + std::string(side == Side::kLeft ? "left" : "right") + " team's agents";
      return false;
    }
    for (int unum : TeamUnums(mConfig.playersPerTeam)) {
      auto agent = std::make_unique<Agent>();
      agent->side = side;
      agent->team = team;
      agent->unum = unum;
      launch::Options options;
      options.program = command[0];
      options.args.assign(command.begin() + 1, command.end());
      for (const char* arg : {"--teamname", team.c_str(), "--unum"}) options.args.push_back(arg);
      options.args.push_back(std::to_string(unum));
      // Standard output and error together, compressed into the agent's own
      // log as they arrive.
      if (!mConfig.logDir.empty()) {
        const std::string path = mConfig.logDir + "/" + team + "_" + std::to_string(unum) + ".log.gz";
        if (access(path.c_str(), F_OK) != 0) mCreatedLogs.push_back(path);
        agent->log = std::make_unique<AgentLog>(path, mConfig.logLimitBytes);
        if (!agent->log->ok()) {
          *error = "cannot write " + path + ": " + std::strerror(errno);
          return false;
        }
        options.standardOutput = launch::Output::Pipe();
        options.outputSink = [this, raw = agent.get()](std::string_view bytes) { Log(*raw, bytes); };
      }
      if (!agent->process.Start(options, error)) return false;
      mResult.kicksByPlayer.push_back(PlayerKicks{side, unum, 0});
      agent->kicksIndex = static_cast<int>(mResult.kicksByPlayer.size()) - 1;
      mAgents.push_back(std::move(agent));
    }
  }
  return true;
}

bool Match::EveryTeamAnswered(std::string* error) const {
  // A team none of whose agents could answer at all is a command that does
  // not work (a missing script, a typo), not a match to be played.
  for (Side side : {Side::kLeft, Side::kRight}) {
    const bool any = std::any_of(mAgents.begin(), mAgents.end(), [side](const auto& agent) {
      return agent->side == side && agent->answered;
    });
    if (any) continue;
    // The lowest uniform number among them says why, for those who see only
    // this line (a league's failed match). Not the first crash seen: agents
    // that fail together are found in whatever order they end, so the line
    // would change from run to run.
    auto crash = mResult.crashes.end();
    for (auto c = mResult.crashes.begin(); c != mResult.crashes.end(); ++c) {
      if (c->side == side && (crash == mResult.crashes.end() || c->unum < crash->unum)) crash = c;
    }
    *error = "every agent of " + mConfig.teamNames[SideIndex(side)] +
             " failed before its first answer, so the match is not played";
    if (crash != mResult.crashes.end()) {
      const auto agent = std::find_if(mAgents.begin(), mAgents.end(), [&crash](const auto& a) {
        return a->side == crash->side && a->unum == crash->unum;
      });
      *error += " (" + crash->team + " " + std::to_string(crash->unum) + ": " + crash->reason;
      if (agent != mAgents.end() && !(*agent)->startOutput.empty()) {
        *error += "; its last output: " + LastLines((*agent)->startOutput, 1);
      }
      *error += ")";
    }
    return false;
  }
  return true;
}

void Match::Abandon() {
  // Nothing is left of a match that could not start.
  StopAgents();
  CloseLogs();
  mAgents.clear();
  for (const std::string& path : mCreatedLogs) unlink(path.c_str());
}

void Match::StopAgents() {
  // End of input for all first, so that they wind down together.
  for (auto& agent : mAgents) agent->process.CloseInput();
  const Deadline deadline = DeadlineIn(kExitGraceSeconds);
  for (auto& agent : mAgents) agent->process.Reap(deadline);
}

void Match::CloseLogs() {
  for (auto& agent : mAgents) {
    if (agent->log && agent->log->Close() == AgentLog::Event::kFailed) {
      mDiagnostics("matchsim: cannot write " + agent->log->path() + ": " + agent->log->error() +
                   "; the end of " + Name(*agent) + "'s log is lost");
    }
  }
}

void Match::Log(Agent& agent, std::string_view bytes) {
  // Until its first answer, the end of what an agent writes is kept, so that
  // one that ends at start (a missing file, a syntax error) says why.
  if (!agent.answered) {
    constexpr std::size_t kKept = 2048;
    agent.startOutput.append(bytes.substr(bytes.size() > kKept ? bytes.size() - kKept : 0));
    if (agent.startOutput.size() > kKept) agent.startOutput.erase(0, agent.startOutput.size() - kKept);
  }
  switch (agent.log->Write(bytes)) {
    case AgentLog::Event::kNone:
      break;
    case AgentLog::Event::kLimitReached:
      mDiagnostics("matchsim: " + Name(agent) + " at cycle " + std::to_string(mReferee.cycle()) +
                   ": its log has reached its limit (--log-limit); the rest of its output is dropped");
      break;
    case AgentLog::Event::kFailed:
      mDiagnostics("matchsim: cannot write " + agent.log->path() + ": " + agent.log->error() +
                   "; the rest of " + Name(agent) + "'s log is lost");
      break;
  }
}

void Match::Greet() {
  // Interpreters may take a while to start, so the first answer has a
  // deadline of its own.
  mDeadline = DeadlineIn(mConfig.startTimeoutSeconds);
  mLate = false;
  for (auto& agent : mAgents) {
    const AgentProcess::Result sent = agent->process.Send("D", mDeadline);
    if (sent == AgentProcess::Result::kTimeout) Crash(*agent, "does not read its input");
    if (sent == AgentProcess::Result::kClosed) {
      agent->process.Reap(DeadlineIn(0.5));
      Crash(*agent, DescribeEnd(agent->process, 3));
    }
  }
  std::vector<Command> ignored;
  for (auto& agent : mAgents) {
    // A stop ends the wait for everybody, not only for the agent waited on
    // when it came.
    if (StopRequested()) return;
    if (!agent->crashed && CollectReplies(*agent, "I", &ignored)) {
      agent->answered = true;
      agent->startOutput = std::string();
    }
    if (!ignored.empty()) Complain(*agent, "commands before its first sensation are ignored");
    ignored.clear();
  }
}

void Match::PlayTurn() {
  RemarkEarlyFrames();
  const Deadline start = launch::Clock::now();
  mDeadline = start + std::chrono::duration_cast<launch::Clock::duration>(
                          std::chrono::duration<double>(mConfig.timeoutSeconds));
  mLate = false;
  // Nobody waits here for room in an agent's pipe: a sensation that does not
  // fit at once is sent on below, after everybody else has had theirs, so
  // that an agent that stops reading costs its own turn and nobody else's.
  for (auto& agent : mAgents) {
    if (agent->crashed) continue;
    Viewer viewer;
    viewer.body = agent->body;
    viewer.sendSizes = !agent->sizesSent;
    viewer.sendMyPos = mConfig.myPos;
    if (agent->body >= 0) agent->sizesSent = true;
    mWriter.Write(mWorld, mReferee, viewer, mConfig.teamNames, &mSensation);
    if (mRing.usable()) {
      agent->process.Enqueue(mSensation);
      mExchanged.push_back(&agent->process);
      continue;
    }
    const AgentProcess::Result sent = agent->process.Send(mSensation, start);
    if (sent == AgentProcess::Result::kInterrupted && StopRequested()) return;
    if (sent == AgentProcess::Result::kClosed) {
      agent->process.Reap(DeadlineIn(0.5));
      Crash(*agent, DescribeEnd(agent->process, 3));
    }
  }
  // With the ring every sensation goes out and the answers' first bytes come
  // in with one system call; what it leaves (a full pipe, an answer still
  // on its way, an agent gone) the loops below find as they would have.
  if (!mExchanged.empty()) {
    const AgentProcess::Result exchanged = mRing.Exchange(mExchanged, mDeadline);
    mExchanged.clear();
    if (exchanged == AgentProcess::Result::kInterrupted && StopRequested()) return;
  }
  for (auto& agent : mAgents) {
    if (agent->crashed || !agent->process.sending()) continue;
    const AgentProcess::Result sent = agent->process.Flush(mDeadline);
    if (sent == AgentProcess::Result::kInterrupted && StopRequested()) return;
    if (sent == AgentProcess::Result::kTimeout) Crash(*agent, "does not read its input");
    if (sent == AgentProcess::Result::kClosed) {
      agent->process.Reap(DeadlineIn(0.5));
      Crash(*agent, DescribeEnd(agent->process, 3));
    }
  }
  // An agent's log is drained while it is waited for, and everybody's once
  // a turn here: a turn's worth of any agent's output fits in its pipe.
  for (auto& agent : mAgents) agent->process.DrainOutput();
  for (auto& agent : mAgents) {
    agent->commands.clear();
    if (!agent->crashed && !CollectReplies(*agent, "D", &agent->commands)) agent->commands.clear();
    if (StopRequested()) return;
  }
  mKicks.clear();
  for (int i = 0; i < static_cast<int>(mAgents.size()); ++i) {
    for (const Command& command : mAgents[i]->commands) Apply(i, command);
  }
}

void Match::RemarkEarlyFrames() {
  // Whatever an agent has sent since its last "I" or "D", before this
  // sensation, counts toward its answer to it: one frame too many, and it
  // answers every sensation with what it meant for the one before. Found
  // in what has been read and, with one look at all the pipes, in what has
  // not.
  auto remark = [this](Agent& agent) {
    agent.remarkedEarlyFrames = true;
    Complain(agent, std::string("sent frames after its \"") + (mReferee.cycle() == 0 ? "I" : "D") +
                        "\" and before this cycle's sensation: they count toward its answer to it, "
                        "so it may answer a cycle late");
  };
  mPollFds.clear();
  mPolled.clear();
  for (auto& agent : mAgents) {
    if (agent->crashed || agent->remarkedEarlyFrames) continue;
    if (agent->process.HasBufferedInput()) {
      remark(*agent);
    } else if (agent->process.inputFd() >= 0) {
      mPollFds.push_back(pollfd{agent->process.inputFd(), POLLIN, 0});
      mPolled.push_back(agent.get());
    }
  }
  if (mPollFds.empty() || poll(mPollFds.data(), mPollFds.size(), 0) <= 0) return;
  for (std::size_t i = 0; i < mPolled.size(); ++i) {
    if ((mPollFds[i].revents & POLLIN) != 0) remark(*mPolled[i]);
  }
}

bool Match::CollectReplies(Agent& agent, const char* reply, std::vector<Command>* commands) {
  std::string body;
  Deadline deadline = mDeadline;
  bool extended = false;
  bool heard = false;  // something of this answer has arrived
  for (int received = 0;;) {
    switch (agent.process.Receive(&body, deadline)) {
      case AgentProcess::Result::kOk:
        break;
      case AgentProcess::Result::kInterrupted:
        if (StopRequested()) return false;
        continue;
      case AgentProcess::Result::kTimeout: {
        const bool first = std::string(reply) == "I";
        const double seconds = first ? mConfig.startTimeoutSeconds : mConfig.timeoutSeconds;
        // Came to only after the deadline, while another agent was waited
        // for, and in the middle of an answer that filled the pipe meanwhile:
        // it has the time again to finish it.
        if (mLate && !extended && (heard || agent.process.HasBufferedInput())) {
          extended = true;
          deadline = DeadlineIn(seconds);
          continue;
        }
        Crash(agent, "gave no \"" + std::string(reply) + "\" within " + FormatNumber(seconds, 3) + " s (" +
                         (first ? "--start-timeout" : "--timeout") + ")");
        return false;
      }
      case AgentProcess::Result::kClosed:
        agent.process.Reap(DeadlineIn(0.5));
        Crash(agent, DescribeEnd(agent.process, 4));
        return false;
      case AgentProcess::Result::kBroken:
        Crash(agent, "sent a frame longer than " + std::to_string(agent.process.maxReceiveBody()) + " bytes");
        return false;
    }
    heard = true;
    if (body == "I" || body == "D") {
      // Either reply ends the turn; the wrong one is worth a remark.
      if (body != reply) Complain(agent, "answered \"" + body + "\" where \"" + reply + "\" was due");
      return true;
    }
    if (++received > kMaxCommandsPerTurn) {
      Crash(agent, "sent more than " + std::to_string(kMaxCommandsPerTurn) + " commands in one turn");
      return false;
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
  if (agent.crashed) return;  // by an earlier command of this turn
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
    case Command::Kind::kInit:
      Init(agent, command);
      break;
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
    case Command::Kind::kKick: {
      // An agent's later kick in the same turn replaces its earlier one, as
      // a later drive does.
      const KickRequest kick{agentIndex, command.angle, command.power};
      auto own = std::find_if(mKicks.begin(), mKicks.end(),
                              [agentIndex](const KickRequest& k) { return k.agent == agentIndex; });
      if (own != mKicks.end()) {
        *own = kick;
      } else {
        mKicks.push_back(kick);
      }
      break;
    }
    case Command::Kind::kSay:
      break;
  }
}

void Match::Init(Agent& agent, const Command& command) {
  if (agent.body >= 0) {
    Complain(agent, "init sent twice");
    return;
  }
  // An agent that would play for another team, or that skipped create, has
  // not understood the protocol; it is out rather than left off the field
  // unnoticed.
  if (!agent.created) {
    Crash(agent, "sent init before create");
    return;
  }
  if (command.team != agent.team) {
    Crash(agent,
          "sent init for the team \"" + Printable(command.team) + "\", but it plays for " + agent.team);
    return;
  }
  // The number it was started with, which no team mate has: the reports
  // name every player by it.
  if (command.unum != agent.unum) {
    Crash(agent, "sent init with uniform number " + std::to_string(command.unum) +
                     ", but it plays as number " + std::to_string(agent.unum));
    return;
  }
  // New bodies wait beside the field, in their own half, until they beam to
  // their places.
  const float benchX = -SideSign(agent.side) * (2.0f + 4.0f * static_cast<float>(agent.unum));
  agent.body = mWorld.AddBody(agent.side, agent.unum, benchX, -(kFieldWidth / 2.0f + 2.0f));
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
  const Body& kicker = mWorld.body(agent.body);
  MatchEvent event = PlayerEvent(MatchEvent::Kind::kKick, mReferee.cycle(), kicker.side, kicker.unum);
  event.kickerPos = kicker.pos;
  event.ballPos = mWorld.ball().pos;
  const World::KickApplied applied = mWorld.Kick(agent.body, kick.angle, kick.power);
  event.power = applied.power;
  event.angleDeg = applied.angleDeg;
  ++mResult.kicks[SideIndex(kicker.side)];
  ++mResult.kicksByPlayer[agent.kicksIndex].kicks;
  mReferee.OnKick();
  Report(event);
}

void Match::Crash(Agent& agent, const std::string& reason) {
  if (agent.crashed) return;
  agent.crashed = true;
  agent.process.Kill();
  // The agents after it in the turn may have waited past the deadline for
  // no fault of theirs (see CollectReplies).
  mLate = mLate || launch::Clock::now() >= mDeadline;
  if (agent.body >= 0) mWorld.Halt(agent.body);
  mResult.crashes.push_back(matchsim::Crash{agent.side, agent.team, agent.unum, mReferee.cycle(), reason});
  MatchEvent event = PlayerEvent(MatchEvent::Kind::kCrash, mReferee.cycle(), agent.side, agent.unum);
  event.team = agent.team;
  event.reason = reason;
  Report(event);
  mDiagnostics("matchsim: " + Name(agent) + " out at cycle " + std::to_string(mReferee.cycle()) + ": " +
               reason + "; its body stands still");
  // Killed above, so its output is all in.
  if (!agent.answered && !agent.startOutput.empty()) {
    mDiagnostics("matchsim: " + Name(agent) + "'s last output: " + LastLines(agent.startOutput, 3));
  }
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
  // What the referee decided since the last cycle shown, before the cycle
  // that shows it.
  for (; mGoalsReported < mReferee.goals().size(); ++mGoalsReported) {
    MatchEvent event;
    event.kind = MatchEvent::Kind::kGoal;
    event.goal = mReferee.goals()[mGoalsReported];
    event.cycle = event.goal.cycle;
    event.side = event.goal.side;
    event.score[0] = mReferee.score(Side::kLeft);
    event.score[1] = mReferee.score(Side::kRight);
    Report(event);
  }
  if (mReferee.mode() != mShownMode) {
    mShownMode = mReferee.mode();
    MatchEvent event;
    event.kind = MatchEvent::Kind::kMode;
    event.cycle = mReferee.cycle();
    event.mode = mShownMode;
    Report(event);
  }
  const MatchView view{mWorld, mReferee, mConfig.teamNames};
  for (MatchObserver* observer : mObservers) observer->OnCycle(view);
}

void Match::Report(const MatchEvent& event) {
  for (MatchObserver* observer : mObservers) observer->OnEvent(event);
}

}  // namespace matchsim
