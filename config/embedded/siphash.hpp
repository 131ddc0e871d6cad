#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quoma::config {

// The keyed hash SipHash-c-d (Aumasson and Bernstein) with the number of compression rounds `c`
// and finalisation rounds `d` as parameters: 2-4 is the reference variant, 1-3 the one the
// embedded file tables use.
struct SipRounds {
  int compression;
  int finalization;
};
inline constexpr SipRounds kSip24{2, 4};
inline constexpr SipRounds kSip13{1, 3};

// The 128-bit form, as its two 64-bit halves: `first` is the half finished first.
struct SipHash128 {
  std::uint64_t first;
  std::uint64_t second;
};

std::uint64_t siphash64(SipRounds rounds, std::uint64_t k0, std::uint64_t k1,
                        std::span<const std::byte> message);
SipHash128 siphash128(SipRounds rounds, std::uint64_t k0, std::uint64_t k1,
                      std::span<const std::byte> message);

inline std::span<const std::byte> as_bytes(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

}  // namespace quoma::config
