// The progress of a league on the terminal: matches done of all, the time
// gone and an estimate of the time left.
#ifndef LEAGUE_PROGRESS_H_
#define LEAGUE_PROGRESS_H_

#include <chrono>
#include <cstdio>
#include <string>

#include "status_line.h"

namespace league {

/// "[######------------------] 5/20 matches, 1 failed  0:42 gone, about 2:06 left".
/// The estimate is the mean time per match so far times the matches left;
/// before the first match it reads "time left not known yet".
std::string ProgressLine(int done, int failed, int total, double elapsedSeconds);

/// "0:07", "12:30", "1:02:03".
std::string Clock(double seconds);

/// Draws ProgressLine on `out`: redrawn in place on a terminal, elsewhere a
/// line at every tenth of the way (and at the end).
class Progress {
 public:
  Progress(std::FILE* out, int total);
  /// One more match done (`failed` if it gave no result).
  void Done(bool failed);
  /// Writes `line` (no newline) on a line of its own, above the redrawn
  /// progress line.
  void Print(const std::string& line);
  /// Takes the redrawn line away, so that another line can be written.
  void Clear();
  /// Ends the redrawn line.
  void Finish();

 private:
  void Draw();

  std::FILE* mOut;
  matchsim::StatusLine mStatus;
  int mTotal;
  int mDone = 0;
  int mFailed = 0;
  int mLastTenth = -1;
  std::chrono::steady_clock::time_point mStart;
};

}  // namespace league

#endif  // LEAGUE_PROGRESS_H_
