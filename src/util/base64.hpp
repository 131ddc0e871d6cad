#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quoma::util {

// Standard base64 (RFC 4648 alphabet "A-Za-z0-9+/"), always padded with "=".
std::string base64_encode(std::span<const std::byte> bytes);
std::string base64_encode(std::string_view bytes);

// Strict decoding: the length must be a multiple of four, padding appears only as the last one or
// two characters, the bits left over by the padding are zero, and no other character (whitespace
// and the URL-safe "-_" included) is accepted. nullopt when any rule is broken.
std::optional<std::vector<std::byte>> base64_decode(std::string_view text);

}  // namespace quoma::util
