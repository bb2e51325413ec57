// What the simulator tells a person about a match: the progress line while
// it plays, the summary line at the end and the result as JSON.
#ifndef MATCHSIM_REPORT_H_
#define MATCHSIM_REPORT_H_

#include <cstdio>
#include <string>

#include "match.h"

namespace matchsim {

/// "Vantrel 1 : 0 Kordane after 3000 cycles (300 s); kicks 40 : 35; crashed 0",
/// with "interrupted: " in front if the match was stopped early.
std::string SummaryLine(const MatchResult& result);

/// One line of JSON: {"teams":[..],"score":[l,r],"cycles":n,"kicks":[l,r],
/// "goals":[{"cycle":c,"side":"left"}],"crashed":n,"crashes":[..],
/// "seed":s,"interrupted":false}.
std::string ResultJson(const MatchResult& result);

/// `text` as a JSON string, quotes included.
std::string JsonString(const std::string& text);

/// Shows the cycle, play mode and score on `out` while the match runs. On a
/// terminal one line is redrawn in place; elsewhere a line is written every
/// `everyCycles` cycles. Goals get a line of their own.
class ProgressPrinter : public MatchObserver {
 public:
  ProgressPrinter(std::FILE* out, int totalCycles, int everyCycles);
  void OnCycle(const MatchView& view) override;
  /// Clears the redrawn line, so that another line can be written in its
  /// place; the next cycle draws it again.
  void ClearLine();
  /// Ends the redrawn line.
  void Finish();

 private:
  std::FILE* mOut;
  bool mTerminal;
  int mTotalCycles;
  int mEveryCycles;
  std::size_t mGoalsShown = 0;
  bool mLineOpen = false;
};

}  // namespace matchsim

#endif  // MATCHSIM_REPORT_H_
