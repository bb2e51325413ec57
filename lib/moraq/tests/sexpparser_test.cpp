/*
 * Tests the parser from raw text to values. Parse results are first compared as canonical text,
 * with fixed cases and with the plain reading in ReferenceCanonical. The PredicateTest fixture
 * then keeps one parsed list alive while names are searched and values read through iterators. The
 * last tests check when the parser reuses its result list, that repeated parsing allocates
 * nothing, and that the parser can be created by class name through the core.
 */
#include "moraq/sexpparser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "alloc_counter.h"
#include "moraq/moraq.h"
#include "reference_reading.h"

namespace moraq {
namespace {

using moraq_test::IsDelimiter;
using moraq_test::ReferenceCanonical;

// The canonical form of a parse, "null" when the parser gave no list.
std::string Canonical(SexpParser& parser, const std::string& text) {
  // The list is released on return, so a parser that serves several calls clears and refills the
  // same list each time. Anything left over from one text would show up in the next result.
  boost::shared_ptr<PredicateList> list = parser.Parse(text);
  return list ? list->ToString() : "null";
}

TEST(SexpParserTest, ParsesToCanonicalPredicates) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::string message =
      "S(GameState (time 0) (playmode BeforeKickOff) (FieldLength 105))"
      "(Vision (Flag1_l (pol 10 -30 2)) (Player (team Vantrel) (id 3) (pol 4 5 6)) (mypos 1 2 0.5))";
  // The inputs with a nul byte pass their length, 7 or 6, because a std::string made from a plain
  // literal would end at the nul.
  const Case cases[] = {
      {"full message", message,
       "(GameState (time 0) (playmode BeforeKickOff) (FieldLength 105))"
       "(Vision (Flag1_l (pol 10 -30 2)) (Player (team Vantrel) (id 3) (pol 4 5 6)) (mypos 1 2 0.5))"},
      {"any kind letter", "K(GameState (time 1))", "(GameState (time 1))"},
      {"no kind letter", "(GameState)", "(GameState)"},
      {"text between lists", "D junk (A 1) more junk ) (B 2) tail", "(A 1)(B 2)"},
      {"blanks of every kind", "\t(A\r\n1\t(b  c) )\n", "(A 1 (b c))"},
      {"tight brackets", "(A(b(c))d)", "(A (b (c)) d)"},
      {"unclosed tail dropped", "(A 1)(B (c 2)", "(A 1)"},
      {"stray closers", "))(A 1)))", "(A 1)"},
      {"empty list", "()", "()"},
      {"list starting with a list", "((a b) c)", "((a b) c)"},
      {"empty input", "", "null"},
      {"only junk", "S hello world", "null"},
      {"only an unclosed list", "S(GameState (time 0)", "null"},
      {"only closers", ")))", "null"},
      {"nul bytes inside atoms", std::string("(A b\0c)", 7), std::string("(A b\0c)", 7)},
      {"nul byte as the kind", std::string("\0(A 1)", 6), "(A 1)"},
      {"high bytes", "(\xff\xfe \x80)", "(\xff\xfe \x80)"},
  };
  SexpParser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Canonical(parser, c.input), c.expected);
  }
}

// The text is scanned in blocks of bytes; atoms and brackets on either side
// of a block boundary, and at the very end, must come out whole.
TEST(SexpParserTest, AtomsAndBracketsAtEveryOffsetComeOutWhole) {
  SexpParser parser;
  // The scanner's blocks are 32 bytes long, so the sizes up to 100 cross several boundaries. In
  // "S(x " + atom + ")" the closing bracket is at offset 4 + n: with n = 27 it is the last byte of
  // the first block and no padded block is needed, with n = 28 it stands alone in the padded
  // second one.
  for (size_t n = 1; n <= 100; ++n) {
    SCOPED_TRACE(n);
    const std::string atom(n, 'a');
    EXPECT_EQ(Canonical(parser, "S(x " + atom + ")"), "(x " + atom + ")");
    EXPECT_EQ(Canonical(parser, "S" + atom + "(x (y " + atom + ")" + atom + ")"),
              "(x (y " + atom + ") " + atom + ")");
    // Here the atom runs to the end of the text with no delimiter after it. It lies outside any
    // list, or on the next line in a list left open, so neither case may add to the result.
    EXPECT_EQ(Canonical(parser, "(x 1)" + atom), "(x 1)");
    EXPECT_EQ(Canonical(parser, "(x 1)(y " + atom), "(x 1)");
    // The leading blanks move the whole list, so its opening bracket falls on each offset from 1
    // to 100.
    EXPECT_EQ(Canonical(parser, std::string(n, ' ') + "(x\t" + atom + "\n)"), "(x " + atom + ")");
  }
}

