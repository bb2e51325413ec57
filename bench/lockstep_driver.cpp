// The end-to-end benchmark: plays a recorded message stream to an agent
// program, one message at a time, and measures the turns.
//
//   lockstep_driver --stream FILE [--messages N] [--rounds R] [--output FILE]
//                   [--replies FILE] PROGRAM_A [PROGRAM_B] [-- ARG...]
//
// Each run starts the program with the message pipe on descriptor 3 and the
// reply pipe on descriptor 4 (standard input /dev/null, standard output and
// error to --output, /dev/null by default), sends the first N messages of the
// stream and after each waits for the turn's last frame, "D" (or "I" after an
// initialisation); a message of another kind gets no wait. A turn is timed
// from the write of the message to the arrival of that frame; the first turn,
// which includes start-up, is left out. After the last turn the program's
// peak resident memory is read from /proc/PID/status (VmHWM); then the input
// is closed and its CPU time is taken from wait4. (wait4's ru_maxrss would
// not do: the child counts the driver's own memory, which it had between
// fork and exec.)
//
// With two programs the runs alternate A B A B ..., R pairs, and the summary
// gives the medians over the runs, with minimum and maximum, and the ratio
// A/B of each pair. With --replies every frame the program sends is written
// to FILE, one per line (each run overwrites it), to compare two builds.
// The last line is for scripts:
//   RESULT a_us=.. a_us_min=.. a_us_max=.. a_med_us=.. a_rss_kb=.. b_us=.. ... ratio=.. ratio_min=..
//          ratio_max=.. median_ratio=.. median_ratio_min=.. median_ratio_max=..
// (a_us: mean turn of a run, median over the runs; a_med_us: median turn of
// a run, median over the runs; ratio: A/B of the mean turns of each pair,
// median_ratio: of the median turns.)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "launch/agent_process.h"
#include "quorvin/frame.h"
#include "quorvin/readbufffd.h"

namespace {

// Time a program gets to exit once its input is closed.
constexpr double kExitSeconds = 30.0;

struct Options {
  std::string stream;
  long messages = 20000;
  int rounds = 5;
  std::string output = "/dev/null";
  std::string replies;
  std::vector<std::string> programs;
  std::vector<std::string> args;
};

struct RunResult {
  bool ok = false;
  double usPerTurn = 0;     // mean wall time of a turn
  double medianUs = 0;      // median turn
  double p99Us = 0;         // 99th percentile turn
  double cpuUsPerTurn = 0;  // the program's user + system time over all turns
  long maxRssKb = 0;
  long commands = 0;  // frames other than the turn's reply
};

void Usage() {
  std::fprintf(stderr,
               "usage: lockstep_driver --stream FILE [--messages N] [--rounds R] [--output FILE]\n"
               "                       [--replies FILE] PROGRAM_A [PROGRAM_B] [-- ARG...]\n");
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string text;
    if (a == "--stream") {
      if (!value(&o->stream)) return false;
    } else if (a == "--output") {
      if (!value(&o->output)) return false;
    } else if (a == "--replies") {
      if (!value(&o->replies)) return false;
    } else if (a == "--messages") {
      if (!value(&text)) return false;
      o->messages = std::atol(text.c_str());
    } else if (a == "--rounds") {
      if (!value(&text)) return false;
      o->rounds = std::atoi(text.c_str());
    } else if (a == "--") {
      o->args.assign(argv + i + 1, argv + argc);
      break;
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else {
      o->programs.push_back(a);
    }
  }
  return !o->stream.empty() && o->messages >= 2 && o->rounds >= 1 && !o->programs.empty() &&
         o->programs.size() <= 2;
}

// The bodies of the first `count` frames of the stream file.
bool LoadStream(const std::string& path, long count, std::vector<std::string>* messages) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  quorvin::FrameDecoder decoder(quorvin::ReadBuffFD::kMaxMessageLength);
  std::string_view body;
  while (static_cast<long>(messages->size()) < count && quorvin::ReadFrame(fd, &decoder, &body)) {
    messages->emplace_back(body);
  }
  close(fd);
  return static_cast<long>(messages->size()) == count;
}

