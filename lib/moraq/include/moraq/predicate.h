// Parsed predicates: a name and its parameter list, with the helpers the
// world model uses to walk them.
//
//   (GameState (time 0) (playmode BeforeKickOff))
//   name "GameState", parameters (time 0) (playmode BeforeKickOff)
#ifndef MORAQ_PREDICATE_H_
#define MORAQ_PREDICATE_H_

#include <string>
#include <string_view>
#include <vector>

#include "kelvane/parameterlist.h"

namespace moraq {

class Predicate {
 public:
  /// A list and a position in it.
  class Iterator {
   public:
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
  static bool DescentList(Iterator& it);
  /// Finds the first nested list at or after `it`, within `it`'s list, whose
  /// first element is the word `name`; on success `it` points at the element
  /// after the name (inside that list). On failure `it` is unchanged.
  static bool FindParameter(Iterator& it, std::string_view name);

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
