// Micro-benchmarks of what the agent does with every message: parse the
// text into predicates, update the world model, decide one play-on turn, and
// write debug lines that nobody reads. The RapidJSON case parses the same
// content as JSON, for scale. And one step of matchsim's world.
//
//   build-bench/bench/strikel_micro_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "agent.h"
#include "full_vision.h"
#include "kelvane/kelvane.h"
#include "moraq/moraq.h"
#include "soccer.h"
#include "world.h"
#include "worldmodel.h"

#ifdef STRIKEL_BENCH_RAPIDJSON
#include <rapidjson/document.h>
#endif

namespace {

const std::string& Sensation() {
  static const std::string text = bench::FullVisionSensation();
  return text;
}

// 64 messages of consecutive cycles. Cycling through them keeps the branch
// predictors from learning one message by heart, as they would never in a
// match; the single-message figures are the best case.
const std::vector<std::string>& Sensations() {
  static const std::vector<std::string> texts = bench::FullVisionSensations(64);
  return texts;
}

int64_t TotalBytes(const std::vector<std::string>& texts) {
  int64_t total = 0;
  for (const std::string& t : texts) total += static_cast<int64_t>(t.size());
  return total;
}

// The agent's three nodes built in-process as its init script builds them,
// and its core, writing to /dev/null and dropping its console lines; the log
// server has no stream attached, as in a match where only errors are shown
// and none occur.
class Player {
 public:
  /// `behaviour`: the class of the behaviour node.
  explicit Player(const char* behaviour = "KickNRun")
      : mRoot(".vornhal-bench"),
        mMoraq(mRoot),
        mNull(open("/dev/null", O_RDWR)),
        mConsole(nullptr),
        mNodes(Build(mRoot.GetCore(), mNull, behaviour)),
        mAgent(mNodes, mConsole) {
    mNodes.SetTeam(bench::kOurTeam, bench::kOurUnum);
  }
  ~Player() { close(mNull); }

  /// Past body creation and init, so that the next sensation reaches Behave.
  void SkipStartUp() {
    for (int i = 0; i < 6; ++i) mNodes.behave->Think();
  }

  WorldModel& wm() { return *mNodes.wm; }
  Soccer& behavior() { return *mNodes.behave; }
  Agent& agent() { return mAgent; }

 private:
  static AgentNodes Build(const boost::shared_ptr<kelvane::Core>& core, int fd, const char* behaviour) {
    AgentNodes nodes = BuildAgentScene(core, fd, fd, behaviour);
    if (!nodes.IsComplete()) std::abort();
    return nodes;
  }

  kelvane::Kelvane mRoot;
  moraq::Moraq mMoraq;
  int mNull;
  StreamConsole mConsole;
  AgentNodes mNodes;
  Agent mAgent;
};

void BM_SexpParser_FullVision(benchmark::State& state) {
  kelvane::Kelvane root(".vornhal-bench");
  moraq::Moraq moraqRoot(root);
  boost::shared_ptr<moraq::BaseParser> parser =
      boost::dynamic_pointer_cast<moraq::BaseParser>(root.GetCore()->New("SexpParser"));
  if (!parser) {
    state.SkipWithError("no SexpParser");
    return;
  }
  const std::string& text = Sensation();
  for (auto _ : state) {
    boost::shared_ptr<moraq::PredicateList> predicates = parser->Parse(text);
    benchmark::DoNotOptimize(predicates.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SexpParser_FullVision);

void BM_SexpParser_FullVisionVaried(benchmark::State& state) {
  kelvane::Kelvane root(".vornhal-bench");
  moraq::Moraq moraqRoot(root);
  boost::shared_ptr<moraq::BaseParser> parser =
      boost::dynamic_pointer_cast<moraq::BaseParser>(root.GetCore()->New("SexpParser"));
  if (!parser) {
    state.SkipWithError("no SexpParser");
    return;
  }
  const std::vector<std::string>& texts = Sensations();
  size_t next = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    const std::string& text = texts[next];
    next = (next + 1) % texts.size();
    bytes += static_cast<int64_t>(text.size());
    boost::shared_ptr<moraq::PredicateList> predicates = parser->Parse(text);
    benchmark::DoNotOptimize(predicates.get());
  }
  state.SetBytesProcessed(bytes);
  state.counters["bytes"] = static_cast<double>(TotalBytes(texts)) / static_cast<double>(texts.size());
}
BENCHMARK(BM_SexpParser_FullVisionVaried);

#ifdef STRIKEL_BENCH_RAPIDJSON
// The usual way: a fresh document per message.
void BM_RapidJsonDom_FullVision(benchmark::State& state) {
  const std::string json = bench::SexpToJson(Sensation());
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError()) {
      state.SkipWithError("JSON parse error");
      return;
    }
    benchmark::DoNotOptimize(&doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(json.size()));
  state.counters["bytes"] = static_cast<double>(json.size());
}
BENCHMARK(BM_RapidJsonDom_FullVision);

void BM_RapidJsonDom_FullVisionVaried(benchmark::State& state) {
  std::vector<std::string> jsons;
  for (const std::string& text : Sensations()) jsons.push_back(bench::SexpToJson(text));
  size_t next = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    const std::string& json = jsons[next];
    next = (next + 1) % jsons.size();
    bytes += static_cast<int64_t>(json.size());
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError()) {
      state.SkipWithError("JSON parse error");
      return;
    }
    benchmark::DoNotOptimize(&doc);
  }
  state.SetBytesProcessed(bytes);
  state.counters["bytes"] = static_cast<double>(TotalBytes(jsons)) / static_cast<double>(jsons.size());
}
BENCHMARK(BM_RapidJsonDom_FullVisionVaried);

