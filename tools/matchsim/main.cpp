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
  for (std::vector<std::string>& command : config.commands) {
    if (command.empty()) command = {DefaultAgent()};
    std::string path;
    std::string reason;
    if (!launch::FindProgram(command[0], &path, &reason)) {
      return Fail("cannot run the agent " + command[0] + ": " + reason +
                      " (build it, or name one with --left-agent / --right-agent)",
                  1);
    }
  }
  for (const std::string* path : {&options.replayPath, &options.htmlPath, &options.svgPath}) {
    if (!path->empty() && !OutputFile::Check(*path, &error)) return Fail(error, 1);
  }
  bool freshLogDir = false;
  std::vector<std::string> madeFolders;
  if (!options.quiet) {
    freshLogDir = options.logDir.empty();
    if (freshLogDir ? !FreshLogDir(&config.logDir, &madeFolders, &error)
                    : !MakeLogDir(config.logDir = options.logDir, &error)) {
      return Fail(error, 1);
    }
    std::fprintf(stderr, "matchsim: %d against %d, agent logs in %s/\n", config.playersPerTeam,
                 config.playersPerTeam, config.logDir.c_str());
  }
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

  std::unique_ptr<ProgressPrinter> progress;
  if (!options.quiet) progress = std::make_unique<ProgressPrinter>(stderr, config.cycles, 500);
  Match match(config, [&progress](const std::string& line) {
    if (progress) progress->ClearLine();
    std::fprintf(stderr, "%s\n", line.c_str());
  });
  if (progress) match.AddObserver(progress.get());
  std::unique_ptr<ReplayWriter> replay;
  if (!options.replayPath.empty()) {
    const int players = static_cast<int>(TeamUnums(config.playersPerTeam).size());
    replay = std::make_unique<ReplayWriter>(options.replayPath,
                                            MatchStart{config.teamNames, {{players, players}}});
    if (!replay->ok()) return refuse(replay->error());
    match.AddObserver(replay.get());
  }
  std::unique_ptr<HtmlWriter> page;
  if (!options.htmlPath.empty()) {
    page = std::make_unique<HtmlWriter>(options.htmlPath);
    if (!page->ok()) return refuse(page->error());
    match.AddObserver(page->recorder());
  }
  TrackRecorder tracks(options.svgFrom, options.svgTo);
  if (!options.svgPath.empty()) match.AddObserver(&tracks);

  MatchResult result;
  const bool played = match.Play(&result, &error);
  launch::EndRemainingChildren(launch::DeadlineIn(2.0));
  if (!played) {
    replay.reset();
    page.reset();
    return refuse(error);
  }
  if (progress) progress->Finish();

  int status = result.interrupted ? 128 + StopSignal() : 0;
  if (replay && !replay->Finish(result)) status = Fail(replay->error(), 1);
  if (!options.svgPath.empty() && !WriteSvg(options.svgPath, tracks, result, &error)) status = Fail(error, 1);
  if (page && !page->Finish(result)) status = Fail(page->error(), 1);
  std::printf("%s\n", SummaryLine(result).c_str());
  if (options.json) std::printf("%s\n", ResultJson(result).c_str());
  std::fflush(stdout);
  return status;
}
