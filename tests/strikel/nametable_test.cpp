#include "nametable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Enough names to make the table grow several times, looked up whole and
// split at every point, as the world model splits "Our" and an id.
TEST(NameTableTest, FindsEveryNameWholeOrInTwoPiecesAndNothingElse) {
  NameTable<int> table;
  for (int i = 0; i < 200; ++i) table["name" + std::to_string(i)] = i;
  table[""] = -1;
  ASSERT_EQ(table.size(), 201u);
  for (int i = 0; i < 200; ++i) {
    const std::string name = "name" + std::to_string(i);
    for (size_t cut = 0; cut <= name.size(); ++cut) {
      const int* found =
          table.Find(std::string_view(name).substr(0, cut), std::string_view(name).substr(cut));
      ASSERT_NE(found, nullptr) << name << " cut at " << cut;
      EXPECT_EQ(*found, i);
    }
  }
  ASSERT_NE(table.Find(""), nullptr);
  EXPECT_EQ(*table.Find(""), -1);
  for (const char* absent : {"name", "Name1", "name200", "name01", "name1 ", "nam"}) {
    EXPECT_EQ(table.Find(absent), nullptr) << absent;
  }
}

TEST(NameTableTest, SettingAgainReplacesAndClearForgets) {
  NameTable<int> table;
  EXPECT_EQ(table.Find("Ball"), nullptr);
  table["Ball"] = 1;
  table["Ball"] = 2;
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(*table.Find("Ball"), 2);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.Find("Ball"), nullptr);
  table["Ball"] = 3;
  EXPECT_EQ(*table.Find("Ball"), 3);
}

// "jG6mct" hashes to 0x80000000, which a NUL byte maps to itself: the word
// and the word with a NUL appended collide. Only the length tells them apart
// (a std::string holds a NUL after its last byte, so the bytes alone agree).
TEST(NameTableTest, NamesWhoseHashesCollideDifferInLength) {
  const std::string_view word("jG6mct");
  const std::string_view longer("jG6mct\0", 7);
  struct Case {
    std::string_view stored;
    std::string_view prefix;
    std::string_view suffix;
  };
  const Case cases[] = {
      {word, longer, ""},
      {word, word, std::string_view("\0", 1)},
      {longer, word, ""},
      {longer, "jG6m", "ct"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored.size() << " bytes stored, looked up as " << c.prefix.size()
                                    << " + " << c.suffix.size());
    NameTable<int> table;
    table[c.stored] = 1;
    EXPECT_EQ(table.Find(c.prefix, c.suffix), nullptr);
    table[std::string(c.prefix) + std::string(c.suffix)] = 2;
    EXPECT_EQ(table.size(), 2u);
    ASSERT_NE(table.Find(c.prefix, c.suffix), nullptr);
    EXPECT_EQ(*table.Find(c.prefix, c.suffix), 2);
    EXPECT_EQ(*table.Find(c.stored), 1);
  }
}

}  // namespace
