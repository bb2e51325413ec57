// The match as JSON lines, for tools that want to redraw or study it.
// docs/replay.md describes every line field by field, and
// docs/replay.schema.json is the JSON Schema the tests hold replays to.
//
//   {"replay":"matchsim","field":[105,68],"goal":[7.32,2.44],"cycle_seconds":0.1,
//    "agent_radius":0.22,"ball_radius":0.111}
//   {"cycle":0,"time":0,"mode":"BeforeKickOff","score":[0,0],"ball":[0,0,0.111],
//    "left":[[9,-2,0],...],"right":[[9,2,0],...]}          one line per cycle
//   ...
//   {"event":"kick","cycle":C,...}                         events (EventJson in
//                                                          report.h), as they happen
//   {"result":{...}}                                       as printed by --json
//
// Positions are world-frame metres with millimetre precision; a player is
// [uniform number, x, y] and appears from the cycle its agent initialised it.
// Team names are in the result line. The header comes first; a reader finds
// a cycle's events by their "cycle", not by where they stand.
#ifndef MATCHSIM_REPLAY_H_
#define MATCHSIM_REPLAY_H_

#include <cstdio>
#include <functional>
#include <string>

#include "match.h"

namespace matchsim {

class ReplayWriter : public MatchObserver {
 public:
  /// Receives each line, newline included.
  using LineSink = std::function<void(const std::string& line)>;

  /// Writes to `path`; check ok() before the match.
  explicit ReplayWriter(const std::string& path);
  /// Hands each line to `sink` instead of writing a file.
  explicit ReplayWriter(LineSink sink);
  ~ReplayWriter() override;
  ReplayWriter(const ReplayWriter&) = delete;
  ReplayWriter& operator=(const ReplayWriter&) = delete;

  bool ok() const { return mFile != nullptr || mSink != nullptr; }
  void OnCycle(const MatchView& view) override;
  void OnEvent(const MatchEvent& event) override;
  /// Writes the result line and closes the file; false if anything could not
  /// be written.
  bool Finish(const MatchResult& result);

 private:
  void Put(const std::string& line);
  void PutHeader();

  std::FILE* mFile;
  LineSink mSink;
  bool mHeaderWritten = false;
};

}  // namespace matchsim

#endif  // MATCHSIM_REPLAY_H_
