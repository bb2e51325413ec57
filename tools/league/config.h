// What a league plays: the two agents and the match options. A results
// folder belongs to one configuration, kept in its config.json; a run with
// another configuration is refused there rather than mixing results.
#ifndef LEAGUE_CONFIG_H_
#define LEAGUE_CONFIG_H_

#include <string>
#include <vector>

namespace league {

/// The teams' names in every match: A plays as TeamA whichever side it is on.
inline constexpr const char* kTeamA = "TeamA";
inline constexpr const char* kTeamB = "TeamB";

struct LeagueConfig {
  std::string a;  // agent A's command line, as matchsim's --left-agent takes it
  std::string b;  // agent B's
  int players = 11;
  int cycles = 3000;
  double noise = 0.2;    // degrees, matchsim's --noise
  double timeout = 5.0;  // seconds, matchsim's --timeout
  std::string matchsim;  // the program, as run from the checkout
  bool userEnv = false;  // the agents see the user's HOME and STRIKEL_SCRIPT
};

/// Reads the configuration from options: "--a", "--b" and "--matchsim",
/// required, and "--players", "--cycles", "--noise", "--timeout" and
/// "--user-env yes|no", which default to the values above. This is where a
/// league's options are read; scripts/league hands them on as the user gave
/// them. False with a one-line reason for a missing or bad value: numbers
/// out of matchsim's ranges (in matchsim's words), a command that does not
/// split into words as matchsim splits it, or one with control characters (a
/// tab or newline would break the lines that carry jobs and results).
bool ParseConfig(const std::vector<std::string>& args, LeagueConfig* config, std::string* error);

/// The configuration as one JSON object.
std::string ConfigJson(const LeagueConfig& config);

/// Reads ConfigJson's text; false with the reason if it is not one.
bool ReadConfigJson(const std::string& text, LeagueConfig* config, std::string* error);

/// What differs between two configurations, one line per field
/// ("cycles: 300 in the folder, 600 given"); empty when they are the same
/// (numbers compared as numbers).
std::vector<std::string> ConfigDifferences(const LeagueConfig& stored, const LeagueConfig& given);

/// A number as the summary shows it: the shortest text that reads back as
/// the same double ("0.2", "5", "1e-05").
std::string ShortNumber(double value);

}  // namespace league

#endif  // LEAGUE_CONFIG_H_
