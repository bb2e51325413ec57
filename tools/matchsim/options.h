// The command line of matchsim.
#ifndef MATCHSIM_OPTIONS_H_
#define MATCHSIM_OPTIONS_H_

#include <string>

#include "match.h"

namespace matchsim {

struct Options {
  MatchConfig match;   // programs left empty unless given
  std::string logDir;  // empty: a fresh folder under runs/matchsim-logs/
  bool quiet = false;
  bool json = false;
  std::string replayPath;
  std::string svgPath;
  int svgFrom = 0;  // --svg-window FROM:TO, in cycles
  int svgTo = -1;   // -1: to the end of the match
  std::string htmlPath;
  bool help = false;
};

/// Reads argv[1..argc). False with a one-line reason in *error for an unknown
/// option, a missing or bad value.
bool ParseOptions(int argc, const char* const argv[], Options* options, std::string* error);

/// Reads the value `text` of one option of the match itself (the ones that
/// set MatchConfig: "--players", "--cycles", "--seed", "--noise",
/// "--timeout", "--start-timeout", "--left", "--right", "--left-agent",
/// "--right-agent", "--log-limit") into *match, as ParseOptions does; false
/// with ParseOptions' words for a bad value or another option. For programs
/// that take matchsim's match options as their own (the league).
bool ReadMatchOption(const std::string& option, const std::string& text, MatchConfig* match,
                     std::string* error);

/// The text --help prints.
std::string UsageText();

}  // namespace matchsim

#endif  // MATCHSIM_OPTIONS_H_