// The peak resident set of a running process in KiB, from VmHWM; -1 if it
// cannot be read.
long PeakRssKb(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  }
  std::fclose(f);
  return kb;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t i = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(i, values.size() - 1)];
}

double Median(const std::vector<double>& values) {
  if (values.empty()) return 0;
  std::vector<double> v = values;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

RunResult RunOnce(const Options& o, const std::string& program, const std::vector<std::string>& messages) {
  RunResult result;
  launch::Options run;
  run.program = program;
  run.args = o.args;
  run.standardOutput = launch::Output::File(o.output);
  launch::AgentProcess agent;
  std::string error;
  if (!agent.Start(run, &error)) {
    std::fprintf(stderr, "lockstep_driver: %s\n", error.c_str());
    return result;
  }

  std::FILE* saved = nullptr;
  if (!o.replies.empty() && (saved = std::fopen(o.replies.c_str(), "w")) == nullptr) {
    std::fprintf(stderr, "lockstep_driver: cannot open %s\n", o.replies.c_str());
  }
  using Result = launch::AgentProcess::Result;
  std::vector<double> turns;
  turns.reserve(messages.size());
  std::string reply;
  bool linked = true;
  double first = 0;
  for (size_t i = 0; i < messages.size() && linked; ++i) {
    const std::string& message = messages[i];
    const char kind = message.empty() ? '\0' : message[0];
    const double start = Now();
    if (agent.Send(message, launch::kNoDeadline) != Result::kOk) {
      linked = false;
      break;
    }
    if (kind == 'D' || kind == 'K' || kind == 'S') {
      for (;;) {
        if (agent.Receive(&reply, launch::kNoDeadline) != Result::kOk) {
          linked = false;
          break;
        }
        if (saved != nullptr) std::fprintf(saved, "%s\n", reply.c_str());
        if (reply == "D" || reply == "I") break;
        ++result.commands;
      }
    }
    const double end = Now();
    if (i == 0) {
      first = end;
    } else {
      turns.push_back(end - start);
    }
    if (i + 1 == messages.size()) result.usPerTurn = (end - first) / static_cast<double>(messages.size() - 1);
  }
  if (saved != nullptr) std::fclose(saved);
  // Every turn is answered, so the program now waits for input.
  if (linked) result.maxRssKb = PeakRssKb(agent.pid());
  agent.CloseInput();
  agent.Reap(launch::DeadlineIn(kExitSeconds));
  if (!linked) {
    std::fprintf(stderr, "lockstep_driver: %s ended the link after %zu messages\n", program.c_str(),
                 turns.size() + 1);
    return result;
  }
  const int status = agent.waitStatus();
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "lockstep_driver: %s ended with status %d\n", program.c_str(), status);
    return result;
  }
  const rusage& usage = agent.usage();
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  result.cpuUsPerTurn = cpu / static_cast<double>(messages.size());
  if (result.maxRssKb < 0) {
    std::fprintf(stderr, "lockstep_driver: cannot read the peak RSS of %s\n", program.c_str());
    return result;
  }
  result.medianUs = Median(turns);
  result.p99Us = Percentile(turns, 0.99);
  result.ok = true;
  return result;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Series {
  std::vector<double> us;
  std::vector<double> rss;
  std::vector<double> cpu;
  std::vector<double> median;
};

