#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A set of things held elsewhere (sections and lines of a text), each known by
// a 32-bit number (its place in the text), in one flat table of eight bytes a
// slot (the number and 32 bits of its thing's hash), at most half of them
// used. The set does not see the things: each call gives the hash of the one
// looked for and tells whether an entry of the same hash stands for it. So an
// index of a file's millions of lines costs some bytes a line, not an object
// each.
class TOffsetSet {
 public:
  using TEntry = std::uint32_t;

  // The entry that stands for the thing of this hash that `same` accepts.
  template <typename TSame>
  std::optional<TEntry> Find(std::uint64_t hash, const TSame& same) const {
    if (FSlots.empty()) return std::nullopt;
    const auto hash32 = static_cast<std::uint32_t>(hash);
    for (std::size_t slot = SlotOf(hash32);; slot = (slot + 1) & (FSlots.size() - 1)) {
      const TSlot& s = FSlots[slot];
      if (s.Entry == kEmpty) return std::nullopt;
      if (s.Hash == hash32 && same(s.Entry)) return s.Entry;
    }
  }

  // Adds the entry, which must stand for nothing in the set yet.
  void Add(TEntry entry, std::uint64_t hash) {
    if (2 * (FCount + 1) > FSlots.size()) Grow();
    Place({entry, static_cast<std::uint32_t>(hash)});
    ++FCount;
  }

 private:
  static constexpr TEntry kEmpty = ~TEntry{0};

  struct TSlot {
    TEntry Entry = kEmpty;
    std::uint32_t Hash = 0;
  };

  std::size_t SlotOf(std::uint32_t hash) const {
    // The high bits of a multiplicative mix: hashes that differ only in their
    // high bits spread over the table too.
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> FShift);
  }

  void Place(const TSlot& placed) {
    std::size_t slot = SlotOf(placed.Hash);
    while (FSlots[slot].Entry != kEmpty) slot = (slot + 1) & (FSlots.size() - 1);
    FSlots[slot] = placed;
  }

  void Grow() {
    std::vector<TSlot> old(FSlots.empty() ? 8 : 2 * FSlots.size());
    old.swap(FSlots);
    FShift = 64;
    for (std::size_t size = FSlots.size(); size > 1; size /= 2) --FShift;
    for (const TSlot& slot : old) {
      if (slot.Entry != kEmpty) Place(slot);
    }
  }

  std::vector<TSlot> FSlots;
  std::size_t FCount = 0;
  unsigned FShift = 64;
};
