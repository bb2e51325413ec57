// What the simulator tells a person about a match: the progress line while
// it plays, the summary line at the end and the result as JSON.
#ifndef MATCHSIM_REPORT_H_
#define MATCHSIM_REPORT_H_

#include <cstdio>
#include <string>

#include "json.h"
#include "match.h"
#include "status_line.h"

namespace matchsim {

/// "Vantrel 1 : 0 Kordane after 3000 cycles (300 s); kicks 40 : 35; crashed 0",
/// with "interrupted: " in front if the match was stopped early, and the
/// goals after it if there were any: "; goals: Vantrel 9 at cycle 812, own
/// goal by Kordane 4 at cycle 2210".
std::string SummaryLine(const MatchResult& result);

/// Who scored a goal, for people: "Vantrel 9", "own goal by Kordane 4", or
/// "for Vantrel, untouched" when nobody had touched the ball.
std::string GoalScorerText(const Goal& goal, const std::array<std::string, 2>& teams);

/// One line of JSON: {"teams":[..],"score":[l,r],"cycles":n,"kicks":[l,r],
/// "goals":[{"cycle":c,"side":"left","scorer":{"side":"left","unum":9},
/// "own_goal":false}],"crashed":n,"crashes":[..],"seed":s,
/// "interrupted":false,"kicks_by_player":[{"side":"left","unum":1,
/// "kicks":0},..]}. A goal nobody touched has "scorer":null.
std::string ResultJson(const MatchResult& result);
/// The same object, written by `w` (as the value of a member, say).
void PutResult(JsonWriter* w, const MatchResult& result);

/// The teams' names as a JSON array: ["Vantrel","Kordane"].
void PutTeams(JsonWriter* w, const std::array<std::string, 2>& teams);

/// One event as a line of JSON (without newline), positions in world-frame
/// metres with millimetre precision:
///   {"event":"kick","cycle":C,"side":"left","unum":9,"pos":[x,y],"ball":[x,y,z],"power":100,"angle":30}
///   {"event":"goal","cycle":C,"side":"left","scorer":{"side":"right","unum":4},"own_goal":true,"score":[1,0]}
///   {"event":"mode","cycle":C,"mode":"KickIn_Left"}
///   {"event":"crash","cycle":C,"side":"left","team":"Vantrel","unum":3,"reason":"..."}
std::string EventJson(const MatchEvent& event);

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
  StatusLine mStatus;
  int mTotalCycles;
  int mEveryCycles;
  std::size_t mGoalsShown = 0;
};

}  // namespace matchsim

#endif  // MATCHSIM_REPORT_H_