TEST(SexpParserTest, DeepNestingNeedsNoRecursion) {
  SexpParser parser;
  const std::string open(8000, '(');
  const std::string close(8000, ')');
  EXPECT_EQ(Canonical(parser, "S" + open), "null");
  EXPECT_EQ(Canonical(parser, open + "x" + close), open + "x" + close);

  // Far deeper than any stack would allow for a recursive parser.
  const std::string deep(1000000, '(');
  // (A 1) is closed, but it lies inside lists that are still open, so it is no top-level list and
  // gives no predicate.
  EXPECT_EQ(Canonical(parser, deep + "(A 1)"), "null");
  // All brackets come back as one nameless predicate. Each list holds at most one element, so no
  // blanks are added and the size stays at 2000000.
  EXPECT_EQ(Canonical(parser, deep + std::string(1000000, ')')).size(), 2000000u);
}

// `atom` must be a view of the parser's copy `copy` of `input`, at the place
// where `input` holds the same bytes as a whole atom.
::testing::AssertionResult IsWholeAtomOf(std::string_view atom, const std::string& copy,
                                         const std::string& input) {
  if (atom.empty() || atom.data() < copy.data() || atom.data() + atom.size() > copy.data() + copy.size()) {
    return ::testing::AssertionFailure() << "\"" << atom << "\" is empty or lies outside the text";
  }
  // The offset is measured in the copy and then used in the input, so a copy shifted against the
  // input fails as well.
  const size_t offset = static_cast<size_t>(atom.data() - copy.data());
  const size_t end = offset + atom.size();
  // An atom of a predicate has at least its list's '(' before it and ')' after it, so touching
  // either end of the input is an error. In "(A 1)" the name has offset 1 and end 2. The test for
  // offset 0 must come before the access to offset - 1.
  if (input.compare(offset, atom.size(), atom) != 0 || offset == 0 || !IsDelimiter(input[offset - 1]) ||
      end >= input.size() || !IsDelimiter(input[end])) {
    return ::testing::AssertionFailure()
           << "\"" << atom << "\" at " << offset << " is no whole atom of the input";
  }
  return ::testing::AssertionSuccess();
}

TEST(SexpParserTest, BinaryJunkNeverBreaksTheParser) {
  // A fixed pseudo-random stream of bytes, with brackets made frequent.
  SexpParser parser;
  // The fixed seed gives the same bytes on every run, so a failing round can be repeated. The
  // state carries over from round to round, which gives each round other bytes.
  uint32_t state = 12345;
  size_t predicates = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::string junk;
    for (int i = 0; i < 500; ++i) {
      state = state * 1664525u + 1013904223u;
      // The top byte is used because the low bits of such a generator repeat after short periods.
      const unsigned char b = static_cast<unsigned char>(state >> 24);
      // About two fifths of the bytes become brackets: 10 turns into '(' and 11 into ')', while 12
      // stays as it is. Space, tab and carriage return pass unchanged and still separate atoms.
      junk += (b % 5 == 0) ? '(' : (b % 5 == 1) ? ')' : static_cast<char>(b);
    }
    boost::shared_ptr<PredicateList> list = parser.Parse(junk);
    ASSERT_EQ(list ? list->ToString() : "null", ReferenceCanonical(junk));
    if (!list) continue;
    predicates += list->GetSize();

    // Every name and atom lies in the text, where the input holds it whole.
    const std::string& copy = list->GetStore().GetText();
    for (const Predicate& p : *list) {
      // A list that is empty or starts with a list has no name, and so no place in the text to
      // check.
      if (!p.name.empty()) {
        EXPECT_TRUE(IsWholeAtomOf(p.name, copy, junk));
      }
      // Lists still to be visited wait on this stack, so deep nesting in the junk costs no
      // recursion. The order of visits does not matter, as each atom is checked by itself.
      std::vector<kelvane::ParameterList> lists{p.parameter};
      while (!lists.empty()) {
        const kelvane::ParameterList l = lists.back();
        lists.pop_back();
        for (auto it = l.begin(); it != l.end(); ++it) {
          if (it->IsList()) {
            lists.push_back(l.GetNested(it));
          } else {
            EXPECT_TRUE(IsWholeAtomOf(l.GetAtom(it), copy, junk));
          }
        }
      }
    }
  }
  EXPECT_GT(predicates, 0u) << "junk without predicates checks nothing";
}

