// The picture of a match: the field from above with every player's track in
// its team's colour, the ball's track, where the goals went in, the final
// positions and the score. It shows the whole match or a window of cycles
// (a goal, say), then ending with the positions at the window's last cycle.
#ifndef MATCHSIM_SVG_H_
#define MATCHSIM_SVG_H_

#include <string>
#include <vector>

#include "match.h"

namespace matchsim {

/// Collects the tracks while the match runs.
class TrackRecorder : public MatchObserver {
 public:
  /// Records cycles `from` to `to`, or to the end when `to` is negative.
  explicit TrackRecorder(int from = 0, int to = -1) : mFrom(from), mTo(to) {}

  struct Point {
    float x;
    float y;
  };
  /// A track is a list of stretches; it breaks where the thing was put
  /// somewhere instead of moving there (a beam, a ball laid down).
  using Track = std::vector<std::vector<Point>>;

  struct PlayerTrack {
    Side side;
    int unum;
    Track track;
    Point last;
    int jumps;
  };

  void OnCycle(const MatchView& view) override;

  const std::vector<PlayerTrack>& players() const { return mPlayers; }
  const Track& ball() const { return mBall; }
  const Point& lastBall() const { return mLastBall; }
  /// Where the ball crossed the line, by goal.
  const std::vector<Point>& goalSpots() const { return mGoalSpots; }
  /// The window asked for, and the last cycle recorded (-1 before any).
  int from() const { return mFrom; }
  int to() const { return mTo; }
  int lastCycle() const { return mLastCycle; }
  bool windowed() const { return mFrom > 0 || mTo >= 0; }

 private:
  static void Add(Track* track, Point point, bool newStretch);

  int mFrom;
  int mTo;
  int mLastCycle = -1;
  std::size_t mGoalsSeen = 0;

  std::vector<PlayerTrack> mPlayers;  // by body index
  Track mBall;
  Point mLastBall{0.0f, 0.0f};
  int mBallJumps = -1;
  std::vector<Point> mGoalSpots;
};

/// `text` with & < > and " written as XML entities, for SVG text and
/// attribute values in double quotes. Control characters pass unchanged:
/// keep them out of what reaches a picture.
std::string XmlEscape(const std::string& text);

/// The SVG document for a finished match.
std::string RenderSvg(const TrackRecorder& tracks, const MatchResult& result);

/// Writes RenderSvg to `path` as an OutputFile (output_file.h); false with
/// the reason in *error if it could not be written.
bool WriteSvg(const std::string& path, const TrackRecorder& tracks, const MatchResult& result,
              std::string* error);

}  // namespace matchsim

#endif  // MATCHSIM_SVG_H_
