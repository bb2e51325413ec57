#include "moraq/sexpreader.h"

#include <gtest/gtest.h>

#include <string>

namespace moraq {
namespace {

// The complete elements that ReadSexp leaves, as text.
std::string Complete(const std::string& text) {
  kelvane::ParameterStore store;
  const uint32_t complete = ReadSexp(text, &store);
  return store.GetList(0, complete).ToString();
}

TEST(SexpReaderTest, ReadSexpCountsTheElementsBeforeTheFirstListLeftOpen) {
  const std::pair<const char*, const char*> cases[] = {
      {"S(a 1)(b (c 2))", "S (a 1) (b (c 2))"},
      {"(a 1) ) x", "(a 1) x"},  // a stray ')' is skipped
      {"(a 1) (b (c", "(a 1)"},  // the open list and what follows it are not complete
      {"(a (b) (c", ""},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Complete(text), expected) << text;
}

// One list and how it ended, in one line: "closed at 9, depth 2: (a (b 1))".
std::string OneList(const std::string& text) {
  kelvane::ParameterStore store;
  const SexpList read = ReadSexpList(text, &store);
  return std::string(read.closed ? "closed" : "open") + " at " + std::to_string(read.end) + ", depth " +
         std::to_string(read.depth) + ": " + store.GetRoot().ToString();
}

TEST(SexpReaderTest, ReadSexpListStopsAfterTheFirstListAndMeasuresItsDepth) {
  const std::pair<const char*, const char*> cases[] = {
      {"(create)", "closed at 8, depth 1: (create)"},
      {"(a (b 1)) (c) junk", "closed at 9, depth 2: (a (b 1))"},
      {"( drive\t1 2 3 ) \n", "closed at 15, depth 1: (drive 1 2 3)"},
      // Lists left open read as empty, their elements as their followers.
      {"(a ((b)) (c", "open at 11, depth 3: () a ((b)) () c"},
      {"(x (((1))) ((((((((", "open at 19, depth 9: () x (((1))) () () () () () () () ()"},
      {"()", "closed at 2, depth 1: ()"},
      {"", "open at 0, depth 0: "},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(OneList(text), expected) << text;
}

// The text is scanned in blocks of 32 bytes: a list that closes at the end
// of a block, or just after it, ends there.
TEST(SexpReaderTest, ReadSexpListEndsAtEveryOffset) {
  for (size_t n = 1; n <= 70; ++n) {
    SCOPED_TRACE(n);
    const std::string atom(n, 'a');
    const std::string text = "(x " + atom + ")";
    EXPECT_EQ(OneList(text + "  (y)"), "closed at " + std::to_string(text.size()) + ", depth 1: " + text);
  }
}

TEST(SexpReaderTest, BlanksAreSpaceTabCarriageReturnAndLineFeed) {
  for (char c = 0; c >= 0 && c < 127; ++c) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    EXPECT_EQ(IsSexpBlank(c), blank) << static_cast<int>(c);
  }
}

}  // namespace
}  // namespace moraq
