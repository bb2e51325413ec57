#include "moraq/sexpparser.h"

#include <boost/make_shared.hpp>
#include <cstdint>
#include <limits>

namespace moraq {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsDelimiter(char c) { return IsBlank(c) || c == '(' || c == ')'; }

}  // namespace

SexpParser::SexpParser() = default;

SexpParser::~SexpParser() = default;

boost::shared_ptr<PredicateList> SexpParser::Parse(const std::string& input) {
  // Offsets and spans are 32-bit; no message comes near that size.
  if (input.size() >= std::numeric_limits<uint32_t>::max()) return boost::shared_ptr<PredicateList>();

  // Reuse the last result when nobody holds it any more.
  if (!mSpare || mSpare.use_count() != 1) mSpare = boost::make_shared<PredicateList>();
  PredicateList& result = *mSpare;
  result.Clear();
  kelvane::ParameterStore& store = result.GetStore();
  store.AssignText(input.data(), input.size());

  // One pass over the copy. mOpen is the stack of lists not yet closed, so
  // nesting depth costs memory, never recursion. Atoms and stray ')' outside
  // any list are skipped.
  const char* const text = store.GetText().data();
  const uint32_t size = static_cast<uint32_t>(store.GetText().size());
  mOpen.clear();
  uint32_t i = 0;
  while (i < size) {
    const char c = text[i];
    if (c == '(') {
      mOpen.push_back(store.OpenList());
      ++i;
    } else if (c == ')') {
      if (!mOpen.empty()) {
        store.CloseList(mOpen.back());
        mOpen.pop_back();
      }
      ++i;
    } else if (IsBlank(c)) {
      ++i;
    } else {
      const uint32_t start = i;
      while (i < size && !IsDelimiter(text[i])) ++i;
      if (!mOpen.empty()) store.AddAtom(start, i - start);
    }
  }

  // The store is complete: make a predicate of every closed top-level list.
  // Only the last top-level list can still be open; it and what follows it
  // are left out.
  const uint32_t stop = mOpen.empty() ? store.Size() : mOpen.front();
  const kelvane::ParameterList top = store.GetList(0, stop);
  if (!top.IsEmpty()) {
    const kelvane::Parameter* const base = &*top.begin();
    for (auto it = top.begin(); it != top.end(); ++it) {
      const kelvane::Parameter* const list = &*it;
      const uint32_t index = static_cast<uint32_t>(list - base);
      const uint32_t end = index + list->span;
      if (list->span > 1 && !list[1].IsList()) {
        result.AddPredicate(std::string_view(text + list[1].offset, list[1].length),
                            store.GetList(index + 2, end));
      } else {
        result.AddPredicate(std::string_view(), store.GetList(index + 1, end));
      }
    }
  }
  mOpen.clear();

  if (result.IsEmpty()) return boost::shared_ptr<PredicateList>();
  return mSpare;
}

Class_SexpParser::~Class_SexpParser() = default;

kelvane::Object* Class_SexpParser::CreateInstance() const { return new SexpParser; }

void Class_SexpParser::DefineClass() { AddBaseClass("BaseParser"); }

}  // namespace moraq
