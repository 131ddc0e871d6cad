// The field merge rule that decides, member by member, between the stored version of a synced row
// and an incoming one. Every member is decided by its own change time (from `_fieldTimes`, else the
// row's `updatedAt`); exact ties go to the value whose canonical JSON text (members in name order)
// is greater, so member order never decides a tie.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace quoma::service {

using Json = nlohmann::ordered_json;

// Structural equality: member order does not matter, kinds must match exactly.
bool deep_equal(const Json& a, const Json& b);

// Compact JSON text with members in stored order.
std::string compact_text(const Json& value);

// Change time of member `name` of `row`, or the empty text.
std::string field_time_of(const Json& row, const std::string& name);

// The value that wins an exact time tie between the stored and the other value (either may be
// absent, passed as nullptr, and counts as null): the greater canonical JSON text as the client
// writes and compares it, the stored value on equal texts.
const Json* tie_break_value(const Json* stored, const Json* other);

// The merged row of a stored and an incoming row. Its `updatedAt` is the later of the two texts
// (absent when both are empty or not texts).
Json merge_rows(const Json& stored, const Json& incoming);

}  // namespace quoma::service
