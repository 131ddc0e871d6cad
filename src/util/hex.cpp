/*
 * Writes bytes as hexadecimal text, looking up each half in a digit string.
 */
#include "src/util/hex.hpp"

#include <string_view>

namespace quoma::util {

std::string hex_encode(std::span<const std::byte> bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::byte b : bytes) {
    const auto value = std::to_integer<unsigned>(b);
    // High half first: 0x3C gives "3", then "c".
    out.push_back(kDigits[value >> 4]);
    out.push_back(kDigits[value & 0x0F]);
  }
  return out;
}

}  // namespace quoma::util
