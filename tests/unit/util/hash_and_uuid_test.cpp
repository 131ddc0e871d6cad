/*
 * Checks SHA-256 against known digests and version 4 UUIDs for shape, uniqueness and fixed bits.
 * Hashes are compared as lower-case hex, so the hex encoder is exercised along with them.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "src/util/hex.hpp"
#include "src/util/sha256.hpp"
#include "src/util/uuid.hpp"

namespace quoma::util {
namespace {

TEST(Sha256, MatchesPublishedDigests) {
  EXPECT_EQ(hex_encode(sha256(std::string_view(""))),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex_encode(sha256(std::string_view("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // At 56 bytes the message leaves no room for the padding and length in its 64-byte block, so a
  // second block is hashed.
  EXPECT_EQ(hex_encode(sha256(
                std::string_view("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(UuidV4, HasTheCanonicalShapeAndVersionBits) {
  const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string id = uuid_v4();
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(UuidV4, ForcesVersionAndVariantWhateverTheRandomBytes) {
  std::array<std::byte, 16> ones;
  ones.fill(std::byte{0xFF});
  // Only two bytes are touched: the seventh turns from ff to 4f and the ninth from ff to bf. From
  // zeros they become 40 and 80.
  EXPECT_EQ(uuid_v4_from_bytes(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  std::array<std::byte, 16> zeros{};
  EXPECT_EQ(uuid_v4_from_bytes(zeros), "00000000-0000-4000-8000-000000000000");
}

}  // namespace
}  // namespace quoma::util
