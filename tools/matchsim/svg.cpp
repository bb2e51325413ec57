/*
 * Gathers the tracks of a running match and turns them, with the match's result, into one SVG
 * document. TrackRecorder is fed through OnCycle and keeps thinned tracks in metres, along with
 * the exact last places; RenderSvg then reads recorder and result and joins the text of the
 * drawing helpers. Px and Py turn metres on the field into pixels, while heading, time line and
 * legend are laid out in pixels from the start. What comes later in the text is painted over what
 * came earlier, so the order of the pieces is the order of the layers.
 */
#include "svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "constants.h"
#include "output_file.h"

namespace matchsim {
namespace {

// Players are sampled at cycles divisible by 5 and the ball at even ones: 6000 cycles leave about
// 1200 points a player and 3000 for the ball.
constexpr int kPlayerSampleCycles = 5;
constexpr int kBallSampleCycles = 2;

// Layout, in pixels: 10 px per metre, the field with its border strip in the
// middle, the score above it and a legend below.
constexpr double kScale = 10.0;
constexpr double kMargin = 24.0;
constexpr double kHeader = 96.0;
constexpr double kFooter = 100.0;
constexpr double kAreaWidth = (kFieldLength + 2.0 * kBorderSize) * kScale;
constexpr double kAreaHeight = (kFieldWidth + 2.0 * kBorderSize) * kScale;
constexpr double kWidth = kAreaWidth + 2.0 * kMargin;
constexpr double kHeight = kHeader + kAreaHeight + kFooter;
constexpr double kCentreX = kMargin + kAreaWidth / 2.0;
constexpr double kCentreY = kHeader + kAreaHeight / 2.0;

// Radius of a player's disc where it stands at the end.
constexpr double kDiscRadius = 8.0;

const char* const kTeamColour[2] = {"#4cc9f0", "#ff7b3a"};
const char* const kBallColour = "#ffd23f";

double Px(double x) { return kCentreX + x * kScale; }
double Py(double y) { return kCentreY - y * kScale; }  // world y points up the picture

// A tenth of a pixel is 1 cm at kScale. The decimal point is that of the C locale in force, and a
// decimal comma would spoil the coordinates.
std::string F(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

std::string XmlEscape(const std::string& text) {
  std::string out;
  // One pass over the input, so the & of an entity just written is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// A place in the picture, in pixels.
struct Mark {
  double x;
  double y;
};

// Places for discs at `at` that keep their centres at least `gap` apart, each
// as close to its own place as that allows: every pair too close is pushed
// apart along the line between them, each by half the shortfall, round after
// round until all are clear. Discs on the same spot part left and right.
std::vector<Mark> Spread(std::vector<Mark> at, double gap) {
  // Parting one pair can bring another too close, so a round that moved anything is followed by
  // another to check. A crowd not clear after 100 rounds is returned as it stands.
  for (int round = 0; round < 100; ++round) {
    bool clear = true;
    for (std::size_t i = 0; i < at.size(); ++i) {
      for (std::size_t j = i + 1; j < at.size(); ++j) {
        double dx = at[j].x - at[i].x;
        double dy = at[j].y - at[i].y;
        double d = std::hypot(dx, dy);
        if (d >= gap) continue;
        clear = false;
        // A distance near zero gives no usable direction and would blow up the division. With a
        // gap of 17 each disc moves 8.01 sideways, leaving the two 16.02 apart, and the next round
        // makes up the rest.
        if (d < 1e-3) {
          dx = 1.0;
          dy = 0.0;
          d = 1.0;
        }
        // With a gap of 17 and discs 10 apart, each moves 3.51 and they end 17.02 apart. The extra
        // 0.01 keeps rounding from leaving them a hair too close.
        const double push = (gap - d) / 2.0 + 0.01;
        at[i].x -= push * dx / d;
        at[i].y -= push * dy / d;
        at[j].x += push * dx / d;
        at[j].y += push * dy / d;
      }
    }
    if (clear) break;
  }
  return at;
}

// Takes opposite corners in metres, in either order: Markings passes x1 below x0 at the right end,
// and Py turns the y axis over. SVG does not allow a negative width or height.
std::string Rect(double x0, double y0, double x1, double y1, const std::string& attributes) {
  const double left = std::min(Px(x0), Px(x1));
  const double top = std::min(Py(y0), Py(y1));
  return "<rect x=\"" + F(left) + "\" y=\"" + F(top) + "\" width=\"" + F(std::fabs(Px(x1) - Px(x0))) +
         "\" height=\"" + F(std::fabs(Py(y1) - Py(y0))) + "\" " + attributes + "/>\n";
}

// The centre is in metres but the radius in pixels. A radius known in metres has to be multiplied
// by kScale first: the centre circle's 9.15 m become 91.5.
std::string Circle(double x, double y, double radiusPx, const std::string& attributes) {
  return "<circle cx=\"" + F(Px(x)) + "\" cy=\"" + F(Py(y)) + "\" r=\"" + F(radiusPx) + "\" " + attributes +
         "/>\n";
}

std::string Polyline(const std::vector<TrackRecorder::Point>& points, const std::string& attributes) {
  if (points.size() < 2) return "";
  std::string out = "<polyline points=\"";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out += ' ';
    out += F(Px(points[i].x)) + "," + F(Py(points[i].y));
  }
  return out + "\" " + attributes + "/>\n";
}

// The pitch with its markings, for one end mirrored by `s`.
std::string Markings() {
  const float hl = kFieldLength / 2.0f;
  const float hw = kFieldWidth / 2.0f;
  std::string out = "<g fill=\"none\" stroke=\"#f4f7f2\" stroke-opacity=\"0.85\" stroke-width=\"2\">\n";
  out += Rect(-hl, -hw, hl, hw, "");
  out += "<line x1=\"" + F(Px(0)) + "\" y1=\"" + F(Py(hw)) + "\" x2=\"" + F(Px(0)) + "\" y2=\"" + F(Py(-hw)) +
         "\"/>\n";
  out += Circle(0, 0, 9.15 * kScale, "");
  // s is the sign of the end's x: subtracting s times a length leads into the field, adding it
  // leads out behind the goal line.
  for (int s : {-1, 1}) {
    const double line = s * hl;
    out += Rect(line, -20.16, line - s * 16.5, 20.16, "");  // penalty area
    out += Rect(line, -9.16, line - s * 5.5, 9.16, "");     // goal area
    out += Rect(line, -kGoalWidth / 2.0, line + s * kGoalDepth, kGoalWidth / 2.0,
                "fill=\"#f4f7f2\" fill-opacity=\"0.18\"");  // goal
    // The arc of the penalty area: the part of the 9.15 m circle around the
    // penalty spot that lies outside the area.
    const double spot = line - s * 11.0;
    // The edge is 16.5 - 11 = 5.5 m from the spot, so the circle cuts it about 7.31 m above and
    // below the middle.
    const double edge = line - s * 16.5;
    const double dy = std::sqrt(9.15 * 9.15 - 5.5 * 5.5);
    // The path runs from the upper crossing to the lower one. At the right end the arc bulges
    // left, which is anticlockwise on the screen and sweep flag 0; the left end is its mirror
    // image.
    out += "<path d=\"M " + F(Px(edge)) + " " + F(Py(dy)) + " A " + F(9.15 * kScale) + " " +
           F(9.15 * kScale) + " 0 0 " + (s > 0 ? "0" : "1") + " " + F(Px(edge)) + " " + F(Py(-dy)) + "\"/>\n";
    out += Circle(spot, 0, 2.5, "fill=\"#f4f7f2\" stroke=\"none\"");
    for (int t : {-1, 1}) {
      // Corner arcs.
      const double cx = line;
      const double cy = t * hw;
      out += "<path d=\"M " + F(Px(cx - s * 1.0)) + " " + F(Py(cy)) + " A " + F(kScale) + " " + F(kScale) +
             " 0 0 " + ((s * t > 0) ? "1" : "0") + " " + F(Px(cx)) + " " + F(Py(cy - t * 1.0)) + "\"/>\n";
    }
  }
  out += Circle(0, 0, 2.5, "fill=\"#f4f7f2\" stroke=\"none\"");
  return out + "</g>\n";
}

std::string Pitch() {
  std::string out;
  // The border strip, then the grass in mown stripes.
  out += Rect(-kFieldLength / 2.0 - kBorderSize, -kFieldWidth / 2.0 - kBorderSize,
              kFieldLength / 2.0 + kBorderSize, kFieldWidth / 2.0 + kBorderSize, "fill=\"#24552c\" rx=\"6\"");
  const int stripes = 14;
  const double width = kFieldLength / stripes;
  for (int i = 0; i < stripes; ++i) {
    const double x0 = -kFieldLength / 2.0 + i * width;
    out += Rect(x0, -kFieldWidth / 2.0, x0 + width, kFieldWidth / 2.0,
                std::string("fill=\"") + (i % 2 == 0 ? "#2f7a3b" : "#2a6f35") + "\"");
  }
  return out + Markings();
}

// The picture's opening, its background, the score and a line on the match.
std::string Heading(const TrackRecorder& tracks, const MatchResult& result) {
  // The svg element opened here stays open; RenderSvg adds the closing tag after the last piece,
  // so Heading has to come first.
  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + F(kWidth) + "\" height=\"" + F(kHeight) +
         "\" viewBox=\"0 0 " + F(kWidth) + " " + F(kHeight) +
         "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#111a22\"/>\n";
  const std::string left = XmlEscape(result.teams[0]);
  const std::string right = XmlEscape(result.teams[1]);
  svg += "<text x=\"" + F(kWidth / 2) +
         "\" y=\"52\" text-anchor=\"middle\" font-size=\"38\" font-weight=\"bold\" "
         "fill=\"#f4f7f2\"><tspan fill=\"" +
         std::string(kTeamColour[0]) + "\">" + left + "</tspan>  " + std::to_string(result.score[0]) + " : " +
         std::to_string(result.score[1]) + "  <tspan fill=\"" + kTeamColour[1] + "\">" + right +
         "</tspan></text>\n";
  std::string details = std::to_string(result.cycles) + " cycles (" +
                        F(result.cycles * static_cast<double>(kCycleSeconds)) + " s)";
  if (tracks.windowed()) {
    details = "cycles " + std::to_string(tracks.from()) + "\u2013" + std::to_string(tracks.lastCycle()) +
              " of " + details;
  }
  details += "  \u00b7  kicks " + std::to_string(result.kicks[0]) + " : " + std::to_string(result.kicks[1]) +
             "  \u00b7  crashed " + std::to_string(result.crashes.size()) + "  \u00b7  seed " +
             std::to_string(result.seed);
  if (result.interrupted) details += "  \u00b7  interrupted";
  svg += "<text x=\"" + F(kWidth / 2) +
         "\" y=\"80\" text-anchor=\"middle\" font-size=\"15\" fill=\"#9fb0bf\">" + details + "</text>\n";
  return svg;
}

// The tracks, players first and the ball on top, and rings where the goals
// went in.
std::string Tracks(const TrackRecorder& tracks) {
  std::string svg;
  for (const auto& player : tracks.players()) {
    const std::string attributes = std::string("fill=\"none\" stroke=\"") +
                                   kTeamColour[SideIndex(player.side)] +
                                   "\" stroke-opacity=\"0.4\" stroke-width=\"1.4\" stroke-linejoin=\"round\" "
                                   "stroke-linecap=\"round\"";
    for (const auto& stretch : player.track) svg += Polyline(stretch, attributes);
  }
  for (const auto& stretch : tracks.ball()) {
    svg += Polyline(stretch, std::string("fill=\"none\" stroke=\"") + kBallColour +
                                 "\" stroke-opacity=\"0.9\" stroke-width=\"1.4\" stroke-linejoin=\"round\"");
  }

  // Where the goals went in.
  for (const auto& spot : tracks.goalSpots()) {
    svg += Circle(spot.x, spot.y, 11,
                  std::string("fill=\"none\" stroke=\"") + kBallColour + "\" stroke-width=\"3\"");
  }
  return svg;
}

// Final positions with the uniform numbers. Discs that would overlap are
// moved apart so that every number stays readable; a thin line leads from
// a moved disc to the player's true place.
std::string FinalPlaces(const TrackRecorder& tracks) {
  std::string svg;
  std::vector<Mark> places;
  // Spreading is done in pixels: a gap of 2 * 8 + 1 = 17 leaves one pixel between discs. Spread
  // keeps number and order, so index i is the same player in places, discs and tracks.players().
  for (const auto& player : tracks.players()) places.push_back(Mark{Px(player.last.x), Py(player.last.y)});
  const std::vector<Mark> discs = Spread(places, 2.0 * kDiscRadius + 1.0);
  // A loop of its own, so that the thin lines lie under all the discs.
  for (std::size_t i = 0; i < discs.size(); ++i) {
    if (std::hypot(discs[i].x - places[i].x, discs[i].y - places[i].y) < 1.0) continue;
    svg += "<line x1=\"" + F(places[i].x) + "\" y1=\"" + F(places[i].y) + "\" x2=\"" + F(discs[i].x) +
           "\" y2=\"" + F(discs[i].y) + "\" stroke=\"#f4f7f2\" stroke-opacity=\"0.8\" stroke-width=\"1\"/>\n";
    svg += "<circle cx=\"" + F(places[i].x) + "\" cy=\"" + F(places[i].y) + "\" r=\"2\" fill=\"#f4f7f2\"/>\n";
  }
  for (std::size_t i = 0; i < discs.size(); ++i) {
    const auto& player = tracks.players()[i];
    svg += "<circle cx=\"" + F(discs[i].x) + "\" cy=\"" + F(discs[i].y) + "\" r=\"" + F(kDiscRadius) +
           "\" fill=\"" + kTeamColour[SideIndex(player.side)] +
           "\" stroke=\"#111a22\" stroke-width=\"1.5\"/>\n";
    svg += "<text x=\"" + F(discs[i].x) + "\" y=\"" + F(discs[i].y + 3.5) +
           "\" text-anchor=\"middle\" font-size=\"10\" font-weight=\"bold\" fill=\"#111a22\">" +
           std::to_string(player.unum) + "</text>\n";
  }
  svg += Circle(tracks.lastBall().x, tracks.lastBall().y, 4.5,
                "fill=\"#ffffff\" stroke=\"#111a22\" stroke-width=\"1.5\"");
  return svg;
}

// The goals along the match's time, with the score after each.
std::string GoalLine(const TrackRecorder& tracks, const MatchResult& result) {
  std::string svg;
  const double lineY = kHeader + kAreaHeight + 40;
  const double x0 = kMargin + 70;
  const double x1 = kWidth - kMargin - 70;
  svg += "<text x=\"" + F(kMargin + 8) + "\" y=\"" + F(lineY + 5) +
         "\" font-size=\"14\" fill=\"#c9d4de\">goals</text>\n";
  svg += "<line x1=\"" + F(x0) + "\" y1=\"" + F(lineY) + "\" x2=\"" + F(x1) + "\" y2=\"" + F(lineY) +
         "\" stroke=\"#3b4b59\" stroke-width=\"4\" stroke-linecap=\"round\"/>\n";
  svg += "<text x=\"" + F(x1 + 12) + "\" y=\"" + F(lineY + 5) + "\" font-size=\"13\" fill=\"#6f8191\">" +
         F(result.cycles * static_cast<double>(kCycleSeconds)) + " s</text>\n";
  // Before any recorded cycle lastCycle() is -1 and there is no window to show; a match of zero
  // cycles would divide by zero.
  if (tracks.windowed() && tracks.lastCycle() >= 0 && result.cycles > 0) {
    // The window drawn above, on the match's time line.
    const double w0 = x0 + (x1 - x0) * std::min(1.0, static_cast<double>(tracks.from()) / result.cycles);
    const double w1 = x0 + (x1 - x0) * std::min(1.0, static_cast<double>(tracks.lastCycle()) / result.cycles);
    svg += "<rect x=\"" + F(w0 - 2) + "\" y=\"" + F(lineY - 7) + "\" width=\"" + F(w1 - w0 + 4) +
           "\" height=\"14\" rx=\"4\" fill=\"#f4f7f2\" fill-opacity=\"0.25\"/>\n";
  }
  int score[2] = {0, 0};
  double lastLabel = -1000.0;
  for (const Goal& goal : result.goals) {
    // Counted before the label is decided on, so a goal without a label still shows in the next
    // one. With goals at x 200, 220 and 240, the second is only 20 from the last label and gets
    // none; the third is 40 away and shows all three.
    ++score[SideIndex(goal.side)];
    const double x =
        x0 + (x1 - x0) * (result.cycles > 0 ? static_cast<double>(goal.cycle) / result.cycles : 0.0);
    svg += "<circle cx=\"" + F(x) + "\" cy=\"" + F(lineY) + "\" r=\"6\" fill=\"" +
           kTeamColour[SideIndex(goal.side)] + "\" stroke=\"#111a22\" stroke-width=\"1.5\"/>\n";
    if (x - lastLabel >= 34.0) {  // labels that would overlap are left out
      svg += "<text x=\"" + F(x) + "\" y=\"" + F(lineY - 12) +
             "\" text-anchor=\"middle\" font-size=\"12\" fill=\"#c9d4de\">" + std::to_string(score[0]) + ":" +
             std::to_string(score[1]) + "</text>\n";
      lastLabel = x;
    }
  }
  return svg;
}

// What the colours and marks mean.
std::string Legend(const TrackRecorder& tracks, const MatchResult& result) {
  std::string svg;
  const std::string left = XmlEscape(result.teams[0]);
  const std::string right = XmlEscape(result.teams[1]);
  const double y = kHeader + kAreaHeight + 84;
  double x = kMargin + 8;
  auto legend = [&](const char* colour, const std::string& label) {
    svg += "<line x1=\"" + F(x) + "\" y1=\"" + F(y - 5) + "\" x2=\"" + F(x + 28) + "\" y2=\"" + F(y - 5) +
           "\" stroke=\"" + colour + "\" stroke-width=\"3\" stroke-linecap=\"round\"/>\n";
    svg += "<text x=\"" + F(x + 38) + "\" y=\"" + F(y) + "\" font-size=\"14\" fill=\"#c9d4de\">" + label +
           "</text>\n";
    // The text's width is estimated at 8 px a byte: the label "ball" moves x on by 60 + 4 * 8 =
    // 92.
    x += 60 + 8.0 * label.size();
  };
  legend(kTeamColour[0], left + " (attacks \u2192)");
  legend(kTeamColour[1], right + " (attacks \u2190)");
  legend(kBallColour, "ball");
  const std::string when =
      tracks.windowed() ? "at cycle " + std::to_string(std::max(tracks.lastCycle(), 0)) : "at the end";
  svg += "<text x=\"" + F(kWidth - kMargin - 8) + "\" y=\"" + F(y) +
         "\" text-anchor=\"end\" font-size=\"13\" fill=\"#6f8191\">dots: places " + when +
         "  \u00b7  rings: goals  \u00b7  matchsim</text>\n";
  return svg;
}

}  // namespace

void TrackRecorder::Add(Track* track, Point point, bool newStretch) {
  if (newStretch || track->empty()) track->emplace_back();
  track->back().push_back(point);
}

void TrackRecorder::OnCycle(const MatchView& view) {
  const int cycle = view.referee.cycle();
  // Nothing is updated outside the window, so the first recorded cycle has to catch up with the
  // goals scored before it.
  if (cycle < mFrom || (mTo >= 0 && cycle > mTo)) return;
  mLastCycle = cycle;
  // The last cycle is sampled even off the beat, so that the track reaches the final dot: with
  // `to` at 103, a player's points end 95, 100, 103.
  const bool last = view.referee.mode() == PlayMode::kGameOver || cycle == mTo;
  const auto& bodies = view.world.bodies();
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const Body& body = bodies[i];
    const Point point{body.pos.x(), body.pos.y()};
    // A new body starts with its present jump count, so it does not pass for one that has just
    // jumped. Tracks and bodies share the index, so a body has to keep its place in the list.
    if (i == mPlayers.size()) mPlayers.push_back(PlayerTrack{body.side, body.unum, {}, point, body.jumps});
    PlayerTrack& player = mPlayers[i];
    const bool jumped = body.jumps != player.jumps;
    // A jump is sampled at once and opens a new stretch, so no line is drawn from the old place to
    // the new.
    if (jumped || cycle % kPlayerSampleCycles == 0 || last) Add(&player.track, point, jumped);
    player.last = point;
    player.jumps = body.jumps;
  }
  const Ball& ball = view.world.ball();
  const Point ballPoint{ball.pos.x(), ball.pos.y()};
  // mBallJumps starts at -1, so with a count of 0 or more the first recorded cycle passes for a
  // jump and is sampled whatever its number.
  const bool jumped = ball.jumps != mBallJumps;
  if (jumped || cycle % kBallSampleCycles == 0 || last) Add(&mBall, ballPoint, jumped);
  mBallJumps = ball.jumps;
  mLastBall = ballPoint;
  // A goal is on record from the cycle that took the ball over the line.
  for (; mGoalsSeen < view.referee.goals().size(); ++mGoalsSeen) {
    // A goal from before the window gets no ring but still counts as seen. With `from` at 500 and
    // no end, goals at 120 and 700 leave one spot.
    if (view.referee.goals()[mGoalsSeen].cycle < mFrom) continue;
    const float hl = kFieldLength / 2.0f;
    // The ball may lie beyond the line by now, so x is brought back onto it: on a pitch 105 m
    // long, 52.9 becomes 52.5.
    mGoalSpots.push_back(Point{std::min(std::max(ballPoint.x, -hl), hl), ballPoint.y});
  }
}

std::string RenderSvg(const TrackRecorder& tracks, const MatchResult& result) {
  return Heading(tracks, result) + Pitch() + Tracks(tracks) + FinalPlaces(tracks) + GoalLine(tracks, result) +
         Legend(tracks, result) + "</svg>\n";
}

bool WriteSvg(const std::string& path, const TrackRecorder& tracks, const MatchResult& result,
              std::string* error) {
  OutputFile file;
  if (!file.Open(path, error)) return false;
  // The result the caller gets is Commit's, so success is not reported before the file has been
  // committed.
  file.Write(RenderSvg(tracks, result));
  return file.Commit(error);
}

}  // namespace matchsim
