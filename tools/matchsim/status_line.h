// A line of status at the bottom of a terminal: redrawn in place as it
// changes, taken away for a moment when another line is written, ended with
// a newline when the work is done. Where the output is no terminal (a file,
// a pipe) there is nothing to redraw: callers write whole lines instead, and
// `terminal()` tells them which case they are in.
#ifndef MATCHSIM_STATUS_LINE_H_
#define MATCHSIM_STATUS_LINE_H_

#include <cstdio>
#include <string_view>

namespace matchsim {

class StatusLine {
 public:
  /// `out` is not owned and must outlive this object.
  explicit StatusLine(std::FILE* out);

  /// True when `out` is a terminal.
  bool terminal() const { return mTerminal; }
  /// Draws `text` (one line, no newline) in place of the line shown, and
  /// flushes. Only on a terminal.
  void Redraw(std::string_view text);
  /// Writes `line` (ending in a newline) above the status line: the status
  /// line is taken away first and comes back with the next Redraw.
  void Print(std::string_view line);
  /// Takes the status line away, so that somebody else can write a line in
  /// its place.
  void Clear();
  /// Ends the status line shown, if any, with a newline, and flushes.
  void Finish();

 private:
  std::FILE* mOut;
  bool mTerminal;
  bool mLineOpen = false;
};

}  // namespace matchsim

#endif  // MATCHSIM_STATUS_LINE_H_
