#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quoma::util {

// Standard base64 (RFC 4648 alphabet "A-Za-z0-9+/"), always padded with "=".
std::string base64_encode(std::span<const std::byte> bytes);
std::string base64_encode(std::string_view bytes);

// Strict decoding: the length must be a multiple of four, padding appears only as the last one or
// two characters, the bits left over by the padding are zero, and no other character (whitespace
// and the URL-safe "-_" included) is accepted. nullopt when any rule is broken.
std::optional<std::vector<std::byte>> base64_decode(std::string_view text);

// The length of the padded base64 text of `byte_count` bytes.
constexpr std::size_t base64_length(std::size_t byte_count) { return (byte_count + 2) / 3 * 4; }

// A base64 argument as it reached the host: its text, or the bytes that text stands for when the
// channel carried those instead (a text that is their canonical base64). Either way it reads as
// the text would; the text of bytes is built only when asked for.
class Base64Text {
 public:
  Base64Text() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): a text is read as itself.
  Base64Text(std::string text) : text_(std::move(text)) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  Base64Text(const char* text) : text_(text) {}
  static Base64Text of_bytes(std::vector<std::byte> bytes);

  std::size_t text_size() const;
  std::string text() const;
  // The bytes the text stands for, by base64_decode's rules; nullopt when the text breaks one.
  // The view lasts as long as this value.
  std::optional<std::span<const std::byte>> bytes();

 private:
  std::string text_;
  std::optional<std::vector<std::byte>> raw_;  // once set, the text is theirs and text_ is unused
};

}  // namespace quoma::util
