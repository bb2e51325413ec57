// league_results: the results side of scripts/league. It keeps a league's
// results folder (folder.h): checks the configuration, lists the matches
// still to play, files the results that come back from the matches as they
// arrive, and sums them up.
//
//   league_results check CONFIG-OPTIONS        check a configuration (ParseConfig)
//   league_results init DIR CONFIG-OPTIONS     keep or check DIR's configuration
//   league_results pending DIR FIRST LAST      "SEED SIDE" for each match without a result
//   league_results jobs DIR FIRST LAST LIMIT [LOGS]
//                                              the same matches as the runner's jobs (below)
//   league_results collect DIR FIRST LAST N    file the runners' lines from standard input
//   league_results summary DIR FIRST LAST      write summary.txt, .json and .svg; print the text
//
// A job is one line, fields separated by tabs, for GNU parallel to hand to
// tools/league/play-match as its arguments:
//
//   SEED SIDE LIMIT PROGRAM ARGUMENT...
//
// SIDE is A's side; LIMIT the seconds the match may run (the default of
// DefaultMatchLimit when LIMIT is empty); PROGRAM and its arguments play
// the match (MatchWords, with the agents' logs under LOGS if given).
//
// Exit status: 0 on success, 1 when it could not do it (a configuration
// that differs from the folder's, a file that cannot be written), 2 for a
// bad command line.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "config.h"
#include "folder.h"
#include "launch/command_line.h"
#include "progress.h"
#include "result.h"
#include "summary.h"

namespace {

using namespace league;

constexpr const char* kUsage =
    "usage: league_results check CONFIG-OPTIONS\n"
    "       league_results init DIR CONFIG-OPTIONS\n"
    "         CONFIG-OPTIONS: --a CMD --b CMD --matchsim PATH [--players N] [--cycles N]\n"
    "                         [--noise X] [--timeout X] [--user-env yes|no]\n"
    "       league_results pending DIR FIRST LAST\n"
    "       league_results jobs DIR FIRST LAST LIMIT [LOGS]\n"
    "       league_results collect DIR FIRST LAST MATCHES\n"
    "       league_results summary DIR FIRST LAST\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "league_results: %s\n%s", why.c_str(), kUsage);
  return 2;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "league: %s\n", why.c_str());
  return 1;
}

bool ReadSeeds(const std::string& first, const std::string& last, SeedRange* seeds) {
  return launch::ReadNumber(first, &seeds->first) && launch::ReadNumber(last, &seeds->last) &&
         seeds->first <= seeds->last;
}

template <typename Visit>
void ForEachJob(const SeedRange& seeds, Visit visit) {
  for (std::uint64_t seed = seeds.first;; ++seed) {
    visit(JobId{seed, true});
    visit(JobId{seed, false});
    if (seed == seeds.last) break;
  }
}

// ParseConfig, with its complaint on standard error.
bool ReadGivenConfig(const std::vector<std::string>& options, LeagueConfig* config) {
  std::string error;
  if (ParseConfig(options, config, &error)) return true;
  // Said in the words of scripts/league, whose options these are.
  std::fprintf(stderr, "league: %s\n", error.c_str());
  return false;
}

int Init(const ResultsFolder& folder, const std::vector<std::string>& options) {
  LeagueConfig given;
  std::string error;
  if (!ReadGivenConfig(options, &given)) return 2;
  LeagueConfig stored;
  if (access(folder.ConfigPath().c_str(), F_OK) != 0) {
    if (!folder.Create(&error) ||
        !ResultsFolder::WriteFile(folder.ConfigPath(), ConfigJson(given) + "\n", &error)) {
      return Fail(error);
    }
    return 0;
  }
  if (!folder.LoadConfig(&stored, &error)) return Fail(error);
  const std::vector<std::string> differences = ConfigDifferences(stored, given);
  if (!differences.empty()) {
    std::string text = folder.dir() + " holds the results of another configuration:";
    for (const std::string& line : differences) text += "\n  " + line;
    text += "\nname another folder with --out, or remove this one to start it afresh";
    return Fail(text);
  }
  return folder.Create(&error) ? 0 : Fail(error);
}

int Pending(const ResultsFolder& folder, const SeedRange& seeds) {
  LeagueConfig config;
  std::string error;
  if (!folder.LoadConfig(&config, &error)) return Fail(error);
  ForEachJob(seeds, [&](const JobId& job) {
    MatchRecord record;
    std::string why;
    if (!folder.LoadResult(config, job, &record, &why))
      std::printf("%llu %s\n", static_cast<unsigned long long>(job.seed), SideWord(job.aLeft));
  });
  return 0;
}

