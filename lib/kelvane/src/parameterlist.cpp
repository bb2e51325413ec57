#include "kelvane/parameterlist.h"

#include <charconv>
#include <cmath>

namespace kelvane {

namespace {

// The whole of `atom` as a finite float, without the locale.
bool ParseFloat(std::string_view atom, float& value) {
  if (atom.empty()) return false;
  float v = 0.0f;
  const char* const last = atom.data() + atom.size();
  const std::from_chars_result r = std::from_chars(atom.data(), last, v);
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// The whole of `atom` as decimal digits that fit an unsigned int.
bool ParseUnsigned(std::string_view atom, unsigned int& value) {
  if (atom.empty()) return false;
  unsigned int v = 0;
  const char* const last = atom.data() + atom.size();
  const std::from_chars_result r = std::from_chars(atom.data(), last, v, 10);
  if (r.ec != std::errc() || r.ptr != last) return false;
  value = v;
  return true;
}

}  // namespace

size_t ParameterList::GetSize() const {
  size_t n = 0;
  for (const_iterator it = begin(); it != end(); ++it) ++n;
  return n;
}

ParameterList ParameterList::GetNested(const_iterator it) const {
  if (it == end() || !it->IsList()) return ParameterList();
  const Parameter* p = &*it;
  return ParameterList(p + 1, p + p->span, mText);
}

std::string_view ParameterList::GetAtom(const_iterator it) const {
  if (it == end() || it->IsList()) return std::string_view();
  return std::string_view(mText + it->offset, it->length);
}

bool ParameterList::AdvanceValue(const_iterator& it, std::string& value) const {
  if (it == end() || it->IsList()) return false;
  value.assign(mText + it->offset, it->length);
  ++it;
  return true;
}

bool ParameterList::AdvanceValue(const_iterator& it, std::string_view& value) const {
  if (it == end() || it->IsList()) return false;
  value = std::string_view(mText + it->offset, it->length);
  ++it;
  return true;
}

bool ParameterList::AdvanceValue(const_iterator& it, float& value) const {
  if (it == end() || it->IsList()) return false;
  if (!ParseFloat(GetAtom(it), value)) return false;
  ++it;
  return true;
}

bool ParameterList::AdvanceValue(const_iterator& it, unsigned int& value) const {
  if (it == end() || it->IsList()) return false;
  if (!ParseUnsigned(GetAtom(it), value)) return false;
  ++it;
  return true;
}

bool ParameterList::AdvanceValue(const_iterator& it, tesk::Vector3f& value) const {
  const_iterator pos = it;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  if (!AdvanceValue(pos, x) || !AdvanceValue(pos, y) || !AdvanceValue(pos, z)) return false;
  value = tesk::Vector3f(x, y, z);
  it = pos;
  return true;
}

std::string ParameterList::ToString() const {
  // Walks the flat pre-order elements; `ends` holds where each open nested
  // list stops, so no recursion is needed however deep the nesting.
  std::string out;
  std::vector<const Parameter*> ends;
  bool blank = false;
  for (const Parameter* p = mFirst; p != mLast;) {
    while (!ends.empty() && ends.back() == p) {
      out += ')';
      ends.pop_back();
      blank = true;
    }
    if (blank) out += ' ';
    if (p->IsList()) {
      out += '(';
      ends.push_back(p + p->span);
      blank = false;
    } else {
      out.append(mText + p->offset, p->length);
      blank = true;
    }
    ++p;
  }
  out.append(ends.size(), ')');
  return out;
}

void ParameterStore::Clear() {
  mText.clear();
  mElements.clear();
}

void ParameterStore::AssignText(const char* data, size_t size) {
  mText.assign(data, size);
  mElements.clear();
}

void ParameterStore::AddAtom(uint32_t offset, uint32_t length) {
  mElements.push_back(Parameter{offset, length, 1});
}

void ParameterStore::AddWord(std::string_view word) {
  const uint32_t offset = static_cast<uint32_t>(mText.size());
  mText.append(word.data(), word.size());
  AddAtom(offset, static_cast<uint32_t>(word.size()));
}

uint32_t ParameterStore::OpenList() {
  const uint32_t index = Size();
  mElements.push_back(Parameter{0, Parameter::kList, 1});
  return index;
}

void ParameterStore::CloseList(uint32_t index) {
  if (index < Size()) mElements[index].span = Size() - index;
}

ParameterList ParameterStore::GetList(uint32_t first, uint32_t last) const {
  if (last > Size()) last = Size();
  if (first > last) first = last;
  const Parameter* base = mElements.data();
  return ParameterList(base + first, base + last, mText.data());
}

ParameterList ParameterStore::GetNested(uint32_t index) const {
  if (index >= Size() || !mElements[index].IsList()) return ParameterList();
  return GetList(index + 1, index + mElements[index].span);
}

}  // namespace kelvane
