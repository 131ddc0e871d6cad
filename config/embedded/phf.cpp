/*
 * Maps a path to a table slot in two steps: one SipHash yields three 32-bit numbers, then a stored
 * displacement pair shifts them to a slot. The tables are laid out for exactly this arithmetic, so
 * changing it here invalidates generated tables.
 */
#include "config/embedded/phf.hpp"

#include "config/embedded/siphash.hpp"

namespace quoma::config {

PhfHashes phf_hashes(std::string_view key, std::uint64_t table_key) {
  const SipHash128 hash = siphash128(kSip13, 0, table_key, as_bytes(key));
  return {static_cast<std::uint32_t>(hash.first >> 32), static_cast<std::uint32_t>(hash.first),
          static_cast<std::uint32_t>(hash.second)};
}

std::uint32_t phf_displace(const PhfHashes& hashes, Displacement pair, std::uint32_t slot_count) {
  // With d1 = 2, d2 = 3, f1 = 5, f2 = 4 and 7 slots: (3 + 10 + 4) % 7 = 3.
  return (pair.d2 + hashes.f1 * pair.d1 + hashes.f2) % slot_count;
}

std::uint32_t phf_slot(const PhfHashes& hashes, std::span<const Displacement> pairs,
                       std::uint32_t slot_count) {
  const auto pair_count = static_cast<std::uint32_t>(pairs.size());
  return phf_displace(hashes, pairs[hashes.g % pair_count], slot_count);
}

}  // namespace quoma::config
