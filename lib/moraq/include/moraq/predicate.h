// Parsed predicates: a name and its parameter list, with the helpers the
// world model uses to walk them.
//
//   (GameState (time 0) (playmode BeforeKickOff))
//   name "GameState", parameters (time 0) (playmode BeforeKickOff)
#ifndef MORAQ_PREDICATE_H_
#define MORAQ_PREDICATE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvane/parameterlist.h"

namespace moraq {

class Predicate {
 public:
  /// A list and a position in it.
  class Iterator {
   public:
    /// An empty list, at its end.
    Iterator() = default;
    Iterator(const kelvane::ParameterList& list, kelvane::ParameterList::const_iterator it)
        : mList(list), mIter(it) {}
    /// The first parameter of `predicate`.
    explicit Iterator(const Predicate& predicate)
        : mList(predicate.parameter), mIter(predicate.parameter.begin()) {}

    /// The end of the same list.
    Iterator end() const { return Iterator(mList, mList.end()); }
    bool operator==(const Iterator& o) const { return mIter == o.mIter; }
    bool operator!=(const Iterator& o) const { return mIter != o.mIter; }
    /// The next element of the same list.
    Iterator& operator++() {
      ++mIter;
      return *this;
    }
    const kelvane::ParameterList& GetList() const { return mList; }
    const kelvane::ParameterList::const_iterator& GetIterator() const { return mIter; }
    kelvane::ParameterList::const_iterator& GetIterator() { return mIter; }

   private:
    kelvane::ParameterList mList;
    kelvane::ParameterList::const_iterator mIter;
  };

  /// Views into the owning PredicateList; valid while it lives.
  std::string_view name;
  kelvane::ParameterList parameter;

  Iterator begin() const { return Iterator(*this); }

  /// If the element at `it` is a nested list, moves `it` to that list's first
  /// element and returns true; otherwise leaves `it` and returns false.
  static bool DescentList(Iterator& it) {
    const kelvane::ParameterList& list = it.GetList();
    const kelvane::ParameterList::const_iterator pos = it.GetIterator();
    if (pos == list.end() || !pos->IsList()) return false;
    const kelvane::ParameterList nested = list.GetNested(pos);
    it = Iterator(nested, nested.begin());
    return true;
  }
  /// Finds the first nested list at or after `it`, within `it`'s list, whose
  /// first element is the word `name`; on success `it` points at the element
  /// after the name (inside that list). On failure `it` is unchanged.
  static bool FindParameter(Iterator& it, std::string_view name);
  /// FindParameter for several names in one pass over `it`'s list: for each
  /// names[k] that is found, found[k] is set where FindParameter(it, names[k])
  /// would leave `it` and bit k of the result is set; found[k] of a name not
  /// found is left as it is. The names are distinct words (at most 32). The
  /// pass ends as soon as every name is found.
  ///
  /// Always inlined: callers pass constant names, and compared as constants
  /// they cost a fraction of a byte loop over unknown words (this runs for
  /// every seen object of every message).
  template <size_t N>
  [[gnu::always_inline]] static uint32_t FindParameters(const Iterator& it,
                                                        const std::array<std::string_view, N>& names,
                                                        std::array<Iterator, N>& found) {
    static_assert(N >= 1 && N <= 32, "one to 32 names");
    constexpr uint32_t kAll = N == 32 ? ~0u : (1u << N) - 1;
    // Read from a copy: `found` may hold `it`.
    const kelvane::ParameterList list = it.GetList();
    uint32_t present = 0;
    for (kelvane::ParameterList::const_iterator pos = it.GetIterator(); pos != list.end() && present != kAll;
         ++pos) {
      std::string_view word;
      kelvane::ParameterList nested;
      if (!NameOfList(list, pos, &word, &nested)) continue;
      const int k = IndexOfWord(word, names, std::make_index_sequence<N>());
      if (k >= 0 && (present & (1u << k)) == 0) {
        found[k] = Iterator(nested, ++nested.begin());
        present |= 1u << k;
      }
    }
    return present;
  }

  /// AdvanceValue of `it`'s list at `it`'s position.
  template <class T>
  static bool AdvanceValue(Iterator& it, T& value) {
    return it.GetList().AdvanceValue(it.GetIterator(), value);
  }
  /// FindParameter(it, name), then AdvanceValue(it, value); false if not found.
  template <class T>
  static bool AdvanceValue(Iterator& it, std::string_view name, T& value) {
    return FindParameter(it, name) && AdvanceValue(it, value);
  }
  /// The same on a copy of `it`.
  template <class T>
  static bool GetValue(const Iterator& it, std::string_view name, T& value) {
    Iterator copy = it;
    return AdvanceValue(copy, name, value);
  }
  template <class T>
  static bool GetValue(const Iterator& it, T& value) {
    Iterator copy = it;
    return AdvanceValue(copy, value);
  }

  /// "(name p1 p2 ...)".
  std::string ToString() const;

 private:
  /// If the element at `pos` of `list` is a nested list that starts with a
  /// word, that word and the nested list.
  static bool NameOfList(const kelvane::ParameterList& list, kelvane::ParameterList::const_iterator pos,
                         std::string_view* word, kelvane::ParameterList* nested) {
    if (!pos->IsList()) return false;
    *nested = list.GetNested(pos);
    const kelvane::ParameterList::const_iterator first = nested->begin();
    if (first == nested->end() || first->IsList()) return false;
    *word = nested->GetAtom(first);
    return true;
  }
  /// The index of `word` in `names`, -1 if it is none of them. Written out
  /// name by name, so that with constant names each comparison is one of
  /// known length against known bytes.
  template <size_t N, size_t... K>
  static int IndexOfWord(std::string_view word, const std::array<std::string_view, N>& names,
                         std::index_sequence<K...>) {
    int index = -1;
    static_cast<void>(((SameWord(word, names[K]) ? (index = static_cast<int>(K), true) : false) || ...));
    return index;
  }
  /// a == b, for a constant `b`: the size decides first, then the bytes are
  /// compared as a whole (a word of a known size needs no call).
  static bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), b.size()) == 0;
  }
};

/// The predicates of one message, in text order, with the storage their views
/// point into. Returned by a parser through a shared pointer; keep it only for
/// the call that uses it.
class PredicateList {
 public:
  using TList = std::vector<Predicate>;

  TList::const_iterator begin() const { return mList.begin(); }
  TList::const_iterator end() const { return mList.end(); }
  size_t GetSize() const { return mList.size(); }
  bool IsEmpty() const { return mList.empty(); }

  /// Storage for parsers: the text copy and the flattened elements, and the
  /// predicates, which must be added once the store is complete.
  kelvane::ParameterStore& GetStore() { return mStore; }
  const kelvane::ParameterStore& GetStore() const { return mStore; }
  void Clear();
  void AddPredicate(std::string_view name, const kelvane::ParameterList& parameter);

  /// Every predicate's ToString(), concatenated without separators.
  std::string ToString() const;

 private:
  kelvane::ParameterStore mStore;
  TList mList;
};

}  // namespace moraq

#endif  // MORAQ_PREDICATE_H_
