#include "moraq/predicate.h"

namespace moraq {

bool Predicate::DescentList(Iterator& it) {
  const kelvane::ParameterList& list = it.GetList();
  const kelvane::ParameterList::const_iterator pos = it.GetIterator();
  if (pos == list.end() || !pos->IsList()) return false;
  const kelvane::ParameterList nested = list.GetNested(pos);
  it = Iterator(nested, nested.begin());
  return true;
}

bool Predicate::FindParameter(Iterator& it, std::string_view name) {
  const kelvane::ParameterList& list = it.GetList();
  for (kelvane::ParameterList::const_iterator pos = it.GetIterator(); pos != list.end(); ++pos) {
    if (!pos->IsList()) continue;
    const kelvane::ParameterList nested = list.GetNested(pos);
    kelvane::ParameterList::const_iterator first = nested.begin();
    if (first == nested.end() || first->IsList() || nested.GetAtom(first) != name) continue;
    it = Iterator(nested, ++first);
    return true;
  }
  return false;
}

std::string Predicate::ToString() const {
  std::string out = "(";
  out.append(name.data(), name.size());
  if (!parameter.IsEmpty()) {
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
