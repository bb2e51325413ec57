/*
 * Turns a league's options into a checked LeagueConfig, writes it as JSON and reads it back, and
 * names what differs between two of them. ParseConfig takes the options as pairs, tests both
 * agents' commands and hands the match options to matchsim's reader. ConfigJson and ReadConfigJson
 * must agree on each key and its type. Both readers fill a local configuration and assign the
 * caller's only on success, so a refusal leaves it as it was. ConfigDifferences compares field by
 * field as text, with ShortNumber for the doubles.
 */
#include "config.h"

#include <rapidjson/document.h>

#include <cmath>
#include <map>

#include "json.h"
#include "launch/command_line.h"
#include "options.h"

namespace league {
namespace {

using launch::ReadNumber;

// Returns false so that a caller can set the reason and leave in one statement.
bool Refuse(const std::string& why, std::string* error) {
  *error = why;
  return false;
}

bool IsConfigOption(const std::string& option) {
  for (const char* name :
       {"--a", "--b", "--players", "--cycles", "--noise", "--timeout", "--matchsim", "--user-env"}) {
    if (option == name) return true;
  }
  return false;
}

bool CheckCommand(const char* option, const std::string& command, std::string* error) {
  // The bytes are taken as unsigned: where char is signed, a UTF-8 byte such as 0xc3 would be
  // negative and so count as below 0x20.
  for (unsigned char c : command) {
    if (c < 0x20 || c == 0x7f) {
      *error = std::string(option) + " takes a command on one line, without tabs or control characters";
      return false;
    }
  }
  // The words themselves are dropped. The split is only a trial, and the configuration keeps the
  // command as the one string it was given as.
  std::vector<std::string> words;
  std::string why;
  if (!launch::SplitCommandLine(command, &words, &why)) {
    *error = std::string(option) + " takes a command as matchsim's --left-agent does, not \"" + command +
             "\": " + why;
    return false;
  }
  return true;
}

}  // namespace

std::string ShortNumber(double value) {
  // The shortest form of a double that reads back the same takes at most 24 characters, so 32
  // leave room. to_chars writes no terminating zero, which is why the string is built from the two
  // pointers.
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : "?";
}

bool ParseConfig(const std::vector<std::string>& args, LeagueConfig* config, std::string* error) {
  std::map<std::string, std::string> given;
  // Options and values are told apart by position alone, so a value may itself begin with "--".
  // With an odd number of arguments the last option has no partner and is refused before it is
  // looked up.
  for (std::size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return Refuse(args[i] + " needs a value", error);
    if (!IsConfigOption(args[i])) return Refuse("unknown configuration option " + args[i], error);
    // An option given twice keeps its last value.
    given[args[i]] = args[i + 1];
  }
  if (given.count("--a") == 0)
    return Refuse("--a is missing: agent A's command (scripts/league --help)", error);
  if (given.count("--b") == 0) return Refuse("--b is missing: agent B's command", error);
  if (given.count("--matchsim") == 0 || given["--matchsim"].empty()) {
    return Refuse("--matchsim names no program", error);
  }
  LeagueConfig c;
  c.a = given["--a"];
  c.b = given["--b"];
  c.matchsim = given["--matchsim"];
  if (!CheckCommand("--a", c.a, error) || !CheckCommand("--b", c.b, error)) return false;
  // The match options are read by matchsim's own reader, so that the league
  // takes exactly what matchsim takes, with matchsim's words when it does
  // not. Noise and time-out are kept as the doubles they are written as.
  matchsim::MatchConfig match;
  // The league's own defaults go in first, so that copying players and cycles back below changes
  // nothing for an option that was not given: without --cycles, 3000 goes in and 3000 comes out.
  match.playersPerTeam = c.players;
  match.cycles = c.cycles;
  // The options are read in this fixed order, not in the order given, so with several bad values
  // the first in this list is the one reported.
  for (const char* option : {"--players", "--cycles", "--noise", "--timeout"}) {
    if (given.count(option) != 0 && !matchsim::ReadMatchOption(option, given[option], &match, error)) {
      return false;
    }
  }
  c.players = match.playersPerTeam;
  c.cycles = match.cycles;
  if (given.count("--noise") != 0) ReadNumber(given["--noise"], &c.noise);
  if (given.count("--timeout") != 0) ReadNumber(given["--timeout"], &c.timeout);
  if (given.count("--user-env") != 0) {
    const std::string& userEnv = given["--user-env"];
    if (userEnv != "yes" && userEnv != "no") return Refuse("--user-env takes yes or no", error);
    c.userEnv = userEnv == "yes";
  }
  *config = c;
  return true;
}

// The keys are those ReadConfigJson asks for. A key renamed here alone would make it refuse each
// configuration written afterwards.
std::string ConfigJson(const LeagueConfig& c) {
  rapidjson::StringBuffer buffer;
  matchsim::JsonWriter w(buffer);
  w.StartObject();
  w.Key("a");
  matchsim::PutString(&w, c.a);
  w.Key("b");
  matchsim::PutString(&w, c.b);
  w.Key("players");
  w.Int(c.players);
  w.Key("cycles");
  w.Int(c.cycles);
  w.Key("noise");
  w.Double(c.noise);
  w.Key("timeout");
  w.Double(c.timeout);
  w.Key("matchsim");
  matchsim::PutString(&w, c.matchsim);
  w.Key("user_env");
  w.Bool(c.userEnv);
  w.EndObject();
  return matchsim::JsonText(buffer);
}

bool ReadConfigJson(const std::string& text, LeagueConfig* config, std::string* error) {
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  // These three helpers look for the member before they index it, because rapidjson's operator[]
  // must not be used for a name that is absent. Each leaves *out alone when it returns false.
  auto text_of = [&](const char* key, std::string* out) {
    if (!doc.HasMember(key) || !doc[key].IsString()) return false;
    *out = std::string(doc[key].GetString(), doc[key].GetStringLength());
    return true;
  };
  auto int_of = [&](const char* key, int* out) {
    if (!doc.HasMember(key) || !doc[key].IsInt()) return false;
    *out = doc[key].GetInt();
    return true;
  };
  // IsNumber also takes a whole number, so a file with "timeout": 5 reads as 5.0.
  auto number_of = [&](const char* key, double* out) {
    if (!doc.HasMember(key) || !doc[key].IsNumber()) return false;
    *out = doc[key].GetDouble();
    return true;
  };
  LeagueConfig c;
  // The order matters: HasMember may only be called on an object, so the parse error and the type
  // are tested before the first helper runs. No field falls back to its default; one that is
  // missing or of the wrong type refuses the whole text.
  const bool ok = !doc.HasParseError() && doc.IsObject() && text_of("a", &c.a) && text_of("b", &c.b) &&
                  int_of("players", &c.players) && int_of("cycles", &c.cycles) &&
                  number_of("noise", &c.noise) && number_of("timeout", &c.timeout) &&
                  text_of("matchsim", &c.matchsim) && doc.HasMember("user_env") && doc["user_env"].IsBool();
  if (!ok) {
    *error = "not a league configuration";
    return false;
  }
  c.userEnv = doc["user_env"].GetBool();
  *config = c;
  return true;
}

std::vector<std::string> ConfigDifferences(const LeagueConfig& stored, const LeagueConfig& given) {
  std::vector<std::string> lines;
  auto differ = [&](const char* field, const std::string& was, const std::string& now) {
    if (was != now) lines.push_back(std::string(field) + ": " + was + " in the folder, " + now + " given");
  };
  differ("A", "'" + stored.a + "'", "'" + given.a + "'");
  differ("B", "'" + stored.b + "'", "'" + given.b + "'");
  differ("players", std::to_string(stored.players), std::to_string(given.players));
  differ("cycles", std::to_string(stored.cycles), std::to_string(given.cycles));
  // The shortest text that reads back is different for different doubles, so comparing texts is as
  // exact as comparing the numbers, and 0.2 against 0.20 gives no line.
  differ("noise", ShortNumber(stored.noise), ShortNumber(given.noise));
  differ("timeout", ShortNumber(stored.timeout), ShortNumber(given.timeout));
  differ("matchsim", stored.matchsim, given.matchsim);
  differ("user-env", stored.userEnv ? "yes" : "no", given.userEnv ? "yes" : "no");
  return lines;
}

}  // namespace league
