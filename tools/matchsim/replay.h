// The match as JSON lines, for tools that want to redraw or study it.
// docs/replay.md describes every line field by field, and
// docs/replay.schema.json is the JSON Schema the tests hold replays to.
//
//   {"replay":"matchsim","field":[105,68],"goal":[7.32,2.44],"cycle_seconds":0.1,
//    "agent_radius":0.22,"ball_radius":0.111,"teams":["Vantrel","Kordane"],"players":[11,11]}
//   {"cycle":0,"time":0,"mode":"BeforeKickOff","score":[0,0],"ball":[0,0,0.111],
//    "left":[[9,-2,0],...],"right":[[9,2,0],...]}          one line per cycle
//   ...
//   {"event":"kick","cycle":C,...}                         events (EventJson in
//                                                          report.h), as they happen
//   {"result":{...}}                                       as printed by --json
//
// Positions are world-frame metres with millimetre precision; a player is
// [uniform number, x, y] and appears from the cycle its agent initialised it.
// The header names the teams (left, right) and the number of agents each
// started with, so that a replay cut short before its result line still
// says who played; fields are only ever added to it, after the others. The
// result line repeats the names. The header comes first; a reader finds a
// cycle's events by their "cycle", not by where they stand.
#ifndef MATCHSIM_REPLAY_H_
#define MATCHSIM_REPLAY_H_

#include <array>
#include <functional>
#include <string>

#include "match.h"
#include "output_file.h"

namespace matchsim {

class ReplayWriter : public MatchObserver {
 public:
  /// Receives each line, newline included.
  using LineSink = std::function<void(const std::string& line)>;

  /// Writes to `path` as an OutputFile (output_file.h), the header at once
  /// (naming the teams of `start`), so that a file that cannot be written is
  /// known before the match; check ok(), and error() for the reason.
  ReplayWriter(const std::string& path, const MatchStart& start);
  /// Hands each line to `sink` instead of writing a file.
  explicit ReplayWriter(LineSink sink);
  ~ReplayWriter() override;
  ReplayWriter(const ReplayWriter&) = delete;
  ReplayWriter& operator=(const ReplayWriter&) = delete;

  bool ok() const { return mFile.open() || mSink != nullptr; }
  /// Why the file could not be written; empty while it could.
  const std::string& error() const { return mError; }
  /// Writes the header, with the teams' names and sizes, unless the
  /// constructor has.
  void OnStart(const MatchStart& start) override;
  void OnCycle(const MatchView& view) override;
  void OnEvent(const MatchEvent& event) override;
  /// Writes the result line and closes the file, which then takes its name;
  /// false if anything could not be written (see error()).
  bool Finish(const MatchResult& result);

 private:
  void Put(const std::string& line);
  void PutHeader();

  OutputFile mFile;
  LineSink mSink;
  std::string mError;
  bool mHeaderWritten = false;
  // The header's last fields, once OnStart has told them.
  bool mStarted = false;
  std::array<std::string, 2> mTeams;
  std::array<int, 2> mPlayers = {0, 0};
};

}  // namespace matchsim

#endif  // MATCHSIM_REPLAY_H_
