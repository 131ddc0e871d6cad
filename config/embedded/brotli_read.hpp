#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace quoma::config {

// Decompresses one complete brotli stream (RFC 7932) through 4,096-byte input and output
// buffers, into a buffer that starts at the stored length. nullopt for a damaged or truncated
// stream, or one followed by further bytes.
std::optional<std::string> brotli_decompress(std::span<const std::byte> stored);

}  // namespace quoma::config
