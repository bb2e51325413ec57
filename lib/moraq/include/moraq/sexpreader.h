// The S-expression grammar of the tree: the agent's perception parser
// (SexpParser) and the simulator's command reader both read their texts
// here, and need nothing of the object framework to do so.
//
// Grammar: atoms are runs of bytes other than blanks (space, tab, CR, LF),
// '(' and ')'; lists are atoms and lists in brackets. A bracket therefore
// never belongs to an atom. The reader never recurses and never reads
// outside the text, whatever the bytes.
//
// The elements land in a kelvane::ParameterStore (kelvane/parameterlist.h):
// the text's copy and its atoms and lists, flattened in pre-order.
#ifndef MORAQ_SEXPREADER_H_
#define MORAQ_SEXPREADER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kelvane/parameterlist.h"

namespace moraq {

/// A blank of the grammar: space, tab, CR or LF.
inline bool IsSexpBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// Replaces what `store` holds with a copy of `text` and its elements:
/// top-level atoms (such as a message's kind letter) and lists alike; an
/// atom that runs to the very end of the text, outside every closed list,
/// may be left out. A ')' that closes no list is skipped. Lists still open at the end of the
/// text get the span of an empty list, and the elements after them stay in
/// the store as they were read.
///
/// Returns the number of elements before the outermost list left open, that
/// is, of the complete top-level elements with their contents; the store's
/// Size() when every list was closed. Once the store has held a text as long,
/// nothing is allocated.
uint32_t ReadSexp(std::string_view text, kelvane::ParameterStore* store);

/// What ReadSexpList found.
struct SexpList {
  bool closed = false;  // the first list's ')' came
  size_t end = 0;       // the byte after that ')', or the text's size
  uint32_t depth = 0;   // deepest nesting of lists read, the first list being 1
};

/// Like ReadSexp, but stops after the ')' that closes the first list of
/// `text` (for a text that holds one list, such as a command); the bytes
/// after it are neither read nor stored. An element that starts the text
/// before that list is stored at the top level, as ReadSexp does.
SexpList ReadSexpList(std::string_view text, kelvane::ParameterStore* store);

}  // namespace moraq

#endif  // MORAQ_SEXPREADER_H_
