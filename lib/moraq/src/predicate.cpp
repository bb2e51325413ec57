/*
 * Looks up single parameters by name, empties and fills predicate lists, and writes them back as
 * S-expression text.
 */
#include "moraq/predicate.h"

#include <array>

namespace moraq {

bool Predicate::FindParameter(Iterator& it, std::string_view name) {
  std::array<Iterator, 1> found;
  if (FindParameters<1>(it, {name}, found) == 0) return false;
  // Reached only on success, so `it` keeps its position when the name is missing.
  it = found[0];
  return true;
}

std::string Predicate::ToString() const {
  std::string out = "(";
  out.append(name.data(), name.size());
  if (!parameter.IsEmpty()) {
    // A nameless predicate gets no leading blank: "((a b) c)".
    if (!name.empty()) out += ' ';
    out += parameter.ToString();
  }
  out += ')';
  return out;
}

void PredicateList::Clear() {
  mStore.Clear();
  mList.clear();
}

void PredicateList::AddPredicate(std::string_view name, const kelvane::ParameterList& parameter) {
  Predicate p;
  p.name = name;
  p.parameter = parameter;
  mList.push_back(p);
}

std::string PredicateList::ToString() const {
  std::string out;
  for (const Predicate& p : mList) out += p.ToString();
  return out;
}

}  // namespace moraq
