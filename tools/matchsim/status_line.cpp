/*
 * Keeps one rewritable line at the end of a stream; mLineOpen records that it stands there
 * unfinished, so Print and Clear erase it first and Finish ends it with a newline.
 */
#include "status_line.h"

#include <unistd.h>

namespace matchsim {

namespace {

// Carriage return, then erase to the end of the line.
constexpr char kEraseLine[] = "\r\033[K";

}  // namespace

StatusLine::StatusLine(std::FILE* out) : mOut(out), mTerminal(isatty(fileno(out)) == 1) {}

// Writes the escape codes whatever mOut is, so the caller has to check for a terminal first.
void StatusLine::Redraw(std::string_view text) {
  std::fputs(kEraseLine, mOut);
  std::fwrite(text.data(), 1, text.size(), mOut);
  std::fflush(mOut);
  mLineOpen = true;
}

void StatusLine::Print(std::string_view line) {
  Clear();
  std::fwrite(line.data(), 1, line.size(), mOut);
}

void StatusLine::Clear() {
  if (mLineOpen) std::fputs(kEraseLine, mOut);
  mLineOpen = false;
}

void StatusLine::Finish() {
  if (mLineOpen) std::fputs("\n", mOut);
  mLineOpen = false;
  std::fflush(mOut);
}

}  // namespace matchsim
