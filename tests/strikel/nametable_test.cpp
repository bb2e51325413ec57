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

// Names longer than the packed ones take the other hash and comparison.
TEST(NameTableTest, LongAndShortNamesSideBySide) {
  NameTable<int> table;
  const char* const names[] = {"Flag1_l", "Flag1_lr", "Flag1_lrx", "GoalHeight", "FieldHeigth", "a", ""};
  for (int i = 0; i < 7; ++i) table[names[i]] = i;
  for (int i = 0; i < 7; ++i) {
    const std::string_view name(names[i]);
    for (size_t cut = 0; cut <= name.size(); ++cut) {
      const int* found = table.Find(name.substr(0, cut), name.substr(cut));
      ASSERT_NE(found, nullptr) << name << " cut at " << cut;
      EXPECT_EQ(*found, i);
    }
  }
  for (const char* absent : {"Flag1_", "Flag1_lrxy", "GoalHeigth", "b"}) {
    EXPECT_EQ(table.Find(absent), nullptr) << absent;
  }
  EXPECT_EQ(table.Find(std::string_view("a\0", 2)), nullptr);
  EXPECT_EQ(table.Find(std::string_view("Flag1_l\0", 8)), nullptr);
  EXPECT_EQ(table.Find(std::string_view("Flag1_lr\0", 9)), nullptr);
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

// A word and the word with a NUL appended have the same bytes up to the
// shorter length (a std::string holds a NUL after its last byte), and they
// pack to the same word; only the length tells them apart. "jG6mct" is also
// a word whose FNV-1a hash a NUL byte maps to itself.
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
