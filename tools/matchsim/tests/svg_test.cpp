#include "svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace matchsim {
namespace {

// A world and its referee stepped as a match steps them, with recorders
// looking on after every cycle (and at cycle 0).
class SvgTest : public ::testing::Test {
 protected:
  void Play(std::vector<TrackRecorder*> recorders, int cycles, const std::function<void()>& eachCycle = {}) {
    const MatchView view{world, referee, teams};
    for (TrackRecorder* r : recorders) r->OnCycle(view);
    for (int i = 0; i < cycles; ++i) {
      if (eachCycle) eachCycle();
      world.Step(referee.BallFixed());
      referee.Update(world);
      for (TrackRecorder* r : recorders) r->OnCycle(view);
    }
  }

  World world;
  Referee referee{100};
  std::array<std::string, 2> teams{{"Vantrel", "Kordane"}};
};

struct Disc {
  double x;
  double y;
};

// The players' discs of a picture, in the order drawn.
std::vector<Disc> Discs(const std::string& svg) {
  std::vector<Disc> discs;
  for (std::size_t at = 0; (at = svg.find("<circle cx=\"", at)) != std::string::npos; ++at) {
    double x, y, r;
    if (std::sscanf(svg.c_str() + at, "<circle cx=\"%lf\" cy=\"%lf\" r=\"%lf\"", &x, &y, &r) == 3 &&
        r == 8.0) {
      discs.push_back(Disc{x, y});
    }
  }
  return discs;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST_F(SvgTest, WindowRecordsOnlyItsCyclesAndEndsWithItsLastPlaces) {
  const int body = world.AddBody(Side::kLeft, 7, -20.0f, 10.0f);
  world.SetDrive(body, tesk::Vector3f(100.0f, 0.0f, 0.0f));
  std::vector<float> xs;  // by cycle
  TrackRecorder window(30, 50);
  Play({&window}, 100, [&] { xs.push_back(world.body(body).pos.x()); });

  ASSERT_EQ(window.players().size(), 1u);
  const TrackRecorder::PlayerTrack& track = window.players()[0];
  ASSERT_EQ(track.track.size(), 1u);
  EXPECT_FLOAT_EQ(track.track[0].front().x, xs[30]);
  EXPECT_FLOAT_EQ(track.track[0].back().x, xs[50]);
  EXPECT_FLOAT_EQ(track.last.x, xs[50]);
  EXPECT_EQ(window.lastCycle(), 50);
}

TEST_F(SvgTest, GoalsAreRingedOnlyInsideTheWindow) {
  const int nine = world.AddBody(Side::kLeft, 9, 49.5f, 0.0f);
  bool kicked = false;
  TrackRecorder whole, before(0, 21), around(20, 39), after(40, -1);
  // At the kick-off, number 9 shoots from in front of the right goal.
  Play({&whole, &before, &around, &after}, 60, [&] {
    if (kicked || !referee.KickAllowed(world.body(nine))) return;
    world.PlaceBall(49.8f, 0.0f);
    world.Kick(nine, 0.0f, 100.0f);
    referee.OnKick();
    kicked = true;
  });
  ASSERT_EQ(referee.goals().size(), 1u);
  const int goal = referee.goals()[0].cycle;
  ASSERT_GT(goal, 21);
  ASSERT_LT(goal, 40);
  EXPECT_EQ(whole.goalSpots().size(), 1u);
  EXPECT_EQ(around.goalSpots().size(), 1u);
  EXPECT_EQ(before.goalSpots().size(), 0u);
  EXPECT_EQ(after.goalSpots().size(), 0u);
}

TEST_F(SvgTest, OverlappingPlayersAreDrawnApartWithLinesToTheirPlaces) {
  for (int unum : {1, 2, 3}) world.AddBody(Side::kLeft, unum, -5.0f, 5.0f);
  world.AddBody(Side::kRight, 4, -5.4f, 5.3f);  // half a disc away
  world.AddBody(Side::kRight, 5, 20.0f, 10.0f);
  TrackRecorder tracks;
  tracks.OnCycle(MatchView{world, referee, teams});
  MatchResult result;
  result.teams = teams;
  const std::string svg = RenderSvg(tracks, result);

  const std::vector<Disc> discs = Discs(svg);
  ASSERT_EQ(discs.size(), 5u);
  // Discs of radius 8 a pixel apart, give or take the 0.1 px of the written
  // coordinates.
  for (std::size_t i = 0; i < discs.size(); ++i) {
    for (std::size_t j = i + 1; j < discs.size(); ++j) {
      EXPECT_GE(std::hypot(discs[i].x - discs[j].x, discs[i].y - discs[j].y), 17.0 - 0.15)
          << i << " and " << j;
    }
  }
  // The lone player stays where it stands (10 px a metre from the centre
  // spot at 589, 476); the four others are led to theirs.
  EXPECT_DOUBLE_EQ(discs[4].x, 789.0);
  EXPECT_DOUBLE_EQ(discs[4].y, 376.0);
  EXPECT_EQ(Count(svg, "<line x1=\"539.0\" y1=\"426.0\""), 3u);
  EXPECT_EQ(Count(svg, "<line x1=\"535.0\" y1=\"423.0\""), 1u);
  // Each number sits on its disc.
  EXPECT_NE(svg.find("<text x=\"789.0\" y=\"379.5\""), std::string::npos);
}

TEST_F(SvgTest, PictureSaysWhichCyclesItShows) {
  world.AddBody(Side::kLeft, 1, -30.0f, 0.0f);
  TrackRecorder whole, window(30, 50);
  Play({&whole, &window}, 100);
  MatchResult result;
  result.teams = teams;
  result.cycles = 100;
  const std::string all = RenderSvg(whole, result);
  EXPECT_NE(all.find(">100 cycles (10.0 s)  \u00b7  kicks"), std::string::npos);
  EXPECT_NE(all.find("dots: places at the end"), std::string::npos);
  const std::string part = RenderSvg(window, result);
  EXPECT_NE(part.find(">cycles 30\u201350 of 100 cycles (10.0 s)  \u00b7  kicks"), std::string::npos);
  EXPECT_NE(part.find("dots: places at cycle 50"), std::string::npos);
}

}  // namespace
}  // namespace matchsim
