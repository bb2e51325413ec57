// matchsim: plays a match between two teams of agent processes.
//
// Exit status: 0 after a match (crashed agents included), 1 when the match
// could not be set up or an output could not be written, 2 for a bad
// command line, 128 + the signal when stopped by Ctrl-C, SIGTERM or SIGHUP.
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "html.h"
#include "launch/agent_process.h"
#include "match.h"
#include "options.h"
#include "output_file.h"
#include "replay.h"
#include "report.h"
#include "stop_signal.h"
#include "svg.h"

namespace {

using namespace matchsim;

// The agent that plays when none is named: strikel in matchsim's own folder,
// else the one this build made.
std::string DefaultAgent() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = '\0';
    std::string path(self);
    path = path.substr(0, path.rfind('/') + 1) + "strikel";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
#ifdef MATCHSIM_BUILT_AGENT
  if (access(MATCHSIM_BUILT_AGENT, X_OK) == 0) return MATCHSIM_BUILT_AGENT;
#endif
  return "strikel";
}

bool MakeDirectories(const std::string& path, std::string* error) {
  std::error_code failure;
  std::filesystem::create_directories(path, failure);
  // A file in the way is for the caller's check of the folder to name.
  if (!failure || std::filesystem::exists(path)) return true;
  *error = "cannot create " + path + ": " + failure.message();
  return false;
}

// Where the logs of a match go unless --logs says: with every other output
// of the tools, under runs/ in the working folder.
constexpr const char* kLogsRoot = "runs/matchsim-logs";

// A new folder runs/matchsim-logs/YYYYMMDD-HHMMSS (with -2, -3, ... if
// taken). *made lists the folders above it that it had to make, deepest
// last.
bool FreshLogDir(std::string* dir, std::vector<std::string>* made, std::string* error) {
  for (const char* folder : {"runs", kLogsRoot}) {
    if (access(folder, F_OK) != 0) made->push_back(folder);
  }
  if (!MakeDirectories(kLogsRoot, error)) return false;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (int n = 1; n < 1000; ++n) {
    *dir = std::string(kLogsRoot) + "/" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
    if (mkdir(dir->c_str(), 0755) == 0) return true;
    if (errno != EEXIST) break;
  }
  *error =
      "cannot create a folder for the logs under " + std::string(kLogsRoot) + ": " + std::strerror(errno);
  return false;
}

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "matchsim: %s\n", message.c_str());
  return status;
}

// Makes the log folder `dir` with its parents, unless it is there; false if
// it cannot be made or written into.
bool MakeLogDir(const std::string& dir, std::string* error) {
  if (!MakeDirectories(dir, error)) return false;
  const int problem = FolderProblem(dir);
  if (problem == 0) return true;
  *error = "cannot write into " + dir + ": " + std::strerror(problem);
  return false;
}

// Finds the agents' programs, the default agent where none is named.
bool FindAgents(MatchConfig* config, std::string* error) {
  for (std::vector<std::string>& command : config->commands) {
    if (command.empty()) command = {DefaultAgent()};
    std::string path;
    std::string reason;
    if (!launch::FindProgram(command[0], &path, &reason)) {
      *error = "cannot run the agent " + command[0] + ": " + reason +
               " (build it, or name one with --left-agent / --right-agent)";
      return false;
    }
  }
  return true;
}

bool CheckOutputs(const Options& options, std::string* error) {
  for (const std::string* path : {&options.replayPath, &options.htmlPath, &options.svgPath}) {
    if (!path->empty() && !OutputFile::Check(*path, error)) return false;
  }
  return true;
}

// Makes the agents' log folder, --logs or a fresh one (then *fresh), and
// says where it is.
bool PrepareLogDir(const Options& options, MatchConfig* config, bool* fresh, std::vector<std::string>* made,
                   std::string* error) {
  *fresh = options.logDir.empty();
  if (*fresh ? !FreshLogDir(&config->logDir, made, error)
             : !MakeLogDir(config->logDir = options.logDir, error)) {
    return false;
  }
  std::fprintf(stderr, "matchsim: %d against %d, agent logs in %s/\n", config->playersPerTeam,
               config->playersPerTeam, config->logDir.c_str());
  return true;
}

