/*
 * Checks siphash64 and siphash128 against published vectors, then the link from the 128-bit hash
 * to the values that place a path in the file tables. The vectors use SipHash-2-4, while the
 * tables use the faster 1-3 variant of the same code. A change in either hash would move paths to
 * other slots, so tables built earlier would no longer match.
 */
#include "config/embedded/siphash.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "config/embedded/phf.hpp"

namespace quoma::config {
namespace {

// The reference key 00 01 .. 0f and the message 00 01 .. (length - 1).
constexpr std::uint64_t kK0 = 0x0706050403020100ULL;
// Key bytes 08 to 0f read as a little-endian number, so the first byte ends up lowest.
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

std::vector<std::byte> message(std::size_t length) {
  std::vector<std::byte> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::byte>(i);
  return bytes;
}

// The vectors are printed as bytes, lowest first, so the loop starts from the last one: 31 0e 0e
// dd 47 db 6f 72 becomes 0x726fdb47dd0e0e31.
std::uint64_t le64(const std::array<std::uint8_t, 8>& bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

TEST(SipHash24, ReproducesThe64BitReferenceVectors) {
  // The example of the SipHash paper: 15 bytes give a129ca6149be45e5.
  EXPECT_EQ(siphash64(kSip24, kK0, kK1, message(15)), 0xa129ca6149be45e5ULL);
  EXPECT_EQ(siphash64(kSip24, kK0, kK1, message(0)),
            le64({0x31, 0x0e, 0x0e, 0xdd, 0x47, 0xdb, 0x6f, 0x72}));
  EXPECT_EQ(siphash64(kSip24, kK0, kK1, message(63)),
            le64({0x72, 0x45, 0x06, 0xeb, 0x4c, 0x32, 0x8a, 0x95}));
}

// SipHash reads blocks of 8 bytes, so the lengths sit around that edge: no input, one byte, one
// short of a block, a full block, and a tail of seven bytes after one block (15) or seven (63).
TEST(SipHash24, ReproducesThe128BitReferenceVectors) {
  struct Case {
    std::size_t length;
    std::array<std::uint8_t, 16> tag;
  };
  const Case cases[] = {
      {0,
       {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02,
        0x93}},
      {1,
       {0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76, 0x59, 0x11, 0x9b, 0x22, 0xfc,
        0x45}},
      {7,
       {0xa1, 0xf1, 0xeb, 0xbe, 0xd8, 0xdb, 0xc1, 0x53, 0xc0, 0xb8, 0x4a, 0xa6, 0x1f, 0xf0, 0x82,
        0x39}},
      {8,
       {0x3b, 0x62, 0xa9, 0xba, 0x62, 0x58, 0xf5, 0x61, 0x0f, 0x83, 0xe2, 0x64, 0xf3, 0x14, 0x97,
        0xb4}},
      {15,
       {0x54, 0x93, 0xe9, 0x99, 0x33, 0xb0, 0xa8, 0x11, 0x7e, 0x08, 0xec, 0x0f, 0x97, 0xcf, 0xc3,
        0xd9}},
      {63,
       {0x51, 0x50, 0xd1, 0x77, 0x2f, 0x50, 0x83, 0x4a, 0x50, 0x3e, 0x06, 0x9a, 0x97, 0x3f, 0xbd,
        0x7c}},
  };
  // The first 8 bytes of the tag are the first word and the last 8 the second, each little-endian.
  for (const Case& c : cases) {
    const SipHash128 hash = siphash128(kSip24, kK0, kK1, message(c.length));
    std::array<std::uint8_t, 8> first{};
    std::array<std::uint8_t, 8> second{};
    std::copy_n(c.tag.begin(), 8, first.begin());
    std::copy_n(c.tag.begin() + 8, 8, second.begin());
    EXPECT_EQ(hash.first, le64(first)) << c.length;
    EXPECT_EQ(hash.second, le64(second)) << c.length;
  }
}

TEST(SipHash13, DiffersFromTheReferenceVariantAndFeedsTheTableHashes) {
  const auto bytes = message(15);
  const SipHash128 reference = siphash128(kSip24, kK0, kK1, bytes);
  const SipHash128 fast = siphash128(kSip13, kK0, kK1, bytes);
  EXPECT_NE(reference.first, fast.first);

  // The table key is the second key word and the first is zero. The first hash word supplies g
  // from its upper half and f1 from its lower half; f2 is the lower half of the second word.
  const SipHash128 keyed = siphash128(kSip13, 0, 42, as_bytes("/index.html"));
  const PhfHashes hashes = phf_hashes("/index.html", 42);
  EXPECT_EQ(hashes.g, static_cast<std::uint32_t>(keyed.first >> 32));
  EXPECT_EQ(hashes.f1, static_cast<std::uint32_t>(keyed.first));
  EXPECT_EQ(hashes.f2, static_cast<std::uint32_t>(keyed.second));
}

}  // namespace
}  // namespace quoma::config
