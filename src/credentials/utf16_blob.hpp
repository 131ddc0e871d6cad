#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/credentials/secret_bytes.hpp"

namespace quoma::credentials {

// A credential value is stored as its UTF-16 code units in little-endian order, with no
// terminator and no byte-order mark.

// The UTF-16LE blob of a UTF-8 text; nullopt when it is not UTF-8.
std::optional<SecretBytes> encode_utf16le(std::string_view utf8);

// The UTF-8 text of a blob; nullopt for an odd length or an unpaired surrogate.
std::optional<std::string> decode_utf16le(std::span<const std::uint8_t> blob);

}  // namespace quoma::credentials