// Keeps the parsed list alive, since First returns a reference into it. While mList holds the old
// list, the next Parse has to make a new one; the assignment then drops the old list. References
// and iterators from an earlier First must therefore not be used after another call.
class PredicateTest : public ::testing::Test {
 protected:
  // The first predicate of `text`.
  const Predicate& First(const std::string& text) {
    mList = mParser.Parse(text);
    // `text` must hold a closed top-level list. ASSERT_TRUE cannot stand here, because it returns
    // without a value.
    EXPECT_TRUE(mList);
    return *mList->begin();
  }

  SexpParser mParser;
  boost::shared_ptr<PredicateList> mList;
};

TEST_F(PredicateTest, NameAndParameters) {
  const Predicate& p = First("S(GameState (time 0) (unum 7))");
  EXPECT_EQ(p.name, "GameState");
  EXPECT_EQ(p.parameter.ToString(), "(time 0) (unum 7)");
  // Two parameters, though they take six elements in the store: two lists and four atoms.
  EXPECT_EQ(p.parameter.GetSize(), 2u);
}

TEST_F(PredicateTest, FindParameterLandsAfterTheName) {
  const Predicate& p = First("(GameState (time 12.5) (team left) x (unum 7) (unum 8))");
  Predicate::Iterator it = p.begin();
  ASSERT_TRUE(Predicate::FindParameter(it, "unum"));
  // The iterator has moved into the nested list. GetList still shows that list whole, name
  // included, while the position is already at the 7.
  EXPECT_EQ(it.GetList().ToString(), "unum 7");
  unsigned unum = 0;
  EXPECT_TRUE(Predicate::AdvanceValue(it, unum));
  EXPECT_EQ(unum, 7u);
  EXPECT_FALSE(it != it.end());

  // Only lists whose first element is the word count; an atom of that name
  // or a name inside a deeper list does not.
  const Predicate& q = First("(P x ((x 1)) (y (x 2)) (x 3))");
  Predicate::Iterator jt = q.begin();
  ASSERT_TRUE(Predicate::FindParameter(jt, "x"));
  float x = 0;
  EXPECT_TRUE(Predicate::GetValue(jt, x));
  EXPECT_EQ(x, 3.0f);
}

TEST_F(PredicateTest, FindParameterSearchesFromThePositionOn) {
  const Predicate& p = First("(GameState (a 1) (b 2) (a 3))");
  Predicate::Iterator it = p.begin();
  ++it;  // at (b 2)
  float a = 0;
  ASSERT_TRUE(Predicate::AdvanceValue(it, "a", a));
  // (a 1) lies before the position, so the search passes (b 2) and reads the 3.
  EXPECT_EQ(a, 3.0f);

  Predicate::Iterator missing = p.begin();
  ++missing;
  Predicate::Iterator before = missing;
  EXPECT_FALSE(Predicate::FindParameter(missing, "c"));
  EXPECT_FALSE(missing != before);  // unchanged on failure
  float c = 5.0f;
  EXPECT_FALSE(Predicate::GetValue(p.begin(), "c", c));
  EXPECT_EQ(c, 5.0f);
}

