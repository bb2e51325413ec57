/*
 * Reduces a league's matches to one Summary and writes that as plain text or as JSON. Summarise
 * sorts a copy of the records, tallies each match for the whole league and for A's side, and
 * gathers the goal differences in lists that MeanWithInterval turns into estimates; two
 * neighbouring records of one seed also give a pair's mean. SummaryText and SummaryJson only read
 * the finished Summary, so both outputs tell the same figures. The verdict in the text rests on
 * the seed pairs, not on the single matches.
 */
#include "summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "json.h"

namespace league {
namespace {

// The longest that the list of largest wins, and likewise that of largest losses, may get.
constexpr std::size_t kExtremes = 3;

// Adds one match to the totals and its goal difference to `differences`. record->difference is not
// touched here: the caller has to run MeanWithInterval over the list once the last match is in.
void Count(Record* record, const MatchRecord& match, std::vector<double>* differences) {
  ++record->matches;
  record->goalsFor += match.aGoals;
  record->goalsAgainst += match.bGoals;
  if (match.difference() > 0) ++record->wins;
  if (match.difference() == 0) ++record->draws;
  if (match.difference() < 0) ++record->losses;
  differences->push_back(match.difference());
}

// std::to_string writes the minus itself, so only the plus is added: 3 gives "+3", -2 gives "-2"
// and 0 gives "0".
std::string SignedWhole(int value) { return (value > 0 ? "+" : "") + std::to_string(value); }

std::string Side(const JobId& job) { return std::string("A on the ") + SideWord(job.aLeft); }

// Below two samples low and high merely repeat the mean; printing them would claim an interval of
// no width, so the count is given instead.
std::string Interval(const Estimate& e) {
  if (!e.hasInterval()) return "mean " + Signed(e.mean) + " (no interval from " + std::to_string(e.n) + ")";
  return "mean " + Signed(e.mean) + ", 95 % interval " + Signed(e.low) + " to " + Signed(e.high);
}

std::string RecordLine(const Record& r) {
  return "won " + std::to_string(r.wins) + ", drew " + std::to_string(r.draws) + ", lost " +
         std::to_string(r.losses) + "; goals " + std::to_string(r.goalsFor) + " : " +
         std::to_string(r.goalsAgainst);
}

// Judges by the pairs' interval alone. The check for an interval has to come first: a single pair
// at +2 has low = 2 and would otherwise read as proof that A is better. The other tests are
// strict, so an interval that just touches 0 counts as holding it.
std::string Verdict(const Summary& s) {
  const Estimate& e = s.pairs;
  if (!e.hasInterval()) return "too few seed pairs for an interval: play more seeds.";
  if (e.low > 0.0) return "A is better: the whole interval lies above 0.";
  if (e.high < 0.0) return "B is better: the whole interval lies below 0.";
  return "the interval holds 0: these matches show no difference between A and B.";
}

std::string SeedsText(const SeedRange& seeds) {
  if (seeds.first == seeds.last) return "seed " + std::to_string(seeds.first);
  return "seeds " + std::to_string(seeds.first) + " to " + std::to_string(seeds.last);
}

using Writer = matchsim::JsonWriter;
using matchsim::PutString;

void PutEstimate(Writer* w, const Estimate& e) {
  w->StartObject();
  w->Key("n");
  w->Int(e.n);
  w->Key("mean");
  w->Double(e.mean);
  w->Key("sd");
  w->Double(e.sd);
  w->Key("ci95");
  // Null marks a missing interval, which a reader could not tell from a real one of no width: two
  // samples of +1 have sd 0 and give [1, 1], a single +1 gives null.
  if (e.hasInterval()) {
    w->StartArray();
    w->Double(e.low);
    w->Double(e.high);
    w->EndArray();
  } else {
    w->Null();
  }
  w->Key("t");
  w->Double(e.t);
  w->Key("degrees_of_freedom");
  // Without samples n - 1 would be -1.
  w->Int(std::max(e.n - 1, 0));
  w->EndObject();
}

void PutRecord(Writer* w, const Record& r) {
  w->StartObject();
  w->Key("matches");
  w->Int(r.matches);
  w->Key("wins");
  w->Int(r.wins);
  w->Key("draws");
  w->Int(r.draws);
  w->Key("losses");
  w->Int(r.losses);
  w->Key("goals_for");
  w->Int(r.goalsFor);
  w->Key("goals_against");
  w->Int(r.goalsAgainst);
  w->Key("difference_per_match");
  PutEstimate(w, r.difference);
  w->EndObject();
}

void PutMatches(Writer* w, const std::vector<MatchRecord>& matches) {
  w->StartArray();
  for (const MatchRecord& m : matches) {
    w->StartObject();
    PutJobId(w, m.job);
    w->Key("a_goals");
    w->Int(m.aGoals);
    w->Key("b_goals");
    w->Int(m.bGoals);
    w->Key("command");
    PutString(w, m.command);
    w->EndObject();
  }
  w->EndArray();
}

void PutUnplayed(Writer* w, const std::vector<Unplayed>& list) {
  w->StartArray();
  for (const Unplayed& u : list) {
    w->StartObject();
    PutJobId(w, u.job);
    w->Key("reason");
    PutString(w, u.reason);
    w->EndObject();
  }
  w->EndArray();
}

}  // namespace

std::string Signed(double value) {
  if (std::fabs(value) < 0.005) return "0.00";
  char text[64];
  std::snprintf(text, sizeof text, "%+.2f", value);
  return text;
}

// `failed`, `invalid` and `missing` are carried over as they come and have no part in the means. A
// match that stands twice in `records` would be counted twice, so the caller must pass each once.
Summary Summarise(const LeagueConfig& config, const std::string& folder, const SeedRange& seeds,
                  const std::vector<MatchRecord>& records, const std::vector<Unplayed>& failed,
                  const std::vector<Unplayed>& invalid, int missing) {
  Summary s;
  s.config = config;
  s.folder = folder;
  s.seeds = seeds;
  s.failed = failed;
  s.invalid = invalid;
  s.missing = missing;

  std::vector<MatchRecord> sorted = records;
  // Comparing aLeft with > puts true before false: 7 right, 6 left, 7 left become 6 left, 7 left,
  // 7 right. The pairing in the loop below and the order among equal extremes both rely on this.
  std::sort(sorted.begin(), sorted.end(), [](const MatchRecord& x, const MatchRecord& y) {
    return x.job.seed != y.job.seed ? x.job.seed < y.job.seed : x.job.aLeft > y.job.aLeft;
  });
  std::vector<double> all, left, right, pairs;
  double seconds = 0.0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const MatchRecord& m = sorted[i];
    Count(&s.all, m, &all);
    // The same match once more under A's side, so the matches of aLeft and aRight add up to those
    // of `all`.
    Count(m.job.aLeft ? &s.aLeft : &s.aRight, m, m.job.aLeft ? &left : &right);
    ++s.histogram[m.difference()];
    if (m.crashed > 0) ++s.matchesWithCrashes;
    s.agentsCrashed += m.crashed;
    // The way a host was reached is part of the key: one used both locally and over ssh gets two
    // entries.
    ++s.hosts[m.host + (m.overSsh ? " over ssh" : " (local)")];
    seconds += m.seconds;
    // Sorted by seed, A on the left first: a pair is two neighbours.
    if (i + 1 < sorted.size() && sorted[i + 1].job.seed == m.job.seed && m.job.aLeft &&
        !sorted[i + 1].job.aLeft) {
      // Dividing by 2.0 keeps the halves: +3 on the left and -2 on the right give 0.5. A seed with
      // only one match played adds nothing here, though that match still counts in `all` and for
      // its side.
      pairs.push_back((m.difference() + sorted[i + 1].difference()) / 2.0);
    }
  }
  s.all.difference = MeanWithInterval(all);
  s.aLeft.difference = MeanWithInterval(left);
  s.aRight.difference = MeanWithInterval(right);
  s.pairs = MeanWithInterval(pairs);
  // Without records the division would be 0.0 / 0, which is not a number.
  s.matchSeconds = sorted.empty() ? 0.0 : seconds / sorted.size();

