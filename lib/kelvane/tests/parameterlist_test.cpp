/*
 * Checks how ParameterStore lays out nested lists of words and how ParameterList reads typed
 * values from them. A store is filled through OpenList, AddWord and CloseList, or from text with
 * AddAtom; GetRoot and GetNested then give lists whose iterators drive the readers. The readers
 * are held to one contract: success sets the value and moves the iterator past what was read,
 * failure returns false and leaves both as they were. For floats std::from_chars is the reference,
 * over chosen numbers and over pseudo-random text from a fixed seed.
 */
#include "kelvane/parameterlist.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelvane {
namespace {

// A store holding one flat list of the given words.
class Atoms {
 public:
  explicit Atoms(std::initializer_list<std::string_view> words) {
    for (std::string_view w : words) mStore.AddWord(w);
    // Taken after the last AddWord, so that the list covers all the words.
    mList = mStore.GetRoot();
  }
  const ParameterList& List() const { return mList; }

 private:
  // Declared before mList and therefore destroyed after it; keep this order, since the list is a
  // view of what the store holds.
  ParameterStore mStore;
  ParameterList mList;
};

TEST(ParameterStoreTest, NestedListsAreFlatInPreOrderWithSpans) {
  // (time 0) (pol 1 (a b) 2) x ()
  ParameterStore store;
  uint32_t l1 = store.OpenList();
  store.AddWord("time");
  store.AddWord("0");
  store.CloseList(l1);
  uint32_t l2 = store.OpenList();
  store.AddWord("pol");
  store.AddWord("1");
  uint32_t l3 = store.OpenList();
  store.AddWord("a");
  store.AddWord("b");
  store.CloseList(l3);
  store.AddWord("2");
  store.CloseList(l2);
  store.AddWord("x");
  uint32_t l4 = store.OpenList();
  store.CloseList(l4);

  const ParameterList root = store.GetRoot();
  EXPECT_EQ(root.ToString(), "(time 0) (pol 1 (a b) 2) x ()");
  // GetSize counts only the direct elements, here three lists and one atom. Size counts all
  // levels: 4 lists and 8 atoms make 12.
  EXPECT_EQ(root.GetSize(), 4u);
  EXPECT_EQ(store.Size(), 12u);
  EXPECT_EQ(store.GetNested(l2).ToString(), "pol 1 (a b) 2");
  EXPECT_EQ(store.GetNested(l3).ToString(), "a b");
  EXPECT_TRUE(store.GetNested(l4).IsEmpty());
  // Elements lie in pre-order, so the one right behind the first list's own entry is its first
  // word, "time".
  EXPECT_TRUE(store.GetNested(l1 + 1).IsEmpty());  // an atom has no contents

  auto it = root.begin();
  // One step passes over a whole list with its contents: from (time 0) straight to (pol 1 (a b)
  // 2), not to "time".
  ++it;
  EXPECT_EQ(root.GetNested(it).ToString(), "pol 1 (a b) 2");
  // Asking for the wrong kind is not an error: a list gives an empty atom, and an atom gives an
  // empty list.
  EXPECT_EQ(root.GetAtom(it), "");
  ++it;
  EXPECT_EQ(root.GetAtom(it), "x");
  EXPECT_TRUE(root.GetNested(it).IsEmpty());
}

TEST(ParameterStoreTest, ClearKeepsNothingVisible) {
  ParameterStore store;
  // The other way to fill a store: the text comes in as a whole, and AddAtom marks a part of it as
  // a word.
  store.AssignText("abc", 3);
  store.AddAtom(0, 3);
  EXPECT_EQ(store.GetRoot().ToString(), "abc");
  store.Clear();
  EXPECT_EQ(store.Size(), 0u);
  EXPECT_TRUE(store.GetRoot().IsEmpty());
  EXPECT_EQ(store.GetText(), "");
}

TEST(ParameterListTest, EveryAtomReadsAsAWord) {
  Atoms a({"Flag1_l", "3", "-0.5"});
  const ParameterList& list = a.List();
  auto it = list.begin();
  std::string word;
  std::string_view view;
  ASSERT_TRUE(list.AdvanceValue(it, word));
  EXPECT_EQ(word, "Flag1_l");
  ASSERT_TRUE(list.AdvanceValue(it, view));
  EXPECT_EQ(view, "3");
  ASSERT_TRUE(list.AdvanceValue(it, word));
  EXPECT_EQ(word, "-0.5");
  EXPECT_TRUE(it == list.end());
  // At the end of the list the reader must fail without clearing word, which still holds the last
  // value read.
  EXPECT_FALSE(list.AdvanceValue(it, word));
  EXPECT_EQ(word, "-0.5");
}

TEST(ParameterListTest, FloatReaderAcceptsOnlyWholeFiniteNumbers) {
  struct Case {
    const char* atom;
    bool ok;
    float value;
  };
  // 3.4e38 lies just below the largest float, about 3.4028e38, while 1e39 is beyond it. The nan
  // and inf spellings are refused although std::from_chars would parse them.
  const Case cases[] = {
      {"12", true, 12.0f},       {"-0.5", true, -0.5f}, {"1e-3", true, 1e-3f},   {"105.25", true, 105.25f},
      {"3.4e38", true, 3.4e38f}, {"0", true, 0.0f},     {".5", true, 0.5f},      {"nan", false, 0},
      {"NaN", false, 0},         {"inf", false, 0},     {"-infinity", false, 0}, {"1e39", false, 0},
      {"-1e39", false, 0},       {"1.5x", false, 0},    {"1,5", false, 0},       {"abc", false, 0},
      {"0x10", false, 0},        {"+", false, 0},       {"-", false, 0},         {"1e", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atom);
    Atoms a({c.atom});
    auto it = a.List().begin();
    // No case has the value 42, so an untouched variable can be told from a written one.
    float value = 42.0f;
    EXPECT_EQ(a.List().AdvanceValue(it, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
      EXPECT_TRUE(it == a.List().end());
    } else {
      EXPECT_EQ(value, 42.0f);
      EXPECT_TRUE(it == a.List().begin());
    }
  }
}

// Short decimals take a quick path; every number must still read as the
// very float that std::from_chars gives, correctly rounded.
TEST(ParameterListTest, FloatReaderGivesTheFloatOfFromChars) {
  // These sit where a quick path could go wrong. 16777217 is 2^24 + 1, the first whole number a
  // float cannot hold; it lies halfway between two floats and rounds to the even one, 16777216.
  std::vector<std::string> atoms = {"0",         "-0",        "0.0",        "-0.000",       "16777216",
                                    "16777217",  "1677721.6", "1677721.7",  "-16777215",    "0.1",
                                    "0.2",       "0.3",       "9.999999",   "0.0000000001", "1.00000000001",
                                    "3.4028235", "123456789", "0.33333334", "52.5",         "-105.123",
                                    "00012.500", "7.",        "-.5"};
  uint32_t state = 12345;
  // The fixed seed and the defined wraparound of unsigned arithmetic give the same atoms on every
  // run, so a failure can be repeated.
  auto next = [&state]() { return state = state * 1664525u + 1013904223u; };
  for (int i = 0; i < 20000; ++i) {
    const unsigned digits = 1 + next() % 9;
    std::string text = (next() & 1) ? "-" : "";
    // The values 0 and digits both yield a number without a point, because the loop skips d == 0
    // and never reaches d == digits. With 3 digits and point 1 the text looks like 4.07.
    const unsigned point = next() % (digits + 1);
    for (unsigned d = 0; d < digits; ++d) {
      if (d == point && d > 0) text += '.';
      text += static_cast<char>('0' + next() % 10);
    }
    atoms.push_back(text);
  }
  for (const std::string& text : atoms) {
    SCOPED_TRACE(text);
    float expected = 0.0f;
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), expected);
    // Makes sure the reference itself read the whole text, since a comparison with a partial
    // result would prove nothing.
    ASSERT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size());
    // Alone, and with text behind.
    for (const Atoms& a : {Atoms({text}), Atoms({text, "and some text behind"})}) {
      auto it = a.List().begin();
      float value = 42.0f;
      ASSERT_TRUE(a.List().AdvanceValue(it, value));
      uint32_t got = 0;
      uint32_t want = 0;
      // The bits are compared because == holds 0 and -0 to be equal.
      std::memcpy(&got, &value, sizeof got);
      std::memcpy(&want, &expected, sizeof want);
      EXPECT_EQ(got, want);
    }
  }
}

