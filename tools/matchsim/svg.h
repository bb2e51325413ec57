// The picture of a match: the field from above with every player's track in
// its team's colour, the ball's track, where the goals went in, the final
// positions and the score.
#ifndef MATCHSIM_SVG_H_
#define MATCHSIM_SVG_H_

#include <string>
#include <vector>

#include "match.h"

namespace matchsim {

/// Collects the tracks while the match runs.
class TrackRecorder : public MatchObserver {
 public:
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

 private:
  static void Add(Track* track, Point point, bool newStretch);

  std::vector<PlayerTrack> mPlayers;  // by body index
  Track mBall;
  Point mLastBall{0.0f, 0.0f};
  int mBallJumps = -1;
  std::vector<Point> mGoalSpots;
};

/// The SVG document for a finished match.
std::string RenderSvg(const TrackRecorder& tracks, const MatchResult& result);

/// Writes RenderSvg to `path`; false if it could not be written.
bool WriteSvg(const std::string& path, const TrackRecorder& tracks, const MatchResult& result);

}  // namespace matchsim

#endif  // MATCHSIM_SVG_H_
