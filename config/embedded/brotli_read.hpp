#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace quoma::config {

// Decompresses one complete brotli stream (RFC 7932) through a 4,096-byte input buffer and
// output steps of 4,096 bytes, into a buffer that starts at the stored length at least. Each
// thread keeps the decoder's memory and that buffer for its next decode (up to 48 MiB of each),
// so serving a file neither allocates them afresh nor faults them in again. nullopt for a damaged
// or truncated stream, or one followed by further bytes.
std::optional<std::string> brotli_decompress(std::span<const std::byte> stored);

}  // namespace quoma::config
