#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace quoma::util {

using Sha256Digest = std::array<std::byte, 32>;

// SHA-256 of `bytes` through OpenSSL's EVP interface. Throws std::runtime_error only if OpenSSL
// itself fails (out of memory).
Sha256Digest sha256(std::span<const std::byte> bytes);
Sha256Digest sha256(std::string_view bytes);

}  // namespace quoma::util
