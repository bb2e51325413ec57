/*
 * Builds the command that plays a match, reads the line a runner sends back, and turns it into the
 * file kept for that match. A line goes through ParseJobLine into a JobOutput, then to
 * MakeResultFile or MakeFailureFile; ReadResultFile later gives the stored result back as a
 * MatchRecord. CheckResult stands on both ways, so a file is held to the same tests when it is
 * read as when it was made. The functions keep no state and touch no files.
 */
#include "result.h"

#include <rapidjson/document.h>

#include <vector>

#include "json.h"
#include "launch/command_line.h"

namespace league {
namespace {

// The tab belongs to the tag, so a line that merely begins with a longer word of the same start
// does not match.
constexpr std::string_view kLineTag = "league-match\t";

using Writer = matchsim::JsonWriter;
using matchsim::PutString;

// The fields every file of a job has.
void PutJobFields(Writer* w, const JobOutput& output) {
  // ReadResultFile asks for these fields by name and type, so a change here must be made there
  // too, and results already stored would no longer be read.
  PutJobId(w, output.job);
  w->Key("host");
  PutString(w, output.host);
  w->Key("over_ssh");
  w->Bool(output.overSsh);
  w->Key("seconds");
  w->Double(output.seconds);
  w->Key("command");
  PutString(w, output.command);
}

bool Fail(const std::string& why, std::string* error) {
  *error = why;
  return false;
}

// Checks matchsim's result object against the job; fills the goals and the
// crashes of *record.
bool CheckResult(const rapidjson::Value& r, const LeagueConfig& config, const JobId& job, MatchRecord* record,
                 std::string* error) {
  if (!r.IsObject()) return Fail("the result is not a JSON object", error);
  // The teams must stand in the order of the job's sides. With A on the right that is TeamB, then
  // TeamA, so a result played with the sides swapped is refused and not credited to the wrong
  // agent.
  const char* left = job.aLeft ? kTeamA : kTeamB;
  const char* right = job.aLeft ? kTeamB : kTeamA;
  // Each condition guards the next: the member exists, is an array and has two elements before one
  // is indexed. The tests below are built the same way.
  if (!r.HasMember("teams") || !r["teams"].IsArray() || r["teams"].Size() != 2 || !r["teams"][0].IsString() ||
      !r["teams"][1].IsString() || std::string(r["teams"][0].GetString()) != left ||
      std::string(r["teams"][1].GetString()) != right) {
    return Fail(std::string("the teams are not ") + left + " and " + right, error);
  }
  if (!r.HasMember("score") || !r["score"].IsArray() || r["score"].Size() != 2 || !r["score"][0].IsInt() ||
      !r["score"][1].IsInt() || r["score"][0].GetInt() < 0 || r["score"][1].GetInt() < 0) {
    return Fail("no score", error);
  }
  if (!r.HasMember("seed") || !r["seed"].IsUint64() || r["seed"].GetUint64() != job.seed) {
    return Fail("not the seed " + std::to_string(job.seed), error);
  }
  if (!r.HasMember("interrupted") || !r["interrupted"].IsBool() || r["interrupted"].GetBool()) {
    return Fail("the match was interrupted", error);
  }
  // The count must be exact: a match that stopped early, or one played under another --cycles, is
  // not comparable with the rest.
  if (!r.HasMember("cycles") || !r["cycles"].IsInt() || r["cycles"].GetInt() != config.cycles) {
    return Fail("not " + std::to_string(config.cycles) + " cycles played", error);
  }
  if (!r.HasMember("crashed") || !r["crashed"].IsInt() || r["crashed"].GetInt() < 0) {
    return Fail("no count of crashed agents", error);
  }
  // Only the length is used. It shows the size of the teams: 11 players a side need 22 entries.
  if (!r.HasMember("kicks_by_player") || !r["kicks_by_player"].IsArray() ||
      r["kicks_by_player"].Size() != static_cast<rapidjson::SizeType>(2 * config.players)) {
    return Fail("not " + std::to_string(config.players) + " players a side", error);
  }
  // The score is by side and the record by agent. With A on the right, a score of 1 and 3 gives
  // aGoals 3 and bGoals 1. The record is first touched here, after the last test.
  const int leftGoals = r["score"][0].GetInt();
  const int rightGoals = r["score"][1].GetInt();
  record->job = job;
  record->aGoals = job.aLeft ? leftGoals : rightGoals;
  record->bGoals = job.aLeft ? rightGoals : leftGoals;
  record->crashed = r["crashed"].GetInt();
  return true;
}

}  // namespace

const char* SideWord(bool left) { return left ? "left" : "right"; }

// This names the result file, the failure file and the folder of logs, so a change would make
// matches already played look unplayed. Seed 7 with A on the right gives "seed7-a-right".
std::string JobName(const JobId& job) {
  return "seed" + std::to_string(job.seed) + "-a-" + SideWord(job.aLeft);
}

std::vector<std::string> MatchWords(const LeagueConfig& config, const JobId& job,
                                    const std::string& logsDir) {
  // Unless asked, the agents run without HOME and STRIKEL_SCRIPT, so that
  // nobody's ~/.vornhal/strikel.rb and no script named in the environment
  // plays in the league; a command that sets STRIKEL_SCRIPT itself (env
  // STRIKEL_SCRIPT=... build/strikel) still does.
  std::vector<std::string> words;
  // env comes first because it runs the rest of the words as its command, with the two variables
  // removed.
  if (!config.userEnv) words = {"env", "-u", "HOME", "-u", "STRIKEL_SCRIPT"};
  // Each agent's command stays one word here, spaces and all; it is the value of a single option.
  const std::string& left = job.aLeft ? config.a : config.b;
  const std::string& right = job.aLeft ? config.b : config.a;
  words.insert(words.end(), {config.matchsim, "--players", std::to_string(config.players), "--cycles",
                             std::to_string(config.cycles), "--seed", std::to_string(job.seed), "--noise",
                             ShortNumber(config.noise), "--timeout", ShortNumber(config.timeout), "--left",
                             job.aLeft ? kTeamA : kTeamB, "--right", job.aLeft ? kTeamB : kTeamA,
                             "--left-agent", left, "--right-agent", right});
  if (logsDir.empty()) {
    words.push_back("--quiet");
  } else {
    // Each match logs under its own name, so matches with the same logsDir do not share a folder.
    words.insert(words.end(), {"--logs", logsDir + "/" + JobName(job)});
  }
  words.push_back("--json");
  return words;
}

// In seconds: a minute plus a tenth of a second for each cycle, so 3000 cycles give 60 + 300 =
// 360.
int DefaultMatchLimit(const LeagueConfig& config) { return 60 + config.cycles / 10; }

bool ParseJobLine(std::string_view line, JobOutput* output, std::string* error) {
  // The caller may pass the same string for line after line, so an old reason must go. False with
  // an empty reason means that the line has no tag and is some other output, which Collect shows
  // as it is.
  error->clear();
  if (line.substr(0, kLineTag.size()) != kLineTag) return false;
  line.remove_prefix(kLineTag.size());
  std::vector<std::string_view> fields;
  // Seven fields, each ended by a tab: seed, side, status, host, transport, seconds, command. What
  // follows the seventh tab is the payload, which may be empty or hold tabs of its own.
  while (fields.size() < 7) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return Fail("a result line with too few fields", error);
    fields.push_back(line.substr(0, tab));
    line.remove_prefix(tab + 1);
  }
  const std::string_view payload = line;
  JobOutput o;
  if (!launch::ReadNumber(fields[0], &o.job.seed)) return Fail("a result line with a bad seed", error);
  if (fields[1] != "left" && fields[1] != "right") return Fail("a result line with a bad side", error);
  o.job.aLeft = fields[1] == "left";
  if (fields[2] != "ok" && fields[2] != "failed") return Fail("a result line with a bad status", error);
  o.ok = fields[2] == "ok";
  o.host = std::string(fields[3]);
  if (fields[4] != "ssh" && fields[4] != "local") return Fail("a result line with a bad transport", error);
  o.overSsh = fields[4] == "ssh";
  if (!launch::ReadNumber(fields[5], &o.seconds)) return Fail("a result line with bad seconds", error);
  o.command = std::string(fields[6]);
  o.payload = std::string(payload);
  *output = o;
  return true;
}

