#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quoma::framework {

// The string values of `keys` in the JSON object `text`, in the order of `keys`, read with a
// parser made for large texts and without building a general JSON document. A key given twice
// takes its last value. nullopt when the text is not one valid JSON object, or when a key is
// missing or its value is not a string: the caller then reads the text the general way, which
// also words the error.
std::optional<std::vector<std::string>> string_members(std::string_view text,
                                                       std::span<const std::string_view> keys);

}  // namespace quoma::framework
