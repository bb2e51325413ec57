// One match of a league: its identity, the line that tells how it went, and
// the file that keeps its result.
//
// A match is known by its seed and the side A plays on; its file is
// matches/seed7-a-left.json in the results folder, or failed/seed7-a-left.json
// for a match that gave no result (matchsim could not play it, ran out of
// time, or wrote something that is no result of this league). Only the first
// counts: a failed match is played again by the next run.
//
// The runner of one match (tools/league/play-match) ends with one line,
// fields separated by tabs, the last running to the end of the line:
//
//   league-match SEED SIDE ok|failed HOST ssh|local SECONDS COMMAND PAYLOAD
//
// SIDE is A's side ("left" or "right"); COMMAND is the shell command that
// plays the same match again from the checkout; PAYLOAD is matchsim's JSON
// result for "ok" and the reason for "failed".
#ifndef LEAGUE_RESULT_H_
#define LEAGUE_RESULT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"

namespace league {

struct JobId {
  std::uint64_t seed = 0;
  bool aLeft = true;

  bool operator==(const JobId& other) const { return seed == other.seed && aLeft == other.aLeft; }
};

/// "seed7-a-left"; the name of the job's files without ".json".
std::string JobName(const JobId& job);
const char* SideWord(bool left);

/// Writes the job's members "seed" and "a_side" into the JSON object that
/// `w` (a RapidJSON writer) is writing: how every file and summary names a
/// match.
template <typename Writer>
void PutJobId(Writer* w, const JobId& job) {
  w->Key("seed");
  w->Uint64(job.seed);
  w->Key("a_side");
  w->String(SideWord(job.aLeft));
}

/// The program and arguments that play `job`'s match under `config`, for
/// the runner (play-match) to run as they are from the checkout's top
/// folder: matchsim with the configuration's options, the job's seed, A
/// and B on the job's sides as TeamA and TeamB, and --json; the agents
/// without HOME and STRIKEL_SCRIPT unless the configuration lets them see
/// them. With `logsDir` the agents' logs go to a folder of the job's name
/// there (JobName), else matchsim runs --quiet.
std::vector<std::string> MatchWords(const LeagueConfig& config, const JobId& job, const std::string& logsDir);

/// Seconds a match may run before the runner stops it, when the league is
/// given no limit: a minute and a tenth of a second a cycle.
int DefaultMatchLimit(const LeagueConfig& config);

/// The runner's line, split.
struct JobOutput {
  JobId job;
  bool ok = false;
  std::string host;
  bool overSsh = false;
  double seconds = 0.0;
  std::string command;
  std::string payload;
};

/// True and *output for a line of the form above; false for any other
/// line (not ours: passed on as it is), and false with *error set for a
/// line that starts like ours but is broken.
bool ParseJobLine(std::string_view line, JobOutput* output, std::string* error);

/// What the summary needs of a played match.
struct MatchRecord {
  JobId job;
  int aGoals = 0;
  int bGoals = 0;
  int crashed = 0;  // agents out of the match (crashes or time-outs)
  double seconds = 0.0;
  std::string host;
  bool overSsh = false;
  std::string command;

  int difference() const { return aGoals - bGoals; }
};

/// Reads matchsim's JSON result `json` as the result of `output.job` under
/// `config`: the teams on the job's sides, its seed, every cycle played,
/// not interrupted, every player listed. True with the file's text in
/// *fileText (the line's fields and the result, one JSON object); false
/// with the reason.
bool MakeResultFile(const JobOutput& output, const LeagueConfig& config, std::string* fileText,
                    std::string* error);

/// The text of a failure file: the line's fields and `reason`.
std::string MakeFailureFile(const JobOutput& output, const std::string& reason);

/// Reads a result file written by MakeResultFile for `job` under `config`,
/// checking it all over again; false with the reason for anything else (a
/// file cut short, edited, or of another job or configuration).
bool ReadResultFile(const std::string& text, const LeagueConfig& config, const JobId& job,
                    MatchRecord* record, std::string* error);

/// The reason in a failure file, or a word on why it has none.
std::string ReadFailureReason(const std::string& text);

}  // namespace league

#endif  // LEAGUE_RESULT_H_