int Jobs(const ResultsFolder& folder, const SeedRange& seeds, const std::string& limit,
         const std::string& logsDir) {
  LeagueConfig config;
  std::string error;
  if (!folder.LoadConfig(&config, &error)) return Fail(error);
  const std::string seconds = limit.empty() ? std::to_string(DefaultMatchLimit(config)) : limit;
  std::string lines;
  bool fit = true;
  ForEachJob(seeds, [&](const JobId& job) {
    MatchRecord record;
    std::string why;
    if (folder.LoadResult(config, job, &record, &why)) return;
    std::string line = std::to_string(job.seed) + "\t" + SideWord(job.aLeft) + "\t" + seconds;
    for (const std::string& word : MatchWords(config, job, logsDir)) {
      for (unsigned char c : word) fit = fit && c >= 0x20 && c != 0x7f;
      line += "\t" + word;
    }
    lines += line + "\n";
  });
  // The folder's configuration was checked when it was written; a hand-made
  // one could still break the lines.
  if (!fit) return Fail("a job's command holds tabs or control characters");
  std::fputs(lines.c_str(), stdout);
  return 0;
}

int Collect(const ResultsFolder& folder, const SeedRange& seeds, int total) {
  LeagueConfig config;
  std::string error;
  if (!folder.LoadConfig(&config, &error)) return Fail(error);
  Progress progress(stderr, total);
  int status = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    JobOutput output;
    if (!ParseJobLine(line, &output, &error)) {
      progress.Print(error.empty() ? line : "league: " + error + ": " + line);
      continue;
    }
    if (output.job.seed < seeds.first || output.job.seed > seeds.last) {
      progress.Print("league: a result of seed " + std::to_string(output.job.seed) +
                     ", which this league does not play");
      continue;
    }
    const std::string where =
        "seed " + std::to_string(output.job.seed) + ", A on the " + SideWord(output.job.aLeft);
    std::string fileText;
    std::string reason = output.payload;
    bool played = output.ok && MakeResultFile(output, config, &fileText, &reason);
    if (output.ok && !played) reason = "matchsim's result is no result of this league: " + reason;
    if (played) {
      played = ResultsFolder::WriteFile(folder.ResultPath(output.job), fileText, &error);
      if (played) {
        unlink(folder.FailurePath(output.job).c_str());
      } else {
        progress.Print("league: " + error);
        status = 1;
      }
    } else {
      progress.Print("league: " + where + " failed: " + reason);
      if (!ResultsFolder::WriteFile(folder.FailurePath(output.job), MakeFailureFile(output, reason),
                                    &error)) {
        progress.Print("league: " + error);
        status = 1;
      }
    }
    progress.Done(!played);
  }
  progress.Finish();
  return status;
}

int Summarize(const ResultsFolder& folder, const SeedRange& seeds) {
  LeagueConfig config;
  std::string error;
  if (!folder.LoadConfig(&config, &error)) return Fail(error);
  std::vector<MatchRecord> records;
  std::vector<Unplayed> failed;
  std::vector<Unplayed> invalid;
  int missing = 0;
  ForEachJob(seeds, [&](const JobId& job) {
    MatchRecord record;
    std::string why;
    std::string text;
    if (folder.LoadResult(config, job, &record, &why)) {
      records.push_back(record);
    } else if (!why.empty()) {
      invalid.push_back(Unplayed{job, why});
    } else if (ResultsFolder::ReadFile(folder.FailurePath(job), &text)) {
      failed.push_back(Unplayed{job, ReadFailureReason(text)});
    } else {
      ++missing;
    }
  });
  const league::Summary summary = Summarise(config, folder.dir(), seeds, records, failed, invalid, missing);
  const std::string text = SummaryText(summary);
  for (const auto& [name, content] : {std::pair<const char*, std::string>{"summary.txt", text},
                                      {"summary.json", SummaryJson(summary)},
                                      {"summary.svg", SummarySvg(summary)}}) {
    if (!ResultsFolder::WriteFile(folder.dir() + "/" + name, content, &error)) return Fail(error);
  }
  std::fputs(text.c_str(), stdout);
  std::printf("\nsummary: %s/summary.txt, summary.json, summary.svg (a picture)\n", folder.dir().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "check") {
    LeagueConfig config;
    return ReadGivenConfig(std::vector<std::string>(args.begin() + 1, args.end()), &config) ? 0 : 2;
  }
  if (args.size() < 2) return Usage("too few arguments");
  const std::string& command = args[0];
  const ResultsFolder folder(args[1]);
  if (command == "init") return Init(folder, std::vector<std::string>(args.begin() + 2, args.end()));
  SeedRange seeds;
  if (args.size() < 4 || !ReadSeeds(args[2], args[3], &seeds))
    return Usage("FIRST and LAST are seeds, FIRST <= LAST");
  if (command == "pending" && args.size() == 4) return Pending(folder, seeds);
  if (command == "summary" && args.size() == 4) return Summarize(folder, seeds);
  if (command == "jobs" && (args.size() == 5 || args.size() == 6)) {
    return Jobs(folder, seeds, args[4], args.size() == 6 ? args[5] : "");
  }
  int total = 0;
  if (command == "collect" && args.size() == 5) {
    if (!launch::ReadNumber(args[4], &total) || total < 0) return Usage("MATCHES is a count");
    return Collect(folder, seeds, total);
  }
  return Usage("unknown command " + command);
}
