// The results folder of a league:
//
//   DIR/config.json               the configuration (config.h)
//   DIR/matches/seed7-a-left.json one file per match played (result.h)
//   DIR/failed/seed7-a-left.json  one per match that gave no result
//   DIR/summary.txt, .json, .svg  what the summary made of them
//   DIR/.lock                     locked by scripts/league while it plays
//
// Every file is written whole or not at all: to a temporary name in the
// same folder, flushed, then renamed over the old one. A run that is
// stopped leaves at most a temporary file (".NAME.tmp-PID"), which nothing
// reads and the next write of that name replaces.
#ifndef LEAGUE_FOLDER_H_
#define LEAGUE_FOLDER_H_

#include <string>

#include "config.h"
#include "result.h"

namespace league {

class ResultsFolder {
 public:
  /// `dir` need not exist yet.
  explicit ResultsFolder(std::string dir) : mDir(std::move(dir)) {}

  const std::string& dir() const { return mDir; }
  std::string ConfigPath() const { return mDir + "/config.json"; }
  std::string ResultPath(const JobId& job) const { return mDir + "/matches/" + JobName(job) + ".json"; }
  std::string FailurePath(const JobId& job) const { return mDir + "/failed/" + JobName(job) + ".json"; }

  /// Makes the folder with its matches/ and failed/ if they are missing.
  bool Create(std::string* error) const;

  /// Writes `text` to `path` atomically (see above); false with the reason.
  static bool WriteFile(const std::string& path, const std::string& text, std::string* error);
  /// Reads the whole file; false if it cannot be read.
  static bool ReadFile(const std::string& path, std::string* text);

  /// The stored configuration; false with the reason when there is none or
  /// it cannot be read.
  bool LoadConfig(LeagueConfig* config, std::string* error) const;

  /// The match's result, checked; false when it has none (*why empty) or the
  /// file is not a valid result (*why says what is wrong with it).
  bool LoadResult(const LeagueConfig& config, const JobId& job, MatchRecord* record, std::string* why) const;

 private:
  std::string mDir;
};

}  // namespace league

#endif  // LEAGUE_FOLDER_H_
