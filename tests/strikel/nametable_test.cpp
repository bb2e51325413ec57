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

}  // namespace
