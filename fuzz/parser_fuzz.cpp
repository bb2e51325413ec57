// Feeds the S-expression parser arbitrary text and walks the result with
// every value reader the world model uses.
//
// Input: the text of one message. The first half is also parsed on its own
// and its result held while the whole text is parsed, so that a result that
// is still held must survive the next parse untouched.
//
// What must hold, whatever the bytes:
//   - the parser and the readers stay inside their memory (the sanitizers
//     watch every access) and never recurse, however deep the nesting;
//   - a predicate list written back as text parses to the same text again;
//   - every atom is a non-empty run of the input's bytes without blanks or
//     brackets;
//   - a reader that fails leaves its position and its target unchanged, and
//     one that succeeds steps exactly one element (three for a vector);
//   - the predicates are those of a plain reference reading of the grammar;
//   - a float or unsigned read gives exactly what std::from_chars gives for
//     the whole atom (a float only when finite), and fails where it fails.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "moraq/predicate.h"
#include "moraq/sexpparser.h"
#include "reference_reading.h"
#include "tesk/vector.h"

namespace {

using kelvane::ParameterList;
using moraq::Predicate;
using moraq_test::IsDelimiter;
using moraq_test::ReferenceCanonical;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "parser contract broken: %s\n", what);
  std::abort();
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// The names the world model looks for.
const char* const kNames[] = {"team",      "playmode",    "FieldLength", "FieldWidth",    "FieldHeigth",
                              "GoalWidth", "GoalDepth",   "GoalHeight",  "BorderSize",    "time",
                              "unum",      "AgentRadius", "AgentMass",   "AgentMaxSpeed", "BallRadius",
                              "BallMass",  "id",          "pol",         "mypos",         "Player"};

