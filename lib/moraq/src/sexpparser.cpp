#include "moraq/sexpparser.h"

#include <boost/make_shared.hpp>
#include <cstdint>
#include <cstring>
#include <limits>

// MORAQ_PORTABLE_SCAN selects the portable scan on any machine, so that the
// build can test it where SSE2 is present too.
#if defined(__SSE2__) && !defined(MORAQ_PORTABLE_SCAN)
#define MORAQ_SSE2_SCAN 1
#include <emmintrin.h>
#endif

namespace moraq {

namespace {

// Bytes are looked at 32 at a time: a bit mask marks the blanks and brackets
// of a block, and only those positions are visited. Every other byte belongs
// to an atom, which runs from the byte after one delimiter to the next.
constexpr size_t kBlock = 32;

// No list is open.
constexpr uint32_t kNoList = 0xffffffffu;

#if defined(MORAQ_SSE2_SCAN)
inline __attribute__((always_inline)) uint32_t DelimiterMask16(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('(')));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(')')));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
  return static_cast<uint32_t>(_mm_movemask_epi8(m));
}

// Bit i set where block[i] is a blank (space, tab, CR, LF), '(' or ')'.
inline __attribute__((always_inline)) uint32_t DelimiterMask(const unsigned char* block) {
  return DelimiterMask16(block) | (DelimiterMask16(block + 16) << 16);
}
#else
inline __attribute__((always_inline)) uint32_t DelimiterMask(const unsigned char* block) {
  uint32_t mask = 0;
  for (size_t i = 0; i < kBlock; ++i) {
    const unsigned char c = block[i];
    const bool delimiter = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')';
    mask |= static_cast<uint32_t>(delimiter) << i;
  }
  return mask;
}
#endif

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

  // One pass over the copy, writing the elements in place: every element
  // takes at least one byte of text, so there is room for all of them. The
  // lists not yet closed form a stack linked through their span fields, so
  // nesting depth costs neither memory nor recursion; closing a list stores
  // its real span. Stray ')' outside any list are skipped; atoms outside
  // any list (the kind letter) are stored like any other, which spares the
  // question for every atom, and left out of the predicates below.
  const char* const text = store.GetText().data();
  const uint32_t size = static_cast<uint32_t>(store.GetText().size());
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
  kelvane::Parameter* const first = store.Reserve(size);
  uint32_t count = 0;       // elements written
  uint32_t open = kNoList;  // index of the innermost open list
  size_t atomStart = 0;     // first byte after the last delimiter
  for (size_t base = 0; base < size; base += kBlock) {
    // The last, partial block is read from a copy padded with blanks, which
    // end an atom that runs to the end of the text and add nothing else.
    const unsigned char* block = bytes + base;
    unsigned char tail[kBlock];
    if (size - base < kBlock) {
      std::memset(tail, ' ', kBlock);
      std::memcpy(tail, block, size - base);
      block = tail;
    }
    for (uint32_t mask = DelimiterMask(block); mask != 0; mask &= mask - 1) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      const size_t pos = base + bit;
      if (pos > atomStart) {
        first[count++] =
            kelvane::Parameter{static_cast<uint32_t>(atomStart), static_cast<uint32_t>(pos - atomStart), 1};
      }
      atomStart = pos + 1;
      const unsigned char c = block[bit];
      if (c == '(') {
        first[count] = kelvane::Parameter{0, kelvane::Parameter::kList, open};
        open = count++;
      } else if (c == ')' && open != kNoList) {
        kelvane::Parameter& list = first[open];
        const uint32_t index = open;
        open = list.span;
        list.span = count - index;
      }
    }
  }
  // An atom that runs to the end of the text without a delimiter needs no
  // element: it lies outside any list or in one still open there, and both
  // are left out below.
  store.Commit(count);

  // Lists still open at the end get the span of an empty list; the outermost
  // of them, and what follows it, is left out of the predicates.
  uint32_t stop = store.Size();
  while (open != kNoList) {
    kelvane::Parameter& list = first[open];
    stop = open;
    open = list.span;
    list.span = 1;
  }

  // The store is complete: make a predicate of every closed top-level list.
  const kelvane::ParameterList top = store.GetList(0, stop);
  if (!top.IsEmpty()) {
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
