#include "moraq/sexpreader.h"

#include <algorithm>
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

// Where a scan stopped.
struct Scan {
  uint32_t count = 0;       // elements written
  uint32_t open = kNoList;  // innermost list still open
  size_t end = 0;           // byte after the last one read
  uint32_t depth = 0;       // kFirstList only: deepest nesting
  bool closed = false;      // kFirstList only: the first list was closed
};

// One pass over the store's text copy, writing the elements in place at
// `first`: every element takes at least one byte of text, so there is room
// for all of them. The lists not yet closed form a stack linked through their
// span fields, so nesting depth costs neither memory nor recursion; closing a
// list stores its real span. Stray ')' outside any list are skipped; atoms
// outside any list are stored like any other, which spares the question for
// every atom.
//
// kFirstList stops after the ')' that closes the first top-level list and
// counts the nesting on the way; the agent's messages take the other
// instance, which does neither.
template <bool kFirstList>
Scan ScanText(const char* text, uint32_t size, kelvane::Parameter* first) {
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
  Scan scan;
  uint32_t count = 0;       // elements written
  uint32_t open = kNoList;  // index of the innermost open list
  size_t atomStart = 0;     // first byte after the last delimiter
  uint32_t depth = 0;       // kFirstList: lists open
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
        if constexpr (kFirstList) scan.depth = std::max(scan.depth, ++depth);
      } else if (c == ')' && open != kNoList) {
        kelvane::Parameter& list = first[open];
        const uint32_t index = open;
        open = list.span;
        list.span = count - index;
        if constexpr (kFirstList) {
          if (--depth == 0) {
            scan.count = count;
            scan.open = open;
            scan.end = pos + 1;
            scan.closed = true;
            return scan;
          }
        }
      }
    }
  }
  // An atom that runs to the end of the text without a delimiter needs no
  // element: it lies outside any list or in one still open there, and both
  // are left out of every reading.
  scan.count = count;
  scan.open = open;
  scan.end = size;
  return scan;
}

// Copies `text` into `store`, scans it and closes the lists left open as
// empty ones; the number of elements before the outermost of them.
template <bool kFirstList>
uint32_t Read(std::string_view text, kelvane::ParameterStore* store, Scan* scan) {
  // Offsets and spans are 32-bit; no message comes near that size.
  if (text.size() >= std::numeric_limits<uint32_t>::max()) {
    store->Clear();
    *scan = Scan();
    return 0;
  }
  store->AssignText(text.data(), text.size());
  const uint32_t size = static_cast<uint32_t>(text.size());
  kelvane::Parameter* const first = store->Reserve(size);
  *scan = ScanText<kFirstList>(store->GetText().data(), size, first);
  store->Commit(scan->count);

  // Lists still open at the end get the span of an empty list.
  uint32_t stop = store->Size();
  for (uint32_t open = scan->open; open != kNoList;) {
    kelvane::Parameter& list = first[open];
    stop = open;
    open = list.span;
    list.span = 1;
  }
  return stop;
}

}  // namespace

uint32_t ReadSexp(std::string_view text, kelvane::ParameterStore* store) {
  Scan scan;
  return Read<false>(text, store, &scan);
}

SexpList ReadSexpList(std::string_view text, kelvane::ParameterStore* store) {
  Scan scan;
  Read<true>(text, store, &scan);
  SexpList list;
  list.depth = scan.depth;
  list.end = scan.end;
  list.closed = scan.closed;
  return list;
}

}  // namespace moraq
