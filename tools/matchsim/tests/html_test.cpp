#include "html.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "viewer_html.h"

namespace matchsim {
namespace {

const char kBlockStart[] = "<script type=\"application/x-ndjson\" id=\"match-data\">";

std::string Viewer() { return std::string(reinterpret_cast<const char*>(kViewerHtml), sizeof kViewerHtml); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text of the page's data block, as the browser reads it: from the
// block's start tag to the first "</script" after it.
std::string DataBlock(const std::string& page) {
  const std::size_t start = page.find(kBlockStart);
  if (start == std::string::npos) return "(no data block)";
  const std::size_t from = start + sizeof kBlockStart - 1;
  return page.substr(from, page.find("</script", from) - from);
}

// JSON's \u003c back to '<'.
std::string Unescape(std::string text) {
  for (std::size_t at; (at = text.find("\\u003c")) != std::string::npos;) text.replace(at, 6, "<");
  return text;
}

TEST(HtmlTest, TheViewerHasOneEmptyDataBlock) {
  const std::string viewer = Viewer();
  const std::size_t block = viewer.find(kBlockStart);
  ASSERT_NE(block, std::string::npos);
  EXPECT_EQ(viewer.find(kBlockStart, block + 1), std::string::npos);
  EXPECT_EQ(DataBlock(viewer), "");
}

TEST(HtmlTest, ThePageIsTheViewerWithTheReplayInItsDataBlock) {
  const std::string replay = "{\"replay\":\"matchsim\"}\n{\"cycle\":0,\"mode\":\"BeforeKickOff\"}\n";
  const std::string page = RenderHtml(replay);
  EXPECT_EQ(DataBlock(page), replay);
  EXPECT_EQ(page.size(), Viewer().size() + replay.size());
  const std::size_t at = Viewer().find(kBlockStart) + sizeof kBlockStart - 1;
  EXPECT_EQ(page.substr(0, at), Viewer().substr(0, at));
  EXPECT_EQ(page.substr(at + replay.size()), Viewer().substr(at));
}

TEST(HtmlTest, TextFromTheMatchCannotEndTheDataBlockOrStartMarkup) {
  // Agents name their teams and crash reasons quote them; none of it may
  // become markup in the page.
  const std::string replay =
      "{\"result\":{\"teams\":[\"</script><script>alert(1)</script>\",\"<!--\"],"
      "\"crashes\":[{\"reason\":\"</SCRIPT <img src=x onerror=alert(2)>\"}]}}\n";
  const std::string page = RenderHtml(replay);
  const std::string data = DataBlock(page);
  EXPECT_EQ(data.find('<'), std::string::npos) << data;
  EXPECT_EQ(Unescape(data), replay);
  // The block ends where the viewer ends it, and the viewer's script follows.
  EXPECT_EQ(page.substr(page.find(data) + data.size(), 10), "</script>\n");
}

TEST(HtmlTest, WriterHoldsWhatAReplayFileHolds) {
  char dir[] = "/tmp/matchsim_html_test_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string pagePath = std::string(dir) + "/match.html";
  const std::string replayPath = std::string(dir) + "/replay.jsonl";

  World world;
  world.AddBody(Side::kLeft, 9, -3.0f, 1.5f);
  Referee referee(2);
  const std::array<std::string, 2> teams{{"Vantrel", "Kordane"}};
  MatchResult result;
  result.teams = teams;
  result.crashes = {Crash{Side::kLeft, "Vantrel", 9, 1, "closed its link: </script>"}};
  {
    HtmlWriter page(pagePath);
    ReplayWriter file(replayPath);
    ASSERT_TRUE(page.ok());
    ASSERT_TRUE(file.ok());
    for (int cycle = 0; cycle <= 2; ++cycle) {
      const MatchView view{world, referee, teams};
      page.recorder()->OnCycle(view);
      file.OnCycle(view);
      world.Step(false);
      referee.Update(world);
    }
    ASSERT_TRUE(file.Finish(result));
    ASSERT_TRUE(page.Finish(result));
  }
  const std::string replay = ReadFile(replayPath);
  EXPECT_NE(replay.find("\"left\":[[9,-3,1.5]]"), std::string::npos) << replay;
  EXPECT_EQ(Unescape(DataBlock(ReadFile(pagePath))), replay);
  unlink(pagePath.c_str());
  unlink(replayPath.c_str());
  rmdir(dir);
}

TEST(HtmlTest, PathsThatCannotBeWrittenAreKnownBeforeTheMatchAndAtTheEnd) {
  EXPECT_FALSE(HtmlWriter("/nonexistent/folder/match.html").ok());
  // A page that does not fit on the disk is a failure, not a page.
  HtmlWriter full("/dev/full");
  ASSERT_TRUE(full.ok());
  EXPECT_FALSE(full.Finish(MatchResult()));
}

}  // namespace
}  // namespace matchsim
