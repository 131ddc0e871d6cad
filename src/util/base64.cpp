#include "src/util/base64.hpp"

#include <array>
#include <cstdint>

namespace quoma::util {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_reverse_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kReverse = make_reverse_table();

// The sextet of a character already shifted to its place in a group of four (position 0 is
// the highest), or kBadGroup, which no valid group sets, for a character outside the alphabet.
constexpr std::uint32_t kBadGroup = 1U << 24;
constexpr std::array<std::uint32_t, 256> make_placed_table(int position) {
  std::array<std::uint32_t, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    table[c] =
        kReverse[c] == kInvalid ? kBadGroup : std::uint32_t{kReverse[c]} << (6 * (3 - position));
  }
  return table;
}
constexpr std::array<std::array<std::uint32_t, 256>, 4> kPlaced = {
    make_placed_table(0), make_placed_table(1), make_placed_table(2), make_placed_table(3)};

std::uint8_t sextet(char c) { return kReverse[static_cast<unsigned char>(c)]; }

}  // namespace

std::string base64_encode(std::span<const std::byte> bytes) {
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* to = out.data();
  const auto byte_at = [&bytes](std::size_t i) { return std::to_integer<std::uint32_t>(bytes[i]); };
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (byte_at(i) << 16) | (byte_at(i + 1) << 8) | byte_at(i + 2);
    to[0] = kAlphabet[(group >> 18) & 0x3F];
    to[1] = kAlphabet[(group >> 12) & 0x3F];
    to[2] = kAlphabet[(group >> 6) & 0x3F];
    to[3] = kAlphabet[group & 0x3F];
    to += 4;
  }
  // A last group of one or two bytes keeps the "=" the text was filled with.
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    const std::uint32_t group = (byte_at(i) << 16) | (rest == 2 ? byte_at(i + 1) << 8 : 0);
    to[0] = kAlphabet[(group >> 18) & 0x3F];
    to[1] = kAlphabet[(group >> 12) & 0x3F];
    if (rest == 2) to[2] = kAlphabet[(group >> 6) & 0x3F];
  }
  return out;
}

std::string base64_encode(std::string_view bytes) {
  return base64_encode(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

std::optional<std::vector<std::byte>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::vector<std::byte>();
  const std::size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<std::byte> out(text.size() / 4 * 3 - padding);
  std::byte* to = out.data();
  // Every group but a padded last one: four sextets, three bytes.
  const std::size_t whole = padding == 0 ? text.size() : text.size() - 4;
  const auto* from = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < whole; i += 4) {
    const std::uint32_t group = kPlaced[0][from[i]] | kPlaced[1][from[i + 1]] |
                                kPlaced[2][from[i + 2]] | kPlaced[3][from[i + 3]];
    if ((group & kBadGroup) != 0) return std::nullopt;
    to[0] = static_cast<std::byte>(group >> 16);
    to[1] = static_cast<std::byte>((group >> 8) & 0xFF);
    to[2] = static_cast<std::byte>(group & 0xFF);
    to += 3;
  }
  if (padding == 0) return out;
  // The padded last group: two or three sextets, and the bits they leave unused must be zero, so
  // that each text has one meaning.
  const std::size_t last = text.size() - 4;
  const std::size_t data_chars = 4 - padding;
  std::uint32_t group = 0;
  for (std::size_t j = 0; j < 4; ++j) {
    std::uint8_t value = 0;
    if (j < data_chars) {
      value = sextet(text[last + j]);
      if (value == kInvalid) return std::nullopt;
    }
    group = (group << 6) | value;
  }
  if (data_chars == 2 && (group & 0xFFFF) != 0) return std::nullopt;
  if (data_chars == 3 && (group & 0xFF) != 0) return std::nullopt;
  to[0] = static_cast<std::byte>(group >> 16);
  if (data_chars == 3) to[1] = static_cast<std::byte>((group >> 8) & 0xFF);
  return out;
}

Base64Text Base64Text::of_bytes(std::vector<std::byte> bytes) {
  Base64Text value;
  value.raw_ = std::move(bytes);
  return value;
}

std::size_t Base64Text::text_size() const {
  return raw_ ? base64_length(raw_->size()) : text_.size();
}

std::string Base64Text::text() const { return raw_ ? base64_encode(*raw_) : text_; }

std::optional<std::span<const std::byte>> Base64Text::bytes() {
  if (!raw_) {
    // A text that decodes is the one canonical text of its bytes, so the bytes can stand for it.
    raw_ = base64_decode(text_);
    if (!raw_) return std::nullopt;
    std::string().swap(text_);
  }
  return std::span<const std::byte>(*raw_);
}

}  // namespace quoma::util
