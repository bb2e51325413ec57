#include "html.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "viewer_html.h"

namespace matchsim {
namespace {

const char kBlockStart[] = "<script type=\"application/x-ndjson\" id=\"match-data\">";

std::string ViewerPage() {
  return std::string(reinterpret_cast<const char*>(kViewerHtml), sizeof kViewerHtml);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text of a page's data block as a browser reads it: from the block's
// start tag to the first "</script" after it (in any case).
std::string DataBlock(const std::string& page) {
  const std::size_t start = page.find(kBlockStart);
  if (start == std::string::npos) return "(no data block)";
  const std::size_t from = start + sizeof kBlockStart - 1;
  std::size_t end = from;
  while (end < page.size() && strncasecmp(page.c_str() + end, "</script", 8) != 0) ++end;
  return page.substr(from, end - from);
}

// JSON's \u003c back to '<'.
std::string Unescape(std::string text) {
  for (std::size_t at; (at = text.find("\\u003c")) != std::string::npos;) text.replace(at, 6, "<");
  return text;
}

// A short match of one player recorded both as a page and as a replay file.
class HtmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(mkdtemp(dir), nullptr);
    result.teams = teams;
  }
  void TearDown() override {
    unlink(PagePath().c_str());
    unlink(ReplayPath().c_str());
    rmdir(dir);
  }
  std::string PagePath() const { return std::string(dir) + "/match.html"; }
  std::string ReplayPath() const { return std::string(dir) + "/replay.jsonl"; }

  void Record() {
    World world;
    world.AddBody(Side::kLeft, 9, -3.0f, 1.5f);
    Referee referee(2);
    HtmlWriter page(PagePath());
    const MatchStart start{teams, {{1, 0}}};
    ReplayWriter file(ReplayPath(), start);
    ASSERT_TRUE(page.ok());
    ASSERT_TRUE(file.ok());
    page.recorder()->OnStart(start);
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

  char dir[40] = "/tmp/matchsim_html_test_XXXXXX";
  std::array<std::string, 2> teams{{"Vantrel", "Kordane"}};
  MatchResult result;
};

TEST_F(HtmlTest, TheViewerHasOneEmptyDataBlock) {
  const std::string viewer = ViewerPage();
  const std::size_t block = viewer.find(kBlockStart);
  ASSERT_NE(block, std::string::npos);
  EXPECT_EQ(viewer.find(kBlockStart, block + 1), std::string::npos);
  EXPECT_EQ(DataBlock(viewer), "");
}

TEST_F(HtmlTest, ThePageIsTheViewerWithTheReplayInItsDataBlock) {
  Record();
  const std::string replay = ReadFile(ReplayPath());
  EXPECT_NE(replay.find("\"teams\":[\"Vantrel\",\"Kordane\"],\"players\":[1,0]}\n"), std::string::npos)
      << replay;
  EXPECT_NE(replay.find("\"left\":[[9,-3,1.5]]"), std::string::npos) << replay;
  const std::string viewer = ViewerPage();
  const std::size_t at = viewer.find(kBlockStart) + sizeof kBlockStart - 1;
  EXPECT_EQ(ReadFile(PagePath()), viewer.substr(0, at) + replay + viewer.substr(at));
}

TEST_F(HtmlTest, TextFromTheAgentsCannotEndTheDataBlockOrStartMarkup) {
  // Team names reach the header and the result, and crash reasons may quote
  // what an agent sent.
  teams = {{"</script><script>alert(1)</script>", "<!--"}};
  result.teams = teams;
  result.crashes = {Crash{Side::kLeft, teams[0], 9, 1, "</SCRIPT <img src=x onerror=alert(2)>"}};
  Record();
  const std::string page = ReadFile(PagePath());
  const std::string data = DataBlock(page);
  EXPECT_EQ(data.find('<'), std::string::npos) << data;
  EXPECT_EQ(Unescape(data), ReadFile(ReplayPath()));
  // The block ends where the viewer ends it.
  EXPECT_EQ(page.size(), ViewerPage().size() + data.size());
}

TEST_F(HtmlTest, PathsThatCannotBeWrittenAreKnownBeforeTheMatch) {
  const HtmlWriter missing("/nonexistent/folder/match.html");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "cannot write /nonexistent/folder/match.html: No such file or directory");
  // The viewer's first part is written at once, and does not fit.
  const HtmlWriter full("/dev/full");
  EXPECT_FALSE(full.ok());
  EXPECT_EQ(full.error(), "cannot write /dev/full: No space left on device");
}

}  // namespace
}  // namespace matchsim