// Whatever the bytes of a short atom, the float reader must accept exactly
// what from_chars accepts as a whole finite float, and give the same float.
TEST(ParameterListTest, FloatReaderAgreesWithFromCharsOnAnyShortAtom) {
  // '/' and ':' are the ASCII neighbours of '0' and '9', and two bytes lie above 0x7f, so digit
  // tests are tried at their edges and with negative char values where char is signed.
  const char alphabet[] = "0123456789.-+eE x\x80\xb9/:";
  uint32_t state = 777;
  auto next = [&state]() { return state = state * 1664525u + 1013904223u; };
  for (int i = 0; i < 200000; ++i) {
    std::string text(1 + next() % 9, '0');
    // The low bits of such a generator repeat after short periods, so they are shifted away first.
    // The - 1 leaves out the terminating zero of the alphabet.
    for (char& c : text) c = alphabet[(next() >> 8) % (sizeof alphabet - 1)];
    float expected = 0.0f;
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), expected);
    // std::from_chars also succeeds on a mere prefix, such as the 1 of "1x", so the end pointer
    // has to be checked as well.
    const bool ok = r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(expected);
    Atoms a({text, "and some text behind"});
    auto it = a.List().begin();
    float value = 42.0f;
    ASSERT_EQ(a.List().AdvanceValue(it, value), ok) << text;
    if (ok) {
      uint32_t got = 0;
      uint32_t want = 0;
      std::memcpy(&got, &value, sizeof got);
      std::memcpy(&want, &expected, sizeof want);
      ASSERT_EQ(got, want) << text;
    }
  }
}

