// The commands an agent sends, read from their text form:
//
//   A(create)
//   A(init (unum 7) (teamname Vantrel))
//   A(beam -8 0  0)            beam to a place, team frame
//   A(say some text)
//   A(kick 30 100)             angle in degrees above the ground, power
//   A(drive 100 -20.5  0)      force vector, team frame
//
// Blanks between the parts may be any run of spaces, tabs and newlines.
#ifndef MATCHSIM_COMMAND_H_
#define MATCHSIM_COMMAND_H_

#include <string>
#include <string_view>

#include "tesk/vector.h"

namespace matchsim {

struct Command {
  enum class Kind { kCreate, kInit, kBeam, kSay, kKick, kDrive };

  Kind kind = Kind::kCreate;
  tesk::Vector3f vec{0.0f, 0.0f, 0.0f};  // beam place or drive force, team frame
  float angle = 0.0f;                    // kick
  float power = 0.0f;                    // kick
  int unum = 0;                          // init
  std::string team;                      // init
};

/// Reads one command body. On failure returns false, leaves *command in an
/// unspecified state and puts a short reason into *error ("unknown command
/// fly", "expected 3 numbers"). Numbers must be finite.
bool ParseCommand(std::string_view body, Command* command, std::string* error);

}  // namespace matchsim

#endif  // MATCHSIM_COMMAND_H_
