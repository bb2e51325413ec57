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
  return ReadNumber(text.substr(0, colon), from) && ReadNumber(text.substr(colon + 1), to) && *from >= 0 &&
         *from <= *to;
}

}  // namespace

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

bool ParseOptions(int argc, const char* const argv[], Options* options, std::string* error) {
  MatchConfig& match = options->match;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = option + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string text;
    if (option == "--help" || option == "-h") {
      options->help = true;
    } else if (option == "--quiet") {
      options->quiet = true;
    } else if (option == "--json") {
      options->json = true;
    } else if (option == "--mypos") {
      match.myPos = true;
    } else if (option == "--players") {
      if (!value(&text)) return false;
      if (!ReadNumber(text, &match.playersPerTeam) || match.playersPerTeam < 1 || match.playersPerTeam > 11) {
        *error = "--players takes a number from 1 to 11, not \"" + text + "\"";
        return false;
      }
    } else if (option == "--cycles") {
      if (!value(&text)) return false;
      if (!ReadNumber(text, &match.cycles) || match.cycles < 1 || match.cycles > 10000000) {
        *error = "--cycles takes a number from 1 to 10000000, not \"" + text + "\"";
        return false;
      }
    } else if (option == "--seed") {
      if (!value(&text)) return false;
      if (!ReadNumber(text, &match.seed)) {
        *error = "--seed takes a whole number from 0 to 2^64-1, not \"" + text + "\"";
        return false;
      }
    } else if (option == "--noise") {
      if (!value(&text)) return false;
      if (!ReadNumber(text, &match.noiseDeg) || !(match.noiseDeg >= 0.0f && match.noiseDeg <= 45.0f)) {
        *error = "--noise takes degrees from 0 to 45, not \"" + text + "\"";
        return false;
      }
    } else if (option == "--timeout" || option == "--start-timeout") {
      if (!value(&text)) return false;
      double& seconds = option == "--timeout" ? match.timeoutSeconds : match.startTimeoutSeconds;
      if (!ReadNumber(text, &seconds) || !(seconds > 0.0 && seconds <= 3600.0)) {
        *error = option + " takes seconds above 0 and up to 3600, not \"" + text + "\"";
        return false;
      }
    } else if (option == "--left" || option == "--right") {
      if (!value(&text)) return false;
      if (!ValidTeamName(text)) {
        *error = option + " takes a name of 1 to 32 letters, digits, _ or -, not \"" + text + "\"";
        return false;
      }
      match.teamNames[option == "--left" ? 0 : 1] = text;
    } else if (option == "--left-agent" || option == "--right-agent") {
      if (!value(&text)) return false;
      std::string why;
      if (!launch::SplitCommandLine(text, &match.commands[option == "--left-agent" ? 0 : 1], &why)) {
        *error = option + " takes a command: a program and its arguments, quoted as in a shell, not \"" +
                 text + "\": " + why;
        return false;
      }
    } else if (option == "--logs") {
      if (!value(&options->logDir)) return false;
    } else if (option == "--log-limit") {
      if (!value(&text)) return false;
      std::uint64_t megabytes = 0;
      if (!ReadNumber(text, &megabytes) || megabytes < 1 || megabytes > 1000000) {
        *error = "--log-limit takes megabytes from 1 to 1000000, not \"" + text + "\"";
        return false;
      }
      match.logLimitBytes = megabytes * 1000000;
    } else if (option == "--replay") {
      if (!value(&options->replayPath)) return false;
    } else if (option == "--svg") {
      if (!value(&options->svgPath)) return false;
    } else if (option == "--svg-window") {
      if (!value(&text)) return false;
      if (!ReadWindow(text, &options->svgFrom, &options->svgTo)) {
        *error = "--svg-window takes FROM:TO, two cycles with FROM at most TO, not \"" + text + "\"";
        return false;
      }
    } else if (option == "--html") {
      if (!value(&options->htmlPath)) return false;
    } else {
      *error = "unknown option \"" + option + "\"";
      return false;
    }
  }
  if (match.teamNames[0] == match.teamNames[1]) {
    *error = "the two teams need different names";
    return false;
  }
  if (options->svgTo >= 0 && options->svgPath.empty()) {
    *error = "--svg-window needs --svg";
    return false;
  }
  if (options->svgFrom > match.cycles) {
    *error = "--svg-window starts after the match's last cycle, " + std::to_string(match.cycles);
    return false;
  }
  return true;
}

}  // namespace matchsim
