// The nesting depth of JSON text, measured before the text is parsed: a document nested deeper
// than a reader can hold is refused without building any of it.
#pragma once

#include <cstddef>
#include <string_view>

namespace quoma::service {

// Lists and objects inside one another that a request body may hold. The client's deepest
// documents (a push: body, change list, change, row, field times) are five levels deep.
inline constexpr std::size_t kMaxJsonDepth = 64;

// True when `text` opens more than `max_depth` lists or objects inside one another. Brackets
// inside strings do not count; the text need not be valid JSON.
bool json_nesting_exceeds(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

}  // namespace quoma::service