  // The most telling matches: stable sorts keep seed order among equals.
  std::vector<MatchRecord> byDifference = sorted;
  std::stable_sort(byDifference.begin(), byDifference.end(), [](const MatchRecord& x, const MatchRecord& y) {
    return x.difference() > y.difference();
  });
  // Only matches A won qualify, so the list may stay shorter than kExtremes or empty; draws never
  // fill it up.
  for (const MatchRecord& m : byDifference) {
    if (m.difference() > 0 && s.bestWins.size() < kExtremes) s.bestWins.push_back(m);
  }
  std::stable_sort(byDifference.begin(), byDifference.end(), [](const MatchRecord& x, const MatchRecord& y) {
    return x.difference() < y.difference();
  });
  for (const MatchRecord& m : byDifference) {
    if (m.difference() < 0 && s.worstLosses.size() < kExtremes) s.worstLosses.push_back(m);
  }
  return s;
}

std::string SummaryText(const Summary& s) {
  const LeagueConfig& c = s.config;
  std::string t = "League in " + s.folder + "\n";
  t += "  A: " + c.a + "\n";
  t += "  B: " + c.b + "\n";
  t += "  " + std::to_string(c.players) + " against " + std::to_string(c.players) + ", " +
       std::to_string(c.cycles) + " cycles, noise " + ShortNumber(c.noise) + ", timeout " +
       ShortNumber(c.timeout) + " s; " + SeedsText(s.seeds) +
       ", each played twice: A on the left, then on the right\n";
  t += c.userEnv ? "  the agents saw your HOME and STRIKEL_SCRIPT (--user-env)\n"
                 : "  the agents ran without HOME (so without ~/.vornhal) and without STRIKEL_SCRIPT\n";
  t += "\nPlayed " + std::to_string(s.all.matches) + " of " + std::to_string(s.expected()) + " matches (" +
       std::to_string(s.pairs.n) + " seed pairs complete)";
  t += "; agents crashed in " + std::to_string(s.matchesWithCrashes) + " matches (" +
       std::to_string(s.agentsCrashed) + " agents)\n";
  t += "A " + RecordLine(s.all) + "\n";
  t += "Goal difference per match, A - B: " + Interval(s.pairs) + "\n";
  if (s.pairs.hasInterval()) {
    t += "  over the " + std::to_string(s.pairs.n) +
         " seed pairs (each the mean of its two matches), Student's t with " + std::to_string(s.pairs.n - 1) +
         (s.pairs.n == 2 ? " degree" : " degrees") + " of freedom\n";
  }
  t += "  A on the left:  " + RecordLine(s.aLeft) + "; " + Interval(s.aLeft.difference) + " over " +
       std::to_string(s.aLeft.matches) + " matches\n";
  t += "  A on the right: " + RecordLine(s.aRight) + "; " + Interval(s.aRight.difference) + " over " +
       std::to_string(s.aRight.matches) + " matches\n";
  t += "Verdict: " + Verdict(s) + "\n";
  auto extremes = [&t](const char* title, const std::vector<MatchRecord>& list) {
    t += title;
    if (list.empty()) t += " none\n";
    if (!list.empty()) t += "\n";
    for (const MatchRecord& m : list) {
      t += "  " + SignedWhole(m.difference()) + " (" + std::to_string(m.aGoals) + " : " +
           std::to_string(m.bGoals) + "), seed " + std::to_string(m.job.seed) + ", " + Side(m.job) +
           ":\n    " + m.command + "\n";
    }
  };
  extremes("Largest wins of A (each command plays the match again, from the checkout):", s.bestWins);
  extremes("Largest losses of A:", s.worstLosses);
  // One count for three kinds: 2 failed, 1 invalid and 4 missing give 7. The first two are listed
  // match by match with their reasons; of the missing ones only the number is known here.
  if (!s.failed.empty() || !s.invalid.empty() || s.missing > 0) {
    t += "Without a result (the next run with the same arguments plays them): " +
         std::to_string(s.failed.size() + s.invalid.size() + s.missing) + "\n";
    for (const Unplayed& u : s.failed) {
      t += "  seed " + std::to_string(u.job.seed) + ", " + Side(u.job) + ": failed: " + u.reason + "\n";
    }
    for (const Unplayed& u : s.invalid) {
      t += "  seed " + std::to_string(u.job.seed) + ", " + Side(u.job) +
           ": its file is no result: " + u.reason + "\n";
    }
    if (s.missing > 0) t += "  " + std::to_string(s.missing) + " not played yet\n";
  }
  // No hosts means that no match was counted, and then a mean time would say nothing.
  if (!s.hosts.empty()) {
    t += "Played on:";
    for (const auto& [host, count] : s.hosts) t += " " + host + " " + std::to_string(count) + ";";
    char mean[64];
    std::snprintf(mean, sizeof mean, " %.1f s per match", s.matchSeconds);
    t += mean;
    t += "\n";
  }
  return t;
}

