#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quoma::config {

// One displacement pair of a hash-and-displace perfect hash table.
struct Displacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

// The three numbers a path hashes to: `g` picks the displacement pair, f1 and f2 are displaced.
struct PhfHashes {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

// SipHash-1-3-128 of the key's bytes with the keys 0 and `table_key`: g is bits 32-63 of the
// first half, f1 its bits 0-31, f2 bits 0-31 of the second half.
PhfHashes phf_hashes(std::string_view key, std::uint64_t table_key);

// (d2 + f1 * d1 + f2) mod slot_count in wrapping 32-bit arithmetic, where (d1, d2) is the pair
// at g mod the number of pairs. Both counts must be non-zero.
std::uint32_t phf_displace(const PhfHashes& hashes, Displacement pair, std::uint32_t slot_count);
std::uint32_t phf_slot(const PhfHashes& hashes, std::span<const Displacement> pairs,
                       std::uint32_t slot_count);

}  // namespace quoma::config