// What watches the match for the outputs asked for: the progress line, the
// replay, the page and the picture's tracks.
class Outputs {
 public:
  explicit Outputs(const Options& options) : mOptions(options), mTracks(options.svgFrom, options.svgTo) {
    if (!options.quiet) mProgress = std::make_unique<ProgressPrinter>(stderr, options.match.cycles, 500);
  }

  /// A line about an agent, between the progress lines.
  void Diagnose(const std::string& line) {
    if (mProgress) mProgress->ClearLine();
    std::fprintf(stderr, "%s\n", line.c_str());
  }

  /// Opens the files written as the match goes and adds every observer to
  /// `match`; false with the reason if a file cannot be written.
  bool Watch(const MatchConfig& config, Match* match, std::string* error) {
    if (mProgress) match->AddObserver(mProgress.get());
    if (!mOptions.replayPath.empty()) {
      const int players = static_cast<int>(TeamUnums(config.playersPerTeam).size());
      mReplay = std::make_unique<ReplayWriter>(mOptions.replayPath,
                                               MatchStart{config.teamNames, {{players, players}}});
      if (!mReplay->ok()) return Refuse(mReplay->error(), error);
      match->AddObserver(mReplay.get());
    }
    if (!mOptions.htmlPath.empty()) {
      mPage = std::make_unique<HtmlWriter>(mOptions.htmlPath);
      if (!mPage->ok()) return Refuse(mPage->error(), error);
      match->AddObserver(mPage->recorder());
    }
    if (!mOptions.svgPath.empty()) match->AddObserver(&mTracks);
    return true;
  }

  /// Drops the files of a match that was not played.
  void Abandon() {
    mReplay.reset();
    mPage.reset();
  }

  /// Writes the files, the summary line and the JSON result; the exit
  /// status.
  int Finish(const MatchResult& result) {
    if (mProgress) mProgress->Finish();
    std::string error;
    int status = result.interrupted ? 128 + StopSignal() : 0;
    if (mReplay && !mReplay->Finish(result)) status = Fail(mReplay->error(), 1);
    if (!mOptions.svgPath.empty() && !WriteSvg(mOptions.svgPath, mTracks, result, &error)) {
      status = Fail(error, 1);
    }
    if (mPage && !mPage->Finish(result)) status = Fail(mPage->error(), 1);
    std::printf("%s\n", SummaryLine(result).c_str());
    if (mOptions.json) std::printf("%s\n", ResultJson(result).c_str());
    std::fflush(stdout);
    return status;
  }

 private:
  static bool Refuse(const std::string& why, std::string* error) {
    *error = why;
    return false;
  }

  const Options& mOptions;
  std::unique_ptr<ProgressPrinter> mProgress;
  std::unique_ptr<ReplayWriter> mReplay;
  std::unique_ptr<HtmlWriter> mPage;
  TrackRecorder mTracks;
};

}  // namespace

int main(int argc, char** argv) {
  InstallStopHandlers();
  // What an agent leaves behind, even in a session of its own, comes to
  // matchsim when its parent ends, and is ended with the match.
  launch::BecomeSubreaper();

  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "matchsim: %s\n(matchsim --help lists the options)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }

  // Everything that could refuse the match is checked before anything is
  // written, so that a refused match leaves nothing behind.
  MatchConfig& config = options.match;
  if (!FindAgents(&config, &error) || !CheckOutputs(options, &error)) return Fail(error, 1);
  bool freshLogDir = false;
  std::vector<std::string> madeFolders;
  if (!options.quiet && !PrepareLogDir(options, &config, &freshLogDir, &madeFolders, &error))
    return Fail(error, 1);
  // Undoes the above when the match cannot start after all (the outputs
  // opened by then remove their own temporary files).
  auto refuse = [&](const std::string& message) {
    if (freshLogDir) {
      rmdir(config.logDir.c_str());
      // Those this match made, if nothing else is in them.
      for (auto folder = madeFolders.rbegin(); folder != madeFolders.rend(); ++folder) rmdir(folder->c_str());
    }
    return Fail(message, 1);
  };

  Outputs outputs(options);
  Match match(config, [&outputs](const std::string& line) { outputs.Diagnose(line); });
  if (!outputs.Watch(config, &match, &error)) return refuse(error);
  MatchResult result;
  const bool played = match.Play(&result, &error);
  launch::EndRemainingChildren(launch::DeadlineIn(2.0));
  if (!played) {
    outputs.Abandon();
    return refuse(error);
  }
  return outputs.Finish(result);
}