std::string SummaryJson(const Summary& s) {
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  w.StartObject();
  w.Key("config");
  {
    const std::string config = ConfigJson(s.config);
    // RapidJSON copies a raw value into the output without checking it, so ConfigJson must yield
    // exactly one complete JSON object or the whole summary becomes unreadable.
    w.RawValue(config.c_str(), config.size(), rapidjson::kObjectType);
  }
  w.Key("seeds");
  w.StartArray();
  // Both ends are included: [1, 20] stands for 20 seeds and 40 expected matches.
  w.Uint64(s.seeds.first);
  w.Uint64(s.seeds.last);
  w.EndArray();
  w.Key("expected_matches");
  w.Int(s.expected());
  w.Key("a");
  PutRecord(&w, s.all);
  w.Key("a_left");
  PutRecord(&w, s.aLeft);
  w.Key("a_right");
  PutRecord(&w, s.aRight);
  w.Key("difference");
  PutEstimate(&w, s.pairs);
  w.Key("difference_over");
  w.String("seed pairs: each the mean of the seed's two matches; Student's t");
  w.Key("histogram");
  w.StartArray();
  // Each entry is [difference, matches], in rising order of difference as the map keeps its keys.
  // Differences that never came up are left out, so a reader has to fill the gaps.
  for (const auto& [difference, count] : s.histogram) {
    w.StartArray();
    w.Int(difference);
    w.Int(count);
    w.EndArray();
  }
  w.EndArray();
  w.Key("matches_with_crashes");
  w.Int(s.matchesWithCrashes);
  w.Key("agents_crashed");
  w.Int(s.agentsCrashed);
  w.Key("largest_wins");
  PutMatches(&w, s.bestWins);
  w.Key("largest_losses");
  PutMatches(&w, s.worstLosses);
  w.Key("failed");
  PutUnplayed(&w, s.failed);
  w.Key("invalid");
  PutUnplayed(&w, s.invalid);
  w.Key("missing");
  w.Int(s.missing);
  w.Key("mean_match_seconds");
  w.Double(s.matchSeconds);
  w.EndObject();
  return matchsim::JsonText(buffer) + "\n";
}

}  // namespace league
