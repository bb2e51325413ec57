// Lists of values as parsers produce them: atoms (words and numbers) and
// nested lists, with readers that convert an element and step past it.
//
// Storage is flat. A ParameterStore holds one copy of the text and a vector of
// Parameter elements laid out in pre-order: a nested list is one element
// followed by the elements of its subtree, and its `span` says how many
// elements that subtree takes (itself included), so stepping to the next
// sibling is one addition. A ParameterList is a view of one list's elements;
// it stays valid while its store is neither changed nor destroyed.
#ifndef KELVANE_PARAMETERLIST_H_
#define KELVANE_PARAMETERLIST_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tesk/vector.h"

namespace kelvane {

struct Parameter {
  static constexpr uint32_t kList = 0xffffffffu;

  uint32_t offset;  // atom: first byte in the store's text
  uint32_t length;  // atom: number of bytes; kList for a nested list
  uint32_t span;    // elements of this subtree, itself included (1 for an atom)

  bool IsList() const { return length == kList; }
};

class ParameterList {
 public:
  /// Forward iterator over the elements of one list (not into nested lists).
  class const_iterator {
   public:
    const_iterator() = default;
    explicit const_iterator(const Parameter* p) : mP(p) {}
    const Parameter& operator*() const { return *mP; }
    const Parameter* operator->() const { return mP; }
    const_iterator& operator++() {
      mP += mP->span;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const const_iterator& o) const { return mP == o.mP; }
    bool operator!=(const const_iterator& o) const { return mP != o.mP; }

   private:
    const Parameter* mP = nullptr;
  };

  /// An empty list.
  ParameterList() = default;
  /// The elements [first, last) of a store whose text starts at `text`.
  ParameterList(const Parameter* first, const Parameter* last, const char* text)
      : mFirst(first), mLast(last), mText(text) {}

  const_iterator begin() const { return const_iterator(mFirst); }
  const_iterator end() const { return const_iterator(mLast); }
  bool IsEmpty() const { return mFirst == mLast; }
  /// Number of elements of this list (nested lists count as one); O(n).
  size_t GetSize() const;

  /// The elements of the nested list at `it`; an empty list if `it` is an atom.
  ParameterList GetNested(const_iterator it) const {
    if (it == end() || !it->IsList()) return ParameterList();
    const Parameter* p = &*it;
    return ParameterList(p + 1, p + p->span, mText);
  }
  /// The bytes of the atom at `it`; empty for a nested list.
  std::string_view GetAtom(const_iterator it) const {
    if (it == end() || it->IsList()) return std::string_view();
    return std::string_view(mText + it->offset, it->length);
  }

  // Value readers. Each converts the element at `it` and steps past it,
  // returning true; at the end of the list or when the element cannot be
  // converted it returns false and leaves both `it` and `value` unchanged.
  // Numbers are read without the locale, and the whole atom must be the number.

  /// Any atom, as its bytes.
  bool AdvanceValue(const_iterator& it, std::string& value) const;
  bool AdvanceValue(const_iterator& it, std::string_view& value) const {
    if (it == end() || it->IsList()) return false;
    value = std::string_view(mText + it->offset, it->length);
    ++it;
    return true;
  }
  /// A finite float ("12", "-0.5", "1e-3"); out-of-range, "nan" and "inf" fail.
  bool AdvanceValue(const_iterator& it, float& value) const;
  /// Decimal digits only, within range; a sign or a fraction fails.
  bool AdvanceValue(const_iterator& it, unsigned int& value) const;
  /// Three consecutive float atoms as x, y, z; all three or nothing.
  bool AdvanceValue(const_iterator& it, tesk::Vector3f& value) const;

  /// Like AdvanceValue on a copy of `it`.
  template <class T>
  bool GetValue(const const_iterator& it, T& value) const {
    const_iterator copy = it;
    return AdvanceValue(copy, value);
  }

  /// The elements written back as text, nested lists in brackets, separated
  /// by one blank: "time 0" for the inside of (time 0).
  std::string ToString() const;

 private:
  const Parameter* mFirst = nullptr;
  const Parameter* mLast = nullptr;
  const char* mText = nullptr;
};

/// Owner of one text copy and its flattened elements; reusable without new
/// allocations once its capacity has grown to the largest input.
class ParameterStore {
 public:
  /// Forgets text and elements, keeping the capacity.
  void Clear();
  /// Replaces the text with a copy of [data, data + size); atoms refer to it
  /// by offset. Clears the elements.
  void AssignText(const char* data, size_t size);
  const std::string& GetText() const { return mText; }

  /// Appends an atom for the text bytes [offset, offset + length).
  void AddAtom(uint32_t offset, uint32_t length) { Append(Parameter{offset, length, 1}); }
  /// Appends `word` to the text and an atom for it (builds lists by hand).
  void AddWord(std::string_view word);
  /// Appends a nested list element; its contents are the elements added
  /// until CloseList with the returned index.
  uint32_t OpenList() {
    const uint32_t index = Size();
    Append(Parameter{0, Parameter::kList, 1});
    return index;
  }
  void CloseList(uint32_t index) {
    if (index < Size()) mElements[index].span = Size() - index;
  }
  /// Number of elements stored.
  uint32_t Size() const { return mSize; }

  /// For parsers that write elements directly: room for `count` more
  /// elements behind the last one, valid until the store is changed. The
  /// elements written there count once Commit says how many there are.
  Parameter* Reserve(uint32_t count) {
    if (mElements.size() < static_cast<size_t>(mSize) + count)
      mElements.resize(static_cast<size_t>(mSize) + count);
    return mElements.data() + mSize;
  }
  /// Adds `count` elements written since Reserve (at most as many as reserved).
  void Commit(uint32_t count) { mSize += count; }
  /// The element at `index` < Size(), for parsers that finish lists in place.
  Parameter& At(uint32_t index) { return mElements[index]; }

  // Views; they stay valid until the store is changed.
  /// Elements [first, last) as one list (indices as Size() counts them).
  ParameterList GetList(uint32_t first, uint32_t last) const;
  /// The contents of the list element at `index`.
  ParameterList GetNested(uint32_t index) const;
  /// All top-level elements.
  ParameterList GetRoot() const { return GetList(0, Size()); }

 private:
  void Append(const Parameter& p) {
    if (mSize == mElements.size()) {
      mElements.push_back(p);
    } else {
      mElements[mSize] = p;
    }
    ++mSize;
  }

  std::string mText;
  // The first mSize elements are the store's; the vector keeps the room of
  // the largest text so far, so reuse neither allocates nor clears.
  std::vector<Parameter> mElements;
  uint32_t mSize = 0;
};

}  // namespace kelvane

#endif  // KELVANE_PARAMETERLIST_H_
