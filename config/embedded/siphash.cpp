/*
 * Computes the keyed hash in its 64-bit and 128-bit forms over a span of bytes. Both entry points
 * seed a four-word state from the two key halves, absorb the message eight bytes at a time, alter
 * the state to mark the end of input, then run the finalisation rounds and fold the words
 * together. The state lives on the stack of one call, so calls share nothing.
 */
#include "config/embedded/siphash.hpp"

#include <bit>

namespace quoma::config {
namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  SipState(std::uint64_t k0, std::uint64_t k1)
      : v0(k0 ^ 0x736f6d6570736575ULL),
        v1(k1 ^ 0x646f72616e646f6dULL),
        v2(k0 ^ 0x6c7967656e657261ULL),
        v3(k1 ^ 0x7465646279746573ULL) {}

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void rounds(int count) {
    for (int i = 0; i < count; ++i) round();
  }

  void compress(std::uint64_t word, int count) {
    v3 ^= word;
    rounds(count);
    v0 ^= word;
  }

  std::uint64_t digest() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// Takes at most eight bytes, since a shift of 64 or more is undefined; bytes 01 02 give 0x0201 on
// any host.
std::uint64_t load_le(std::span<const std::byte> bytes) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    word |= std::to_integer<std::uint64_t>(bytes[i]) << (8 * i);
  }
  return word;
}

// Absorbs the message and its length byte; ready for finalisation.
void absorb(SipState& state, int compression, std::span<const std::byte> message) {
  const std::size_t whole = message.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8)
    state.compress(load_le(message.subspan(i, 8)), compression);
  // The tail has 0 to 7 bytes, which leaves the top byte free for the length modulo 256. Ten bytes
  // give whole = 8, two bytes in bits 0 to 15 and 10 in bits 56 to 63.
  const std::uint64_t last =
      load_le(message.subspan(whole)) | (static_cast<std::uint64_t>(message.size() & 0xFF) << 56);
  state.compress(last, compression);
}

}  // namespace

std::uint64_t siphash64(SipRounds rounds, std::uint64_t k0, std::uint64_t k1,
                        std::span<const std::byte> message) {
  SipState state(k0, k1);
  absorb(state, rounds.compression, message);
  state.v2 ^= 0xFF;
  state.rounds(rounds.finalization);
  return state.digest();
}

SipHash128 siphash128(SipRounds rounds, std::uint64_t k0, std::uint64_t k1,
                      std::span<const std::byte> message) {
  SipState state(k0, k1);
  state.v1 ^= 0xEE;
  absorb(state, rounds.compression, message);
  state.v2 ^= 0xEE;
  state.rounds(rounds.finalization);
  const std::uint64_t first = state.digest();
  // digest() leaves the state as it is, so the second half continues from the first; this change
  // and the further rounds set them apart.
  state.v1 ^= 0xDD;
  state.rounds(rounds.finalization);
  return {first, state.digest()};
}

}  // namespace quoma::config