// What FindParameters found, one "name:rest" per name ("name:-" when not
// found), the rest being the remaining atoms of the list it points into. Each
// name is also checked against FindParameter on its own.
template <size_t N>
std::string Found(const Predicate::Iterator& from, const std::vector<std::string_view>& given) {
  // `given` must hold exactly N names: more would be written past the array, fewer would leave
  // empty names to search for. The overload below picks N by the size.
  std::array<std::string_view, N> names;
  std::copy(given.begin(), given.end(), names.begin());
  std::array<Predicate::Iterator, N> found;
  // Bit k belongs to names[k], whatever the order in the text. Looking for c, a and B in "(G (a 1)
  // (b 2))" sets only bit 1, so `present` is 2.
  const uint32_t present = Predicate::FindParameters(from, names, found);
  std::string out;
  for (size_t k = 0; k < N; ++k) {
    Predicate::Iterator alone = from;
    EXPECT_EQ(Predicate::FindParameter(alone, names[k]), (present & (1u << k)) != 0) << names[k];
    out += std::string(out.empty() ? "" : " ") + std::string(names[k]) + ':';
    if ((present & (1u << k)) == 0) {
      out += '-';
      // The iterator of a missing name was never set, so it must not be read.
      continue;
    }
    EXPECT_TRUE(alone == found[k]) << names[k];
    const kelvane::ParameterList& list = found[k].GetList();
    std::string rest;
    // Starts behind the name, so a list such as (a) leaves an empty rest. The loop reads each
    // element as an atom, so the lists found must not contain nested ones.
    for (kelvane::ParameterList::const_iterator at = found[k].GetIterator(); at != list.end(); ++at) {
      rest += std::string(rest.empty() ? "" : ",") + std::string(list.GetAtom(at));
    }
    out += rest;
  }
  return out;
}

std::string Found(const Predicate::Iterator& from, const std::vector<std::string_view>& names) {
  // N is a template argument, so each number of names needs its own case here.
  switch (names.size()) {
    case 1:
      return Found<1>(from, names);
    case 2:
      return Found<2>(from, names);
    case 3:
      return Found<3>(from, names);
    default:
      ADD_FAILURE() << "no case for " << names.size() << " names";
      return "";
  }
}

