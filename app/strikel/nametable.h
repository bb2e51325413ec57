// A table from names to values for the world model's name lookups (play
// modes, seen objects): filled once at start-up, then read for every item of
// every message. Open addressing over a power-of-two slot array; a lookup
// hashes the name and in the common case compares one entry. Lookups never
// allocate. Names compare as exact, case-sensitive byte strings.
//
// A name of up to 8 bytes (every name the world model has) is packed into
// one word, its first byte lowest, which hashes it with one multiplication
// and compares it with one comparison; a longer name is hashed with FNV-1a
// and compared byte by byte.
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
    const Key key = KeyOf(name, std::string_view());
    if (!mSlots.empty()) {
      const int32_t entry = mSlots[SlotOf(key, name, std::string_view())];
      if (entry >= 0) return mEntries[static_cast<size_t>(entry)].value;
    }
    // Keep at most half of the slots in use, so that probes stay short.
    if (2 * (mEntries.size() + 1) > mSlots.size()) Rehash(mSlots.empty() ? 16 : 2 * mSlots.size());
    mEntries.push_back(Entry{std::string(name), V(), key});
    mSlots[SlotOf(key, name, std::string_view())] = static_cast<int32_t>(mEntries.size() - 1);
    return mEntries.back().value;
  }

  /// The value under `name`; null if absent.
  const V* Find(std::string_view name) const { return Find(name, std::string_view()); }
  /// The value under the name `prefix` followed by `suffix`, without forming
  /// that name; null if absent.
  const V* Find(std::string_view prefix, std::string_view suffix) const {
    if (mSlots.empty()) return nullptr;
    const int32_t entry = mSlots[SlotOf(KeyOf(prefix, suffix), prefix, suffix)];
    return entry >= 0 ? &mEntries[static_cast<size_t>(entry)].value : nullptr;
  }

  void clear() {
    mEntries.clear();
    mSlots.assign(mSlots.size(), -1);
  }
  size_t size() const { return mEntries.size(); }

 private:
  static constexpr size_t kPackedBytes = 8;

  struct Key {
    uint64_t packed;  // the bytes of a name of up to 8 bytes; 0 for longer ones
    size_t length;
    uint32_t hash;
  };

  struct Entry {
    std::string name;
    V value;
    Key key;
  };

  // The key of the name `prefix` followed by `suffix`.
  static Key KeyOf(std::string_view prefix, std::string_view suffix) {
    const size_t length = prefix.size() + suffix.size();
    if (length <= kPackedBytes) {
      uint64_t packed = 0;
      unsigned shift = 0;
      for (char c : prefix) {
        packed |= uint64_t{static_cast<unsigned char>(c)} << shift;
        shift += 8;
      }
      for (char c : suffix) {
        packed |= uint64_t{static_cast<unsigned char>(c)} << shift;
        shift += 8;
      }
      // The length counts too: a NUL byte packs as no byte at all.
      const uint64_t mixed = (packed + length) * 0x9e3779b97f4a7c15u;
      return Key{packed, length, static_cast<uint32_t>(mixed >> 32)};
    }
    uint32_t h = 2166136261u;
    for (char c : prefix) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    for (char c : suffix) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return Key{0, length, h};
  }

  static bool SameBytes(const char* a, std::string_view b) {
    for (size_t i = 0; i < b.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  static bool SameName(const Entry& e, const Key& key, std::string_view prefix, std::string_view suffix) {
    if (e.key.hash != key.hash || e.key.length != key.length) return false;
    if (key.length <= kPackedBytes) return e.key.packed == key.packed;
    return SameBytes(e.name.data(), prefix) && SameBytes(e.name.data() + prefix.size(), suffix);
  }

  // The slot that holds the name, or the free slot where it would go. There
  // must be slots; at least half of them are free, so the probe ends.
  size_t SlotOf(const Key& key, std::string_view prefix, std::string_view suffix) const {
    const size_t mask = mSlots.size() - 1;
    for (size_t i = key.hash & mask;; i = (i + 1) & mask) {
      const int32_t entry = mSlots[i];
      if (entry < 0 || SameName(mEntries[static_cast<size_t>(entry)], key, prefix, suffix)) return i;
    }
  }

  void Rehash(size_t slots) {
    mSlots.assign(slots, -1);
    const size_t mask = slots - 1;
    for (size_t e = 0; e < mEntries.size(); ++e) {
      size_t i = mEntries[e].key.hash & mask;
      while (mSlots[i] >= 0) i = (i + 1) & mask;
      mSlots[i] = static_cast<int32_t>(e);
    }
  }

  std::vector<Entry> mEntries;  // in insertion order
  std::vector<int32_t> mSlots;  // index into mEntries, -1 when free
};

#endif  // STRIKEL_NAMETABLE_H_
