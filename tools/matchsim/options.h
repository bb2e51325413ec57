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

/// The text --help prints.
std::string UsageText();

}  // namespace matchsim

#endif  // MATCHSIM_OPTIONS_H_
