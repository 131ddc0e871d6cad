// The canonical JSON text the client writes for a value, and the order in which the client
// compares such texts. Exact time ties between two copies of a member are decided by these texts,
// so the service must write and compare them as every device does: the members of every object in
// name order (UTF-16 code units), JavaScript's shortest number form, `JSON.stringify`'s string
// escapes, texts compared by UTF-16 code units.
#pragma once

#include <string>

#include "field_merge.h"

namespace quoma::service {

// Compact JSON text as `JSON.stringify` writes the value with every object's members sorted by
// name (UTF-8 encoded).
std::string js_json_text(const Json& value);

// A number as JavaScript's `String(number)` writes it ("0.00001", "1e+21", "5e-7", "0" for -0).
std::string js_number_text(double number);

// JSON text with every escape of a lone surrogate ("\ud83d" not followed by a low half, or a low
// half on its own) replaced by "\ufffd". `JSON.stringify` writes a text cut inside an emoji that
// way; it is no valid Unicode, so it is kept as the replacement character, as every device keeps
// it. Text without such an escape is returned unchanged.
std::string replace_lone_surrogates(std::string json_text);

// -1, 0 or 1 as `a` sorts before, with or after `b` by UTF-16 code units. Both are UTF-8.
int compare_utf16(const std::string& a, const std::string& b);

}  // namespace quoma::service
