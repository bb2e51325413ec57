// Striker's turns allocate nothing once the agent has seen a few messages:
// every operator new of the program is counted while the agent handles a
// round of sensations (play-on with the ball far and in reach, set plays of
// both sides, before kick-off).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agent.h"
#include "alloc_counter.h"
#include "kelvane/kelvane.h"
#include "moraq/moraq.h"
#include "soccer.h"
#include "support/scene.h"  // percepts from world positions

namespace {

using strikel_test::BallSeen;
using strikel_test::PlayerSeen;
using strikel_test::VisionOfFlags;
using tesk::Vector3f;

TEST(StrikerAllocationTest, TurnsAllocateNothing) {
  // The agent as the program builds it, writing to /dev/null, its console
  // dropped and no stream listening to its debug lines, as in a match.
  kelvane::Kelvane root(".vornhal-test");
  moraq::Moraq moraqRoot(root);
  const int null = open("/dev/null", O_RDWR);
  ASSERT_GE(null, 0);
  AgentNodes nodes = BuildAgentScene(root.GetCore(), null, null, "Striker");
  ASSERT_TRUE(nodes.IsComplete());
  nodes.SetTeam("Vantrel", 9);
  StreamConsole console(nullptr);
  Agent agent(nodes, console);
  for (int i = 0; i < 6; ++i) nodes.behave->Think();

  std::vector<std::string> messages;
  const char* modes[] = {"PlayOn", "KickIn_Left", "KickIn_Right", "KickOff_Left", "BeforeKickOff"};
  for (const char* mode : modes) {
    for (int k = 0; k < 12; ++k) {
      const Vector3f me(-5 + 0.3f * static_cast<float>(k), 2, 0);
      // The ball in reach for half the turns, 6 m away for the others.
      const float a = 0.5f * static_cast<float>(k);
      const Vector3f ball = k % 2 == 0 ? me + Vector3f(0.45f * std::cos(a), 0.45f * std::sin(a), 0.111f)
                                       : Vector3f(1, 3, 0.111f);
      std::string objects = BallSeen(me, ball, TI_LEFT);
      for (int id = 1; id <= 11; ++id) {
        const float y = -30 + 6 * static_cast<float>(id);
        if (id != 9) objects += PlayerSeen(me, Vector3f(-20, y, 0), TI_LEFT, "Vantrel", id);
        objects += PlayerSeen(me, Vector3f(15, y + 1, 0), TI_LEFT, "Kordane", id);
      }
      messages.push_back(std::string("S(GameState (time 1) (team left) (unum 9) (playmode ") + mode + "))" +
                         VisionOfFlags(me, TI_LEFT, objects));
    }
  }
  auto round = [&] {
    long allocations = 0;
    for (const std::string& m : messages) {
      allocations += testing_alloc::CountAllocations([&] { agent.Handle(m.c_str()); });
    }
    return allocations;
  };
  EXPECT_GT(round(), 0);  // buffers grow to their size: the count sees them
  EXPECT_EQ(round(), 0);
  close(null);
}

}  // namespace
