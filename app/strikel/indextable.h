// A value for each of the small integer keys 0 to N-1 (the world model's
// objects), in fixed storage: setting and finding are an index and a flag,
// and nothing is ever allocated. Keys outside the range are never stored, so
// finding one finds nothing.
#ifndef STRIKEL_INDEXTABLE_H_
#define STRIKEL_INDEXTABLE_H_

#include <cstddef>

template <class T, int N>
class IndexTable {
 public:
  static constexpr int kSize = N;

  static bool InRange(int key) { return key >= 0 && key < N; }

  /// The value under `key`; null if none was set.
  const T* Find(int key) const { return InRange(key) && mHas[key] ? &mValue[key] : nullptr; }
  T* Find(int key) { return InRange(key) && mHas[key] ? &mValue[key] : nullptr; }
  /// Sets the value under `key`; a key outside the range is ignored.
  void Set(int key, const T& value) {
    if (!InRange(key)) return;
    mValue[key] = value;
    mHas[key] = true;
  }
  /// Forgets the value under `key`, if any.
  void Erase(int key) {
    if (InRange(key)) mHas[key] = false;
  }
  void Clear() {
    for (bool& has : mHas) has = false;
  }

 private:
  T mValue[N] = {};
  bool mHas[N] = {};
};

#endif  // STRIKEL_INDEXTABLE_H_
