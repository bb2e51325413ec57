// What a league's results say: A's wins, draws and losses, the goals, the
// mean goal difference with its 95 % interval (over seed pairs, and per
// side over matches), the largest wins and losses with the command that
// plays each again; as text, as JSON and as a picture.
#ifndef LEAGUE_SUMMARY_H_
#define LEAGUE_SUMMARY_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config.h"
#include "result.h"
#include "stats.h"

namespace league {

/// The seeds a league plays, each twice: A on the left, then on the right.
struct SeedRange {
  std::uint64_t first = 1;
  std::uint64_t last = 20;
  std::uint64_t count() const { return last - first + 1; }
};

/// A match with no result, and why.
struct Unplayed {
  JobId job;
  std::string reason;
};

struct Record {
  int matches = 0;
  int wins = 0;
  int draws = 0;
  int losses = 0;
  int goalsFor = 0;  // A's
  int goalsAgainst = 0;
  Estimate difference;  // per match, A's goals less B's
};

struct Summary {
  LeagueConfig config;
  std::string folder;
  SeedRange seeds;
  Record all;  // its interval treats the matches as independent; `pairs` is the one to quote
  Record aLeft;
  Record aRight;
  /// Over the seeds with both matches played: each seed's mean of its two
  /// goal differences. The sides' advantage cancels within a pair.
  Estimate pairs;
  int matchesWithCrashes = 0;
  int agentsCrashed = 0;
  std::map<int, int> histogram;       // goal difference -> matches
  std::vector<MatchRecord> bestWins;  // largest first, up to three
  std::vector<MatchRecord> worstLosses;
  std::vector<Unplayed> failed;      // a failure file says why
  std::vector<Unplayed> invalid;     // a result file that is no result
  int missing = 0;                   // no file at all (not played yet, or interrupted)
  std::map<std::string, int> hosts;  // "name (local)" or "name over ssh" -> matches
  double matchSeconds = 0.0;         // mean wall time per match

  int expected() const { return static_cast<int>(2 * seeds.count()); }
};

/// Sums up `records` (every match of the league that has a result, in any
/// order) with the matches that have none.
Summary Summarise(const LeagueConfig& config, const std::string& folder, const SeedRange& seeds,
                  const std::vector<MatchRecord>& records, const std::vector<Unplayed>& failed,
                  const std::vector<Unplayed>& invalid, int missing);

std::string SummaryText(const Summary& summary);
std::string SummaryJson(const Summary& summary);
std::string SummarySvg(const Summary& summary);

/// "+0.38", "-1.25", "0.00": two decimals with a sign, no "-0.00".
std::string Signed(double value);

}  // namespace league

#endif  // LEAGUE_SUMMARY_H_
