/*
 * Draws how far a league has come. Progress counts the matches and starts the clock when it is
 * constructed; each Done counts one and draws again from those counts. ProgressLine and Clock only
 * make text from their arguments.
 */
#include "progress.h"

#include <algorithm>
#include <cmath>

namespace league {

std::string Clock(double seconds) {
  // Rounded before it is split, so that 59.6 seconds become 60 and read "1:00", never "0:60".
  const long total = std::lround(std::max(seconds, 0.0));
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

std::string ProgressLine(int done, int failed, int total, double elapsedSeconds) {
  constexpr int kWidth = 24;
  // Whole-number division rounds down: 5 of 20 fill 5 * 24 / 20 = 6 places. The cap keeps the
  // count of dashes from going negative if more matches are done than were announced.
  const int filled = total > 0 ? std::min(kWidth, done * kWidth / total) : kWidth;
  std::string line = "[" + std::string(filled, '#') + std::string(kWidth - filled, '-') + "] ";
  line += std::to_string(done) + "/" + std::to_string(total) + " matches";
  if (failed > 0) line += ", " + std::to_string(failed) + " failed";
  line += "  " + Clock(elapsedSeconds) + " gone, ";
  // Tested before done == 0, so a league of no matches reads "done". The next test keeps the
  // estimate from dividing by zero.
  if (done >= total) return line + "done";
  if (done == 0) return line + "time left not known yet";
  return line + "about " + Clock(elapsedSeconds / done * (total - done)) + " left";
}

Progress::Progress(std::FILE* out, int total)
    : mOut(out), mStatus(out), mTotal(total), mStart(std::chrono::steady_clock::now()) {
  Draw();
}

void Progress::Done(bool failed) {
  ++mDone;
  if (failed) ++mFailed;
  Draw();
}

void Progress::Draw() {
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
  const std::string line = ProgressLine(mDone, mFailed, mTotal, elapsed);
  if (mStatus.terminal()) {
    mStatus.Redraw(line);
    return;
  }
  // With 20 matches a line comes at 0, 2, 4 and so on up to 20. mLastTenth starts at -1, so the
  // first call prints too.
  const int tenth = mTotal > 0 ? mDone * 10 / mTotal : 10;
  if (tenth == mLastTenth) return;
  mLastTenth = tenth;
  std::fprintf(mOut, "%s\n", line.c_str());
  std::fflush(mOut);
}

void Progress::Print(const std::string& line) { mStatus.Print(line + "\n"); }

void Progress::Clear() { mStatus.Clear(); }

void Progress::Finish() { mStatus.Finish(); }

}  // namespace league