bool MakeResultFile(const JobOutput& output, const LeagueConfig& config, std::string* fileText,
                    std::string* error) {
  rapidjson::Document result;
  result.Parse(output.payload.c_str(), output.payload.size());
  if (result.HasParseError()) return Fail("matchsim's result is not JSON", error);
  // Filled only because CheckResult needs it; what is stored is matchsim's whole result, not this
  // extract.
  MatchRecord record;
  if (!CheckResult(result, config, output.job, &record, error)) return false;
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  w.StartObject();
  PutJobFields(&w, output);
  w.Key("result");
  // Plays the parsed result back into the writer, which nests it as an object and not as a quoted
  // string.
  result.Accept(w);
  w.EndObject();
  *fileText = matchsim::JsonText(buffer) + "\n";
  return true;
}

// The reason is passed in apart from the output, because a match that reported "ok" can still fail
// the checks, and its payload is then not the reason.
std::string MakeFailureFile(const JobOutput& output, const std::string& reason) {
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  w.StartObject();
  PutJobFields(&w, output);
  w.Key("reason");
  PutString(&w, reason);
  w.EndObject();
  return matchsim::JsonText(buffer) + "\n";
}

bool ReadResultFile(const std::string& text, const LeagueConfig& config, const JobId& job,
                    MatchRecord* record, std::string* error) {
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  if (doc.HasParseError() || !doc.IsObject()) return Fail("not JSON", error);
  // The file has to name the match it is read for, so one copied or renamed to another match's
  // name is not counted there.
  if (!doc.HasMember("seed") || !doc["seed"].IsUint64() || doc["seed"].GetUint64() != job.seed ||
      !doc.HasMember("a_side") || !doc["a_side"].IsString() ||
      std::string(doc["a_side"].GetString()) != SideWord(job.aLeft)) {
    return Fail("the result of another match", error);
  }
  if (!doc.HasMember("host") || !doc["host"].IsString() || !doc.HasMember("over_ssh") ||
      !doc["over_ssh"].IsBool() || !doc.HasMember("seconds") || !doc["seconds"].IsNumber() ||
      !doc.HasMember("command") || !doc["command"].IsString() || !doc.HasMember("result")) {
    return Fail("not a league result", error);
  }
  MatchRecord r;
  // The configuration is the one the caller holds now, so a stored result with another number of
  // cycles or players is refused.
  if (!CheckResult(doc["result"], config, job, &r, error)) return false;
  r.host = doc["host"].GetString();
  r.overSsh = doc["over_ssh"].GetBool();
  r.seconds = doc["seconds"].GetDouble();
  r.command = doc["command"].GetString();
  *record = r;
  return true;
}

std::string ReadFailureReason(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  // A damaged failure file still counts as a failed match; only its reason is lost.
  if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("reason") || !doc["reason"].IsString()) {
    return "(no reason recorded)";
  }
  return doc["reason"].GetString();
}

}  // namespace league
