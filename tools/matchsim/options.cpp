/*
 * Turns a command line into an Options struct. ParseOptions walks argv once: ReadSwitch takes the
 * options without a value, the two name tables sort the rest, and the next argument goes to
 * ReadOutputOption or ReadMatchOption, which checks it and stores it straight into the caller's
 * struct. Reading stops at the first refusal, with its reason in *error. Rules that span several
 * options wait for CheckTogether after the loop, since options may come in any order. A new option
 * with a value needs both an entry in a table and a branch in the matching reader.
 */
#include "options.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "launch/command_line.h"

namespace matchsim {
namespace {

using launch::ReadNumber;

// Team names travel inside the agents' S-expressions and name log files:
// one word of letters, digits, '_' and '-'.
bool ValidTeamName(const std::string& name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name) {
    // Plain ASCII ranges do not depend on the locale, and they turn away every byte of a non-ASCII
    // letter. A blank or a parenthesis would break the S-expression, and a slash would turn a log
    // file's name into a path.
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// "FROM:TO", two cycle numbers with FROM <= TO.
bool ReadWindow(const std::string& text, int* from, int* to) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  // The numbers are compared only once both have been read. TO needs no sign test of its own,
  // because 0 <= FROM <= TO covers it. "50:50" passes, "60:50" and "-1:5" do not.
  return ReadNumber(text.substr(0, colon), from) && ReadNumber(text.substr(colon + 1), to) && *from >= 0 &&
         *from <= *to;
}

// Returns false in every case, so a caller can set the reason and fail in one return statement.
bool Refuse(const std::string& why, std::string* error) {
  *error = why;
  return false;
}

// The options that take a value: those of the match (ReadMatchOption) and
// those of matchsim's outputs.
constexpr const char* kMatchOptions[] = {"--players",    "--cycles",        "--seed",     "--noise",
                                         "--timeout",    "--start-timeout", "--left",     "--right",
                                         "--left-agent", "--right-agent",   "--log-limit"};
// A name added here without its own branch in ReadOutputOption would be stored as the --html path,
// which is that function's last else.
constexpr const char* kOutputOptions[] = {"--logs", "--replay", "--svg", "--svg-window", "--html"};

// N is deduced from the table, so the tables can differ in length and grow without a count to
// maintain.
template <std::size_t N>
bool IsOneOf(const std::string& option, const char* const (&names)[N]) {
  for (const char* name : names) {
    if (option == name) return true;
  }
  return false;
}

// An option without a value; false if `option` is none.
bool ReadSwitch(const std::string& option, Options* options) {
  // Help does not end the parse: the options after it are still read and checked, so "--help
  // --cycles 0" is refused.
  if (option == "--help" || option == "-h") {
    options->help = true;
  } else if (option == "--quiet") {
    options->quiet = true;
  } else if (option == "--json") {
    options->json = true;
  } else if (option == "--mypos") {
    options->match.myPos = true;
  } else {
    return false;
  }
  return true;
}

// One of kOutputOptions and its value.
bool ReadOutputOption(const std::string& option, const std::string& text, Options* options,
                      std::string* error) {
  if (option == "--logs") {
    options->logDir = text;
  } else if (option == "--replay") {
    options->replayPath = text;
  } else if (option == "--svg") {
    options->svgPath = text;
  } else if (option == "--svg-window") {
    if (!ReadWindow(text, &options->svgFrom, &options->svgTo)) {
      return Refuse("--svg-window takes FROM:TO, two cycles with FROM at most TO, not \"" + text + "\"",
                    error);
    }
  } else {
    options->htmlPath = text;
  }
  return true;
}

// What the options ask together.
bool CheckTogether(const Options& options, std::string* error) {
  // Defaults count too: with those UsageText gives, "--left Kordane" alone is refused, because the
  // right team already has that name. Case matters, so "kordane" would pass.
  if (options.match.teamNames[0] == options.match.teamNames[1]) {
    return Refuse("the two teams need different names", error);
  }
  // svgTo starts at -1 and ReadWindow accepts no negative TO, so 0 or more means a window was
  // given. svgFrom could not tell, as its default of 0 is also a valid start.
  if (options.svgTo >= 0 && options.svgPath.empty()) return Refuse("--svg-window needs --svg", error);
  // Only the start is held against the match's length. With 3000 cycles, "2900:5000" passes and
  // "3001:3100" is refused.
  if (options.svgFrom > options.match.cycles) {
    return Refuse("--svg-window starts after the match's last cycle, " + std::to_string(options.match.cycles),
                  error);
  }
  return true;
}

}  // namespace

// The defaults and ranges are written out as text here, so a change to them in MatchConfig or in
// ReadMatchOption has to be repeated by hand.
std::string UsageText() {
  return "usage: matchsim [options]\n"
         "\n"
         "Plays a match between two teams of agent processes and reports the result.\n"
         "\n"
         "options:\n"
         "  --players N          players per team, 1 to 11 (default 11), numbered from 1\n"
         "  --left NAME          left team's name (default Vantrel)\n"
         "  --right NAME         right team's name (default Kordane)\n"
         "  --left-agent COMMAND the left team's agent: a program and its arguments, split\n"
         "                       into words as a shell does, but no shell runs it; each\n"
         "                       player gets --teamname NAME --unum K appended (default:\n"
         "                       strikel beside matchsim)\n"
         "  --right-agent COMMAND\n"
         "                       the right team's agent (default: strikel beside matchsim)\n"
         "  --cycles N           cycles to play, 0.1 s of match time each (default 3000)\n"
         "  --seed N             seed of the percept noise (default 1)\n"
         "  --noise SIGMA        percept noise: angle errors of SIGMA degrees and distance\n"
         "                       errors of the same relative size (default 0.2; 0: exact)\n"
         "  --mypos              tell every agent its own position in each Vision\n"
         "  --timeout SECONDS    time an agent has to answer a message (default 5)\n"
         "  --start-timeout SECONDS\n"
         "                       time an agent has from its start to its answer to the\n"
         "                       first message (default 30)\n"
         "  --logs DIR           folder for the agents' logs, one gzip file per agent\n"
         "                       (default: a fresh folder under runs/matchsim-logs/)\n"
         "  --log-limit MB       the most of an agent's output its log keeps, in megabytes\n"
         "                       (default 100); the rest is dropped, with a note\n"
         "  --quiet              no agent logs and no progress line\n"
         "  --json               end with a line of JSON holding the result\n"
         "  --replay FILE        write the match to FILE as JSON lines, one per cycle and\n"
         "                       one per kick, goal, change of play mode and crash\n"
         "  --svg FILE           draw the match (tracks, ball, score) into FILE\n"
         "  --svg-window FROM:TO draw only cycles FROM to TO (for example a goal)\n"
         "  --html FILE          write a page that plays the match in a browser\n"
         "  -h, --help           print this text\n";
}

// Most numbers are read straight into *match and tested there, so a refused value can stay behind:
// "--players 12" returns false with playersPerTeam at 12. Callers should use *match only after
// true.
bool ReadMatchOption(const std::string& option, const std::string& text, MatchConfig* match,
                     std::string* error) {
  if (option == "--players") {
    if (!ReadNumber(text, &match->playersPerTeam) || match->playersPerTeam < 1 ||
        match->playersPerTeam > 11) {
      return Refuse("--players takes a number from 1 to 11, not \"" + text + "\"", error);
    }
  } else if (option == "--cycles") {
    if (!ReadNumber(text, &match->cycles) || match->cycles < 1 || match->cycles > 10000000) {
      return Refuse("--cycles takes a number from 1 to 10000000, not \"" + text + "\"", error);
    }
  } else if (option == "--seed") {
    if (!ReadNumber(text, &match->seed)) {
      return Refuse("--seed takes a whole number from 0 to 2^64-1, not \"" + text + "\"", error);
    }
  } else if (option == "--noise") {
    // The range is written as a negated "inside" test so that NaN is refused too: its comparisons
    // are all false, and "below 0 or above 45" would let it through.
    if (!ReadNumber(text, &match->noiseDeg) || !(match->noiseDeg >= 0.0f && match->noiseDeg <= 45.0f)) {
      return Refuse("--noise takes degrees from 0 to 45, not \"" + text + "\"", error);
    }
  } else if (option == "--timeout" || option == "--start-timeout") {
    // The reference picks the field, so both timeouts share one check and one message. Zero is
    // refused here, unlike for --noise.
    double& seconds = option == "--timeout" ? match->timeoutSeconds : match->startTimeoutSeconds;
    if (!ReadNumber(text, &seconds) || !(seconds > 0.0 && seconds <= 3600.0)) {
      return Refuse(option + " takes seconds above 0 and up to 3600, not \"" + text + "\"", error);
    }
  } else if (option == "--left" || option == "--right") {
    if (!ValidTeamName(text)) {
      return Refuse(option + " takes a name of 1 to 32 letters, digits, _ or -, not \"" + text + "\"", error);
    }
    // Index 0 is the left team and 1 the right, the same order as in commands below.
    match->teamNames[option == "--left" ? 0 : 1] = text;
  } else if (option == "--left-agent" || option == "--right-agent") {
    std::string why;
    if (!launch::SplitCommandLine(text, &match->commands[option == "--left-agent" ? 0 : 1], &why)) {
      return Refuse(option + " takes a command: a program and its arguments, quoted as in a shell, not \"" +
                        text + "\": " + why,
                    error);
    }
  } else if (option == "--log-limit") {
    // Read into a local first, since the option counts megabytes and the field bytes. A megabyte
    // is 1,000,000 bytes here, so 100 becomes 100,000,000; the largest value allowed gives 10^12,
    // well within 64 bits.
    std::uint64_t megabytes = 0;
    if (!ReadNumber(text, &megabytes) || megabytes < 1 || megabytes > 1000000) {
      return Refuse("--log-limit takes megabytes from 1 to 1000000, not \"" + text + "\"", error);
    }
    match->logLimitBytes = megabytes * 1000000;
  } else {
    // ParseOptions filters names through kMatchOptions first, so this answers other callers, or a
    // table entry that has no branch above.
    return Refuse("unknown option \"" + option + "\"", error);
  }
  return true;
}

bool ParseOptions(int argc, const char* const argv[], Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Switches come first because they must not consume the argument after them.
    if (ReadSwitch(option, options)) continue;
    const bool output = IsOneOf(option, kOutputOptions);
    // The name is checked before the value, so a misspelt option at the end of the line is called
    // unknown rather than short of a value.
    if (!output && !IsOneOf(option, kMatchOptions)) return Refuse("unknown option \"" + option + "\"", error);
    if (i + 1 >= argc) return Refuse(option + " needs a value", error);
    // The next argument is taken whatever it looks like: "--replay --json" names a file "--json"
    // and does not set the switch. Stepping i here keeps the loop from reading the value as an
    // option. A repeated option overwrites the earlier value.
    const std::string text = argv[++i];
    const bool read = output ? ReadOutputOption(option, text, options, error)
                             : ReadMatchOption(option, text, &options->match, error);
    if (!read) return false;
  }
  return CheckTogether(*options, error);
}

}  // namespace matchsim
