// A plain reading of the S-expression grammar, without the parser: what the
// parser's tests and its fuzz target compare the parser with.
#ifndef MORAQ_TESTS_REFERENCE_READING_H_
#define MORAQ_TESTS_REFERENCE_READING_H_

#include <string>
#include <utility>
#include <vector>

namespace moraq_test {

/// Blanks and brackets end an atom.
inline bool IsDelimiter(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')';
}

/// A plain reading of the grammar: atoms are runs of bytes other than blanks
/// and brackets, every closed top-level list is a predicate (named by its
/// first element if that is an atom), text outside lists and an unclosed
/// list at the end are ignored. Returns the predicates as the list's
/// ToString writes them, "null" for none. Builds bottom-up, without
/// recursion.
inline std::string ReferenceCanonical(const std::string& text) {
  struct Open {
    std::vector<std::string> elements;
    bool firstIsAtom = false;
  };
  std::vector<Open> open;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '(') {
      open.emplace_back();
      ++i;
    } else if (c == ')') {
      ++i;
      if (open.empty()) continue;
      Open done = std::move(open.back());
      open.pop_back();
      if (open.empty()) {
        // A predicate: "(name params)", "(name)", "(params)" or "()".
        size_t first = 0;
        std::string line = "(";
        if (!done.elements.empty() && done.firstIsAtom) {
          line += done.elements[0];
          first = 1;
          if (done.elements.size() > 1) line += ' ';
        }
        for (size_t k = first; k < done.elements.size(); ++k) {
          if (k > first) line += ' ';
          line += done.elements[k];
        }
        out += line + ")";
      } else {
        std::string nested = "(";
        for (size_t k = 0; k < done.elements.size(); ++k) {
          if (k > 0) nested += ' ';
          nested += done.elements[k];
        }
        nested += ')';
        open.back().elements.push_back(std::move(nested));
      }
    } else if (IsDelimiter(c)) {
      ++i;
    } else {
      const size_t start = i;
      while (i < text.size() && !IsDelimiter(text[i])) ++i;
      if (!open.empty()) {
        if (open.back().elements.empty()) open.back().firstIsAtom = true;
        open.back().elements.push_back(text.substr(start, i - start));
      }
    }
  }
  return out.empty() ? "null" : out;
}

}  // namespace moraq_test

#endif  // MORAQ_TESTS_REFERENCE_READING_H_