// RapidJSON at its best: the value pool in a buffer reused for every message.
void BM_RapidJsonDomPooled_FullVision(benchmark::State& state) {
  const std::string json = bench::SexpToJson(Sensation());
  static char pool[1 << 16];
  for (auto _ : state) {
    rapidjson::MemoryPoolAllocator<> allocator(pool, sizeof pool);
    rapidjson::Document doc(&allocator);
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError()) {
      state.SkipWithError("JSON parse error");
      return;
    }
    benchmark::DoNotOptimize(&doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(json.size()));
  state.counters["bytes"] = static_cast<double>(json.size());
}
BENCHMARK(BM_RapidJsonDomPooled_FullVision);
#endif

// Snapshot, GameState and Vision predicates, one localisation pass.
void BM_WorldModelParse_FullVision(benchmark::State& state) {
  Player agent;
  const std::string& text = Sensation();
  for (auto _ : state) {
    agent.wm().Parse(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WorldModelParse_FullVision);

// Consecutive cycles: positions change, so play-on speeds are not zero.
void BM_WorldModelParse_FullVisionVaried(benchmark::State& state) {
  Player agent;
  const std::vector<std::string>& texts = Sensations();
  size_t next = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    const std::string& text = texts[next];
    next = (next + 1) % texts.size();
    bytes += static_cast<int64_t>(text.size());
    agent.wm().Parse(text);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WorldModelParse_FullVisionVaried);

// One decision in play-on on a parsed world, with the turn's "D" (and the
// first iteration's drive) written to /dev/null.
void BM_KickNRunThink_PlayOn(benchmark::State& state) {
  Player agent;
  agent.SkipStartUp();
  agent.wm().Parse(Sensation());
  if (agent.wm().GetPlayMode() != PM_PlayOn) {
    state.SkipWithError("the sensation is not in play-on");
    return;
  }
  for (auto _ : state) {
    agent.behavior().Think();
  }
}
BENCHMARK(BM_KickNRunThink_PlayOn);

// What the program does with a sensation once the link has read it, the
// same code: echo (dropped), copy, parse, decide, and send the replies (to
// /dev/null).
void BM_AgentTurn_PlayOn(benchmark::State& state) {
  Player agent;
  agent.SkipStartUp();
  const char* text = Sensation().c_str();
  for (auto _ : state) {
    agent.agent().Handle(text);
  }
}
BENCHMARK(BM_AgentTurn_PlayOn);

// Turns of the behaviour `behaviour` over the 64 varied sensations.
void AgentTurnsVaried(benchmark::State& state, const char* behaviour) {
  Player agent(behaviour);
  agent.SkipStartUp();
  const std::vector<std::string>& texts = Sensations();
  size_t next = 0;
  for (auto _ : state) {
    agent.agent().Handle(texts[next].c_str());
    next = (next + 1) % texts.size();
  }
}

void BM_AgentTurn_PlayOnVaried(benchmark::State& state) { AgentTurnsVaried(state, "KickNRun"); }
BENCHMARK(BM_AgentTurn_PlayOnVaried);

// The same turns with the Striker behaviour, which predicts the ball and
// every player's reach each turn.
void BM_AgentTurn_Striker_PlayOnVaried(benchmark::State& state) { AgentTurnsVaried(state, "Striker"); }
BENCHMARK(BM_AgentTurn_Striker_PlayOnVaried);

// Striker's dearest turns: the ball within kick reach, so that the player
// simulates its kicks and plans where to play the ball from.
void BM_AgentTurn_Striker_OnBall(benchmark::State& state) {
  Player agent("Striker");
  agent.SkipStartUp();
  static const std::vector<std::string> texts = bench::OnBallSensations(64);
  size_t next = 0;
  for (auto _ : state) {
    agent.agent().Handle(texts[next].c_str());
    next = (next + 1) % texts.size();
  }
}
BENCHMARK(BM_AgentTurn_Striker_OnBall);

// One step of matchsim's world with 22 bodies running in circles across the
// middle of the field and the ball kicked hard into them every 20 steps: the
// contacts found along the step's paths, body against body and ball against
// body, with everything else of a step.
void BM_MatchsimWorldStep_22Bodies(benchmark::State& state) {
  matchsim::World world;
  std::vector<int> bodies;
  for (matchsim::Side side : {matchsim::Side::kLeft, matchsim::Side::kRight}) {
    for (int unum = 1; unum <= 11; ++unum) {
      const float x = matchsim::SideSign(side) * -1.5f * static_cast<float>(unum);
      bodies.push_back(world.AddBody(side, unum, x, 1.25f * static_cast<float>(unum - 6)));
    }
  }
  int step = 0;
  for (auto _ : state) {
    if (step % 20 == 0) {
      for (int i : bodies) {
        const float turn = 0.05f * static_cast<float>(step + 7 * i);
        world.SetDrive(i, tesk::Vector3f(100.0f * std::cos(turn), 100.0f * std::sin(turn), 0.0f));
      }
      world.PlaceBall(0.0f, 0.0f);
      world.Kick(bodies[step / 20 % bodies.size()], 10.0f, 100.0f);
    }
    world.Step(false);
    ++step;
  }
  benchmark::DoNotOptimize(world.ball().pos);
}
BENCHMARK(BM_MatchsimWorldStep_22Bodies);

// A discarding stream, for the case where someone listens.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void LogDebugLine(kelvane::LogServer& log, float x, float y, float z) {
  log.Debug() << "MYPOS  :" << x << " " << y << " " << z << "\n";
}

// Writes the debug line over and over with one stream attached at `mask`.
void RunDebugLine(benchmark::State& state, unsigned mask) {
  kelvane::Kelvane root(".vornhal-bench");
  NullBuffer sink;
  std::ostream stream(&sink);
  kelvane::LogServer& log = *root.GetCore()->GetLogServer();
  log.AddStream(&stream, mask);
  float x = -12.345f;
  for (auto _ : state) {
    LogDebugLine(log, x, 6.789f, 0.22f);
    benchmark::DoNotOptimize(x);
  }
  log.RemoveStream(&stream);
}

// Nobody listens to debug lines (errors go to a stream): the line costs
// only the priority switch.
void BM_LogServer_DebugLineUnheard(benchmark::State& state) {
  RunDebugLine(state, kelvane::LogServer::eError);
}
BENCHMARK(BM_LogServer_DebugLineUnheard);

// For scale: the same line when a stream listens to debug lines.
void BM_LogServer_DebugLineHeard(benchmark::State& state) { RunDebugLine(state, kelvane::LogServer::eDebug); }
BENCHMARK(BM_LogServer_DebugLineHeard);

}  // namespace

BENCHMARK_MAIN();
