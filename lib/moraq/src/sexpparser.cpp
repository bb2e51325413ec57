#include "moraq/sexpparser.h"

#include <boost/make_shared.hpp>
#include <cstdint>
#include <limits>

#include "moraq/sexpreader.h"

namespace moraq {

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
  // The outermost list left open at the end, and what follows it, is left
  // out of the predicates; so are the atoms outside any list (the kind letter).
  const uint32_t stop = ReadSexp(input, &store);

  // The store is complete: make a predicate of every closed top-level list.
  const kelvane::ParameterList top = store.GetList(0, stop);
  if (!top.IsEmpty()) {
    const char* const text = store.GetText().data();
    const kelvane::Parameter* const base = &*top.begin();
    for (auto it = top.begin(); it != top.end(); ++it) {
      const kelvane::Parameter* const list = &*it;
      if (!list->IsList()) continue;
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

  if (result.IsEmpty()) return boost::shared_ptr<PredicateList>();
  return mSpare;
}

Class_SexpParser::~Class_SexpParser() = default;

kelvane::Object* Class_SexpParser::CreateInstance() const { return new SexpParser; }

void Class_SexpParser::DefineClass() { AddBaseClass("BaseParser"); }

}  // namespace moraq