bool SameVector(const tesk::Vector3f& a, const tesk::Vector3f& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The readers' contract: the whole atom is the number.
bool ReferenceFloat(std::string_view atom, float& value) {
  const char* const last = atom.data() + atom.size();
  const std::from_chars_result r = std::from_chars(atom.data(), last, value);
  return !atom.empty() && r.ec == std::errc() && r.ptr == last && std::isfinite(value);
}

bool ReferenceUnsigned(std::string_view atom, unsigned int& value) {
  const char* const last = atom.data() + atom.size();
  const std::from_chars_result r = std::from_chars(atom.data(), last, value, 10);
  return !atom.empty() && r.ec == std::errc() && r.ptr == last;
}

// Every reader at one position of a list.
void ReadAt(const Predicate::Iterator& at, const char* textBegin, const char* textEnd) {
  const ParameterList& list = at.GetList();
  const ParameterList::const_iterator pos = at.GetIterator();
  const bool atEnd = pos == list.end();
  const bool isAtom = !atEnd && !pos->IsList();
  ParameterList::const_iterator next = pos;
  if (!atEnd) ++next;

  {
    Predicate::Iterator it = at;
    std::string_view word = "unchanged";
    const bool ok = Predicate::AdvanceValue(it, word);
    Check(ok == isAtom, "a word was read from something other than an atom");
    if (ok) {
      Check(!word.empty(), "an empty atom");
      Check(word.data() >= textBegin && word.data() + word.size() <= textEnd, "an atom outside the text");
      for (char c : word) Check(!IsDelimiter(c), "an atom holds a blank or a bracket");
      Check(it.GetIterator() == next, "a word read did not step one element");
      std::string copy = "unchanged";
      Check(Predicate::GetValue(at, copy) && copy == word, "string and view readers disagree");
    } else {
      Check(word == "unchanged" && it == at, "a failed word read changed something");
    }
  }
  {
    Predicate::Iterator it = at;
    float value = 0.5f;
    float expected = 0.0f;
    const bool readable = isAtom && ReferenceFloat(list.GetAtom(pos), expected);
    if (Predicate::AdvanceValue(it, value)) {
      Check(readable, "a float read accepted what from_chars refuses");
      Check(SameFloat(value, expected), "a float read differs from from_chars");
      Check(it.GetIterator() == next, "a float read did not step one element");
    } else {
      Check(!readable, "a float read refused what from_chars reads");
      Check(value == 0.5f && it == at, "a failed float read changed something");
    }
  }
  {
    Predicate::Iterator it = at;
    unsigned int value = 12345u;
    unsigned int expected = 0;
    const bool readable = isAtom && ReferenceUnsigned(list.GetAtom(pos), expected);
    if (Predicate::AdvanceValue(it, value)) {
      Check(readable && value == expected, "an unsigned read differs from from_chars");
      Check(it.GetIterator() == next, "an unsigned read did not step one element");
    } else {
      Check(!readable, "an unsigned read refused what from_chars reads");
      Check(value == 12345u && it == at, "a failed unsigned read changed something");
    }
  }
  {
    Predicate::Iterator it = at;
    const tesk::Vector3f before(1.5f, -2.5f, 3.5f);
    tesk::Vector3f value = before;
    if (Predicate::AdvanceValue(it, value)) {
      Check(std::isfinite(value.x()) && std::isfinite(value.y()) && std::isfinite(value.z()),
            "a vector read gave a non-finite value");
      Predicate::Iterator step = at;
      ++step;
      ++step;
      ++step;
      Check(it == step, "a vector read did not step three elements");
    } else {
      Check(SameVector(value, before) && it == at, "a failed vector read changed something");
    }
  }
}

// Visits every element of `predicate` without recursion, reading values and
// looking for the world model's names in every list.
void Walk(const Predicate& predicate, const std::string& text) {
  const char* const textBegin = text.data();
  const char* const textEnd = text.data() + text.size();
  std::vector<Predicate::Iterator> stack;
  stack.push_back(predicate.begin());
  size_t visited = 0;
  while (!stack.empty()) {
    Predicate::Iterator it = stack.back();
    stack.pop_back();
    if (it == it.end()) {
      ReadAt(it, textBegin, textEnd);
      continue;
    }
    // Names looked up from the first element of every list, as the world
    // model does, and from this element on.
    for (const char* name : kNames) {
      Predicate::Iterator found = it;
      if (Predicate::FindParameter(found, name)) {
        Check(found.GetIterator() != ParameterList::const_iterator(), "a found parameter has no position");
        std::string_view word;
        Predicate::GetValue(found, word);
        float f = 0;
        Predicate::GetValue(it, name, f);
      } else {
        Check(found == it, "a failed search moved the position");
      }
    }
    for (; it != it.end(); ++it) {
      ++visited;
      ReadAt(it, textBegin, textEnd);
      Predicate::Iterator inner = it;
      if (Predicate::DescentList(inner)) {
        stack.push_back(inner);
      } else {
        Check(inner == it, "a failed descent moved the position");
      }
    }
  }
  (void)visited;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static moraq::SexpParser* parser = new moraq::SexpParser;

  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string half = text.substr(0, size / 2);

  // The first half's result is held while the whole is parsed.
  boost::shared_ptr<moraq::PredicateList> held = parser->Parse(half);
  const std::string heldText = held ? held->ToString() : std::string();

  boost::shared_ptr<moraq::PredicateList> list = parser->Parse(text);
  if (held) Check(held->ToString() == heldText, "a held result changed when the parser ran again");
  held.reset();
  Check((list ? list->ToString() : "null") == ReferenceCanonical(text),
        "the predicates differ from a plain reading of the grammar");
  if (!list) return 0;

  const std::string& stored = list->GetStore().GetText();
  for (const Predicate& predicate : *list) {
    Check(predicate.name.empty() ||
              (predicate.name.data() >= stored.data() &&
               predicate.name.data() + predicate.name.size() <= stored.data() + stored.size()),
          "a predicate name outside the text");
    Walk(predicate, stored);
  }

  // Written back as text, the result parses to the same text.
  const std::string canonical = list->ToString();
  list.reset();
  boost::shared_ptr<moraq::PredicateList> again = parser->Parse(canonical);
  Check(again != nullptr, "the written-back text does not parse");
  Check(again->ToString() == canonical, "the written-back text parses differently");
  return 0;
}
