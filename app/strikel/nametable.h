// A table from names to values for the world model's name lookups (play
// modes, seen objects): filled once at start-up, then read for every item of
// every message. Open addressing over a power-of-two slot array; a lookup
// hashes the name and in the common case compares one entry. Lookups never
// allocate. Names compare as exact, case-sensitive byte strings.
//
// Why not a standard container: with std::map<std::string, V, std::less<>>
// (the "Our" + id joined in a fixed buffer) a whole agent turn takes 11 % more
// instructions, with std::unordered_map<std::string_view, V> 5 % more
// (callgrind, a full-vision play-on turn); each seen object is one lookup.
#ifndef STRIKEL_NAMETABLE_H_
#define STRIKEL_NAMETABLE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

template <class V>
class NameTable {
 public:
  /// The value under `name`, inserted value-initialised if absent.
  V& operator[](std::string_view name) {
    const uint32_t hash = Hash(name, std::string_view());
    if (!mSlots.empty()) {
      const int32_t entry = mSlots[SlotOf(hash, name, std::string_view())];
      if (entry >= 0) return mEntries[static_cast<size_t>(entry)].value;
    }
    // Keep at most half of the slots in use, so that probes stay short.
    if (2 * (mEntries.size() + 1) > mSlots.size()) Rehash(mSlots.empty() ? 16 : 2 * mSlots.size());
    mEntries.push_back(Entry{std::string(name), V(), hash});
    mSlots[SlotOf(hash, name, std::string_view())] = static_cast<int32_t>(mEntries.size() - 1);
    return mEntries.back().value;
  }

  /// The value under `name`; null if absent.
  const V* Find(std::string_view name) const { return Find(name, std::string_view()); }
  /// The value under the name `prefix` followed by `suffix`, without forming
  /// that name; null if absent.
  const V* Find(std::string_view prefix, std::string_view suffix) const {
    if (mSlots.empty()) return nullptr;
    const int32_t entry = mSlots[SlotOf(Hash(prefix, suffix), prefix, suffix)];
    return entry >= 0 ? &mEntries[static_cast<size_t>(entry)].value : nullptr;
  }

  void clear() {
    mEntries.clear();
    mSlots.assign(mSlots.size(), -1);
  }
  size_t size() const { return mEntries.size(); }

 private:
  struct Entry {
    std::string name;
    V value;
    uint32_t hash;
  };

  // FNV-1a over the bytes of prefix and suffix in turn.
  static uint32_t Hash(std::string_view prefix, std::string_view suffix) {
    uint32_t h = 2166136261u;
    for (char c : prefix) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    for (char c : suffix) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  }

  // Names are a few bytes long: a plain loop beats a call to memcmp.
  static bool SameBytes(const char* a, std::string_view b) {
    for (size_t i = 0; i < b.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  static bool SameName(const Entry& e, uint32_t hash, std::string_view prefix, std::string_view suffix) {
    return e.hash == hash && e.name.size() == prefix.size() + suffix.size() &&
           SameBytes(e.name.data(), prefix) && SameBytes(e.name.data() + prefix.size(), suffix);
  }

  // The slot that holds the name, or the free slot where it would go. There
  // must be slots; at least half of them are free, so the probe ends.
  size_t SlotOf(uint32_t hash, std::string_view prefix, std::string_view suffix) const {
    const size_t mask = mSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const int32_t entry = mSlots[i];
      if (entry < 0 || SameName(mEntries[static_cast<size_t>(entry)], hash, prefix, suffix)) return i;
    }
  }

  void Rehash(size_t slots) {
    mSlots.assign(slots, -1);
    const size_t mask = slots - 1;
    for (size_t e = 0; e < mEntries.size(); ++e) {
      size_t i = mEntries[e].hash & mask;
      while (mSlots[i] >= 0) i = (i + 1) & mask;
      mSlots[i] = static_cast<int32_t>(e);
    }
  }

  std::vector<Entry> mEntries;  // in insertion order
  std::vector<int32_t> mSlots;  // index into mEntries, -1 when free
};

#endif  // STRIKEL_NAMETABLE_H_