TEST_F(PredicateTest, FindParametersFindsTheFirstListOfEachName) {
  struct Case {
    const char* text;
    std::vector<std::string_view> names;
    const char* expected;
  };
  // "a:" means that a list was found without values, "a:-" that none was found. The names ab, a
  // and abc check that whole words are compared, not prefixes, and B that case counts.
  const Case cases[] = {
      {"(G (time 1) (unum 7) (team left))", {"team", "time", "unum"}, "team:left time:1 unum:7"},
      {"(G (a 1) (b 2) (a 3) (b 4))", {"b", "a"}, "b:2 a:1"},
      {"(G (a 1) (b 2))", {"c", "a", "B"}, "c:- a:1 B:-"},
      {"(G a (x) ((a 5)) (b (a 6)) (a))", {"a", "x"}, "a: x:"},
      {"(G)", {"a"}, "a:-"},
      {"(G (ab 1) (a 2) (abc 3))", {"a", "abc", "ab"}, "a:2 abc:3 ab:1"},
      {"(G (pol 1 2 3) (pol 4 5 6))", {"pol"}, "pol:1,2,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Found(First(c.text).begin(), c.names), c.expected);
  }
}

TEST_F(PredicateTest, FindParametersSearchesFromThePositionOnAndLeavesTheMissing) {
  const Predicate& p = First("(G (a 1) (b 2) (a 3))");
  Predicate::Iterator from = p.begin();
  ++from;  // at (b 2)
  // The search includes the element at the position itself, so b is found there, while (a 1) is
  // already behind it.
  EXPECT_EQ(Found(from, {"a", "b"}), "a:3 b:2");

  // Both entries start at a known position, which makes it visible that the entry for the missing
  // c is not written. The result 1 is bit 0, for a.
  std::array<Predicate::Iterator, 2> found = {p.begin(), p.begin()};
  EXPECT_EQ(Predicate::FindParameters<2>(from, {"a", "c"}, found), 1u);
  EXPECT_TRUE(found[1] == p.begin());  // not found: untouched
}

TEST_F(PredicateTest, FindParametersTakesUpTo32Names) {
  std::string text = "(G";
  std::vector<std::string> words;
  for (int k = 0; k < 32; ++k) {
    words.push_back("n" + std::to_string(k));
    text += " (" + words.back() + " " + std::to_string(k) + ")";
  }
  const Predicate& p = First(text + ")");
  std::array<std::string_view, 32> names;
  // The views are taken only after the loop, because push_back may move the strings and leave
  // earlier views dangling.
  std::copy(words.begin(), words.end(), names.begin());
  std::array<Predicate::Iterator, 32> found;
  // 32 names use up the 32 bits of the result, one bit each.
  EXPECT_EQ(Predicate::FindParameters(p.begin(), names, found), 0xffffffffu);
  unsigned last = 0;
  ASSERT_TRUE(Predicate::GetValue(found.back(), last));
  EXPECT_EQ(last, 31u);
}

TEST_F(PredicateTest, GetValueLeavesTheIteratorWhereAdvanceValueMovesIt) {
  const Predicate& p = First("(GameState (time 0) (playmode BeforeKickOff) (FieldLength 105))");
  Predicate::Iterator it = p.begin();
  float length = 0;
  ASSERT_TRUE(Predicate::GetValue(it, "FieldLength", length));
  EXPECT_EQ(length, 105.0f);
  EXPECT_FALSE(it != p.begin());

  std::string mode;
  // playmode stands before FieldLength, so it can only be found because GetValue left `it` at the
  // start.
  ASSERT_TRUE(Predicate::AdvanceValue(it, "playmode", mode));
  EXPECT_EQ(mode, "BeforeKickOff");
  // After the read the iterator stays in the inner list, behind the value; it does not return to
  // the outer list.
  EXPECT_EQ(it.GetList().ToString(), "playmode BeforeKickOff");
  EXPECT_FALSE(it != it.end());
}

TEST_F(PredicateTest, DescentListEntersOnlyLists) {
  const Predicate& p = First("(Vision (Ball (pol 1 2 3)) atom)");
  Predicate::Iterator it = p.begin();
  ASSERT_TRUE(Predicate::DescentList(it));
  std::string name;
  // Reading the name also moves on to (pol 1 2 3), which the next DescentList enters.
  ASSERT_TRUE(Predicate::AdvanceValue(it, name));
  EXPECT_EQ(name, "Ball");
  ASSERT_TRUE(Predicate::DescentList(it));
  EXPECT_EQ(it.GetList().ToString(), "pol 1 2 3");

  Predicate::Iterator atom = p.begin();
  ++atom;
  Predicate::Iterator before = atom;
  EXPECT_FALSE(Predicate::DescentList(atom));
  EXPECT_FALSE(atom != before);
  Predicate::Iterator end = p.begin().end();
  EXPECT_FALSE(Predicate::DescentList(end));
}

TEST_F(PredicateTest, VisionObjectsReadAsTheWorldModelReadsThem) {
  const Predicate& p =
      First("(Vision (Flag1_l (pol 10 -30 2)) (Player (team Vantrel) (id 3) (pol 4 5 6)) (mypos 1 2 0.5))");
  Predicate::Iterator it = p.begin();

  // The player: name, team word, id as a word and as a number, polar values.
  ++it;
  // A copy goes into the player's list, so `it` stays in the outer one.
  Predicate::Iterator player = it;
  ASSERT_TRUE(Predicate::DescentList(player));
  std::string name;
  std::string team;
  std::string id;
  unsigned idNumber = 0;
  ASSERT_TRUE(Predicate::AdvanceValue(player, name));
  EXPECT_EQ(name, "Player");
  EXPECT_TRUE(Predicate::GetValue(player, "team", team));
  EXPECT_TRUE(Predicate::GetValue(player, "id", id));
  EXPECT_TRUE(Predicate::GetValue(player, "id", idNumber));
  EXPECT_EQ(team + id, "Vantrel3");
  EXPECT_EQ(idNumber, 3u);
  // This moves `player` into the pol list for good, so the lookups of team and id, which leave it
  // in place, have to come first.
  ASSERT_TRUE(Predicate::FindParameter(player, "pol"));
  float d = 0;
  float theta = 0;
  float phi = 0;
  // && works from left to right, so the reads take 4, 5 and 6 in that order.
  EXPECT_TRUE(Predicate::AdvanceValue(player, d) && Predicate::AdvanceValue(player, theta) &&
              Predicate::AdvanceValue(player, phi));
  EXPECT_EQ(d, 4.0f);
  EXPECT_EQ(theta, 5.0f);
  EXPECT_EQ(phi, 6.0f);

  tesk::Vector3f mypos(0, 0, 0);
  ASSERT_TRUE(Predicate::GetValue(p.begin(), "mypos", mypos));
  EXPECT_EQ(mypos, tesk::Vector3f(1.0f, 2.0f, 0.5f));
}

TEST_F(PredicateTest, BadNumbersFailAndLeaveTheTarget) {
  const Predicate& p = First("(G (a nan) (b inf) (c 1e39) (d 99999999999999999999) (e -1) (f 1.5))");
  struct Case {
    const char* name;
    bool asFloat;
    bool asUnsigned;
  };
  // 1e39 is above the largest float, about 3.4e38. The twenty nines fit a float but not an
  // unsigned, and -1 and 1.5 are likewise valid only as floats.
  const Case cases[] = {
      {"a", false, false}, {"b", false, false}, {"c", false, false},
      {"d", true, false},  {"e", true, false},  {"f", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float f = 7.0f;
    unsigned u = 7u;
    std::string word;
    EXPECT_EQ(Predicate::GetValue(p.begin(), c.name, f), c.asFloat);
    EXPECT_EQ(Predicate::GetValue(p.begin(), c.name, u), c.asUnsigned);
    // As a word each of them can be read, so the failures above come from the conversion and not
    // from the search.
    EXPECT_TRUE(Predicate::GetValue(p.begin(), c.name, word));
    EXPECT_EQ(u, 7u);
    if (!c.asFloat) {
      EXPECT_EQ(f, 7.0f);
    }
  }
}

TEST(SexpParserPoolTest, TheResultIsReusedOnlyWhenReleased) {
  SexpParser parser;
  boost::shared_ptr<PredicateList> first = parser.Parse("(A 1)");
  const PredicateList* firstAddress = first.get();

  // Still held: the next parse must not touch it.
  boost::shared_ptr<PredicateList> second = parser.Parse("(B 2)");
  // While `first` is held the use count is 2, so the parser makes a new list and keeps that one as
  // its spare. It no longer refers to the first list.
  EXPECT_NE(second.get(), firstAddress);
  EXPECT_EQ(first->ToString(), "(A 1)");
  EXPECT_EQ(second->ToString(), "(B 2)");

  const PredicateList* secondAddress = second.get();
  // Must come before the next Parse, which reuses the list only if the parser is its sole holder.
  second.reset();
  boost::shared_ptr<PredicateList> third = parser.Parse("(C 3)");
  EXPECT_EQ(third.get(), secondAddress);
  EXPECT_EQ(third->ToString(), "(C 3)");
  EXPECT_EQ(first->ToString(), "(A 1)");

  // A failed parse returns null and keeps the list for the next call.
  third.reset();
  EXPECT_FALSE(parser.Parse("junk"));
  EXPECT_EQ(parser.Parse("(D 4)").get(), secondAddress);
}

TEST(SexpParserPoolTest, SteadyParsingAllocatesNothing) {
  SexpParser parser;
  const std::string big =
      "S(GameState (time 0) (playmode BeforeKickOff) (FieldLength 105))"
      "(Vision (Flag1_l (pol 10 -30 2)) (Player (team Vantrel) (id 3) (pol 4 5 6)) (mypos 1 2 0.5))";
  const std::string small = "S(GameState (time 1))";
  // The larger message goes first and its result is released at once, so the counted loop starts
  // with storage big enough for both messages.
  ASSERT_TRUE(parser.Parse(big));  // grows the pooled list once

  int parsed = 0;
  const long allocations = testing_alloc::CountAllocations([&] {
    for (int i = 0; i < 50; ++i) {
      boost::shared_ptr<PredicateList> list = parser.Parse(i % 2 == 0 ? big : small);
      // A plain counter, checked after the counting has ended, keeps the test framework's own work
      // out of the count.
      if (list) ++parsed;
    }
  });
  EXPECT_EQ(parsed, 50);
  EXPECT_EQ(allocations, 0);
}

TEST(MoraqTest, RootMakesSexpParserCreatableThroughTheCore) {
  kelvane::Kelvane root(".vornhal_test");
  root.GetCore()->GetLogServer()->RemoveAllStreams();
  {
    // The inner block ends both Moraq objects and the parser before `root`, on which they were
    // built.
    Moraq moraq(root);
    Moraq again(root);  // harmless
    boost::shared_ptr<BaseParser> parser =
        boost::dynamic_pointer_cast<BaseParser>(root.GetCore()->New("SexpParser"));
    ASSERT_TRUE(parser);
    EXPECT_TRUE(parser->SupportsClass("BaseParser"));
    EXPECT_EQ(root.GetCore()->GetClass("SexpParser")->GetBundle(), "");
    boost::shared_ptr<PredicateList> list = parser->Parse("S(GameState (time 0))");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->ToString(), "(GameState (time 0))");
  }
}

}  // namespace
}  // namespace moraq