TEST(ParameterListTest, UnsignedReaderAcceptsOnlyDigitsInRange) {
  struct Case {
    const char* atom;
    bool ok;
    unsigned value;
  };
  // 4294967295 is 2^32 - 1, the largest 32-bit value; one more must be refused and not wrap to 0.
  // Signs and leading blanks are refused too, unlike with strtoul.
  const Case cases[] = {
      {"7", true, 7u},          {"0", true, 0u},
      {"007", true, 7u},        {"4294967295", true, 4294967295u},
      {"4294967296", false, 0}, {"99999999999999999999", false, 0},
      {"-1", false, 0},         {"+1", false, 0},
      {"1.5", false, 0},        {"1e3", false, 0},
      {"7x", false, 0},         {" 7", false, 0},
      {"left", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atom);
    Atoms a({c.atom});
    auto it = a.List().begin();
    unsigned value = 99u;
    EXPECT_EQ(a.List().AdvanceValue(it, value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 99u);
    EXPECT_TRUE(it == (c.ok ? a.List().end() : a.List().begin()));
  }
}

TEST(ParameterListTest, VectorReaderTakesThreeFloatsOrNothing) {
  Atoms good({"1", "2.5", "-3", "tail"});
  auto it = good.List().begin();
  tesk::Vector3f v(9, 9, 9);
  ASSERT_TRUE(good.List().AdvanceValue(it, v));
  EXPECT_EQ(v, tesk::Vector3f(1.0f, 2.5f, -3.0f));
  std::string rest;
  EXPECT_TRUE(good.List().AdvanceValue(it, rest));
  EXPECT_EQ(rest, "tail");

  // Too few atoms, a bad second and a bad third. In each case at least one float reads well before
  // the failure, so the reader may store the vector and move the position only once all three are
  // known.
  for (auto words : {std::initializer_list<std::string_view>{"1", "2"},
                     std::initializer_list<std::string_view>{"1", "x", "3"},
                     std::initializer_list<std::string_view>{"1", "2", "nan"}}) {
    Atoms bad(words);
    auto pos = bad.List().begin();
    tesk::Vector3f w(9, 9, 9);
    EXPECT_FALSE(bad.List().AdvanceValue(pos, w));
    EXPECT_EQ(w, tesk::Vector3f(9, 9, 9));
    EXPECT_TRUE(pos == bad.List().begin());
  }
}

TEST(ParameterListTest, ReadersRefuseANestedList) {
  ParameterStore store;
  uint32_t l = store.OpenList();
  store.AddWord("1");
  store.CloseList(l);
  const ParameterList list = store.GetRoot();
  auto it = list.begin();
  std::string word = "unchanged";
  float f = 1.0f;
  unsigned u = 1u;
  // The nested list holds a perfectly readable 1, but a reader looks only at the element itself
  // and does not descend.
  EXPECT_FALSE(list.AdvanceValue(it, word));
  EXPECT_FALSE(list.AdvanceValue(it, f));
  EXPECT_FALSE(list.AdvanceValue(it, u));
  EXPECT_EQ(word, "unchanged");
  EXPECT_TRUE(it == list.begin());
}

TEST(ParameterListTest, GetValueLeavesThePositionAlone) {
  Atoms a({"5", "6"});
  auto it = a.List().begin();
  unsigned u = 0;
  EXPECT_TRUE(a.List().GetValue(it, u));
  EXPECT_EQ(u, 5u);
  EXPECT_TRUE(it == a.List().begin());
}

TEST(ParameterListTest, EmptyListReadsNothing) {
  // A default-constructed list has no store behind it, yet iterating, counting and printing must
  // still work.
  const ParameterList list;
  auto it = list.begin();
  std::string word;
  EXPECT_FALSE(list.AdvanceValue(it, word));
  EXPECT_EQ(list.GetSize(), 0u);
  EXPECT_EQ(list.ToString(), "");
}

}  // namespace
}  // namespace kelvane
