#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace quoma::util {

// Lower-case hexadecimal, two digits per byte.
std::string hex_encode(std::span<const std::byte> bytes);

}  // namespace quoma::util
