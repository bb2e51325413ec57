#include "kelvane/parameterlist.h"

#include <charconv>
#include <cmath>

namespace kelvane {

namespace {

// Exact powers of ten as floats: 10^10 = 2^10 * 5^10 and 5^10 < 2^24.
constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The common short decimal, [-]digits[.digits], with a value below 2^24
// once the point is removed and at most 10 digits after the point. Both that
// integer and the power of ten are exact floats, so one float division gives
// the correctly rounded result, the same float that from_chars returns.
// False for anything else, which then takes the general path.
bool ParseShortDecimal(std::string_view atom, float& value) {
  // At most 9 characters: a sign, a point and at most 8 digits (below 10^8)
  // cannot overflow the 32-bit mantissa while it is read.
  if (atom.empty() || atom.size() > 9) return false;
  const char* p = atom.data();
  const char* const last = p + atom.size();
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  const char* const start = p;
  uint32_t mantissa = 0;
  unsigned digit = 0;
  while (p != last && (digit = static_cast<unsigned>(*p - '0')) < 10u) {
    mantissa = mantissa * 10u + digit;
    ++p;
  }
  if (p == start) return false;
  int decimals = 0;
  if (p != last) {
    // Then a point and at least one digit up to the end.
    if (*p != '.') return false;
    const char* const fraction = ++p;
    while (p != last && (digit = static_cast<unsigned>(*p - '0')) < 10u) {
      mantissa = mantissa * 10u + digit;
      ++p;
    }
    decimals = static_cast<int>(p - fraction);
    if (p != last || decimals == 0) return false;
  }
  if (mantissa > (1u << 24)) return false;
  const float magnitude = static_cast<float>(mantissa) / kPowersOfTen[decimals];
  value = negative ? -magnitude : magnitude;
  return true;
}

// The whole of `atom` as a finite float, without the locale.
bool ParseFloat(std::string_view atom, float& value) {
  if (atom.empty()) return false;
  if (ParseShortDecimal(atom, value)) return true;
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
  // Up to 9 digits cannot overflow; longer ones take the checked path.
  if (atom.size() <= 9) {
    unsigned int v = 0;
    for (char c : atom) {
      if (static_cast<unsigned>(c - '0') >= 10u) return false;
      v = v * 10u + static_cast<unsigned>(c - '0');
    }
    value = v;
    return true;
  }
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

bool ParameterList::AdvanceValue(const_iterator& it, std::string& value) const {
  if (it == end() || it->IsList()) return false;
  value.assign(mText + it->offset, it->length);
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
  mSize = 0;
}

void ParameterStore::AssignText(const char* data, size_t size) {
  mText.assign(data, size);
  mSize = 0;
}

void ParameterStore::AddWord(std::string_view word) {
  const uint32_t offset = static_cast<uint32_t>(mText.size());
  mText.append(word.data(), word.size());
  AddAtom(offset, static_cast<uint32_t>(word.size()));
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
