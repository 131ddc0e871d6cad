#pragma once

#include <string>
#include <string_view>

namespace quoma::util {

// Percent-decoding as URLs define it: "%" followed by two hexadecimal digits becomes that byte;
// any other "%" stays as it is. The result is bytes, not necessarily well-formed UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace quoma::util