void PrintSeries(const char* label, const std::string& program, const Series& s) {
  auto [usMin, usMax] = std::minmax_element(s.us.begin(), s.us.end());
  auto [rssMin, rssMax] = std::minmax_element(s.rss.begin(), s.rss.end());
  std::printf(
      "  %s %-14s %8.2f us/turn (%.2f..%.2f), median turn %.2f us, cpu %.2f us/turn, "
      "peak RSS %.0f KiB (%.0f..%.0f)\n",
      label, BaseName(program).c_str(), Median(s.us), *usMin, *usMax, Median(s.median), Median(s.cpu),
      Median(s.rss), *rssMin, *rssMax);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    Usage();
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> messages;
  if (!LoadStream(o.stream, o.messages, &messages)) {
    std::fprintf(stderr, "lockstep_driver: %s does not hold %ld messages\n", o.stream.c_str(), o.messages);
    return 1;
  }

  std::vector<Series> series(o.programs.size());
  std::vector<double> ratios;
  std::vector<double> medianRatios;
  for (int round = 1; round <= o.rounds; ++round) {
    std::vector<double> pair;
    std::vector<double> pairMedian;
    for (size_t p = 0; p < o.programs.size(); ++p) {
      const RunResult r = RunOnce(o, o.programs[p], messages);
      if (!r.ok) return 1;
      std::printf(
          "round %d %c %-14s %8.2f us/turn, median %.2f, p99 %.2f, cpu %.2f us/turn, "
          "peak RSS %ld KiB, %ld commands\n",
          round, static_cast<char>('A' + p), BaseName(o.programs[p]).c_str(), r.usPerTurn, r.medianUs,
          r.p99Us, r.cpuUsPerTurn, r.maxRssKb, r.commands);
      std::fflush(stdout);
      series[p].us.push_back(r.usPerTurn);
      series[p].rss.push_back(static_cast<double>(r.maxRssKb));
      series[p].cpu.push_back(r.cpuUsPerTurn);
      series[p].median.push_back(r.medianUs);
      pair.push_back(r.usPerTurn);
      pairMedian.push_back(r.medianUs);
    }
    if (pair.size() == 2) {
      ratios.push_back(pair[0] / pair[1]);
      medianRatios.push_back(pairMedian[0] / pairMedian[1]);
    }
  }

  std::printf("%ld messages, %d round(s); medians over the rounds (min..max):\n", o.messages, o.rounds);
  for (size_t p = 0; p < o.programs.size(); ++p) {
    PrintSeries(p == 0 ? "A" : "B", o.programs[p], series[p]);
  }
  std::string result = "RESULT";
  for (size_t p = 0; p < o.programs.size(); ++p) {
    const Series& s = series[p];
    const char* k = p == 0 ? "a" : "b";
    char text[256];
    std::snprintf(text, sizeof text,
                  " %s_us=%.2f %s_us_min=%.2f %s_us_max=%.2f %s_med_us=%.2f %s_cpu_us=%.2f %s_rss_kb=%.0f "
                  "%s_rss_kb_max=%.0f",
                  k, Median(s.us), k, *std::min_element(s.us.begin(), s.us.end()), k,
                  *std::max_element(s.us.begin(), s.us.end()), k, Median(s.median), k, Median(s.cpu), k,
                  Median(s.rss), k, *std::max_element(s.rss.begin(), s.rss.end()));
    result += text;
  }
  if (!ratios.empty()) {
    auto [rMin, rMax] = std::minmax_element(ratios.begin(), ratios.end());
    auto [mMin, mMax] = std::minmax_element(medianRatios.begin(), medianRatios.end());
    std::printf("  ratio A/B per pair, mean turn:   median %.3f (%.3f..%.3f)\n", Median(ratios), *rMin,
                *rMax);
    std::printf("  ratio A/B per pair, median turn: median %.3f (%.3f..%.3f)\n", Median(medianRatios), *mMin,
                *mMax);
    char text[192];
    std::snprintf(text, sizeof text,
                  " ratio=%.3f ratio_min=%.3f ratio_max=%.3f median_ratio=%.3f median_ratio_min=%.3f "
                  "median_ratio_max=%.3f",
                  Median(ratios), *rMin, *rMax, Median(medianRatios), *mMin, *mMax);
    result += text;
  }
  std::printf("%s\n", result.c_str());
  return 0;
}
