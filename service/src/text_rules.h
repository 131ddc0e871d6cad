// Small text helpers shared by the request handlers.
#pragma once

#include <string>
#include <string_view>

namespace quoma::service {

// Percent-encodes everything but the characters that encodeURIComponent leaves alone.
std::string encode_uri_component(std::string_view text);

// Lowercases ASCII letters and trims surrounding white space.
std::string normalize_email(std::string_view text);

// A plausible address: one "@", something on both sides, no spaces, at most 254 characters.
bool plausible_email(std::string_view email);

// A "YYYY-MM-DD" date that exists in the calendar.
bool valid_calendar_date(std::string_view text);

// Whole years between a "YYYY-MM-DD" birth date and the UTC day of `now_ms`.
int age_in_years(std::string_view birth_date, long long now_ms);

}  // namespace quoma::service
