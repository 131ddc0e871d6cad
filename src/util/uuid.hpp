#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace quoma::util {

// A random version 4 UUID in its 36-character lower-case form, e.g.
// "3f2b8c1e-9d4a-4c7b-8e21-0a5f6d3c9b10". The randomness comes from getrandom(2); throws
// std::system_error should the kernel refuse it.
std::string uuid_v4();

// Formats 16 random bytes as a version 4 UUID: the version nibble becomes 4 and the variant bits
// become 10, the other 122 bits are taken as given.
std::string uuid_v4_from_bytes(std::array<std::byte, 16> bytes);

}  // namespace quoma::util
