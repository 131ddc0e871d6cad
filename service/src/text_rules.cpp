/*
 * Pure string and date helpers that keep no state between calls. Text is handled byte by byte,
 * while both date functions share one strict parser for the fixed ten-character form. Range checks
 * live in valid_calendar_date alone, so a birth date should pass it before age_in_years is asked
 * about it.
 */
#include "text_rules.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace quoma::service {

std::string encode_uri_component(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // The unsigned value keeps bytes above 0x7F from reaching isalnum or the shift below as
    // negative numbers.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      // Each remaining byte becomes its own escape, so a space (0x20) gives %20 and a two-byte
      // UTF-8 character gives two escapes.
      out.push_back('%');
      out.push_back(kDigits[byte >> 4]);
      out.push_back(kDigits[byte & 0x0f]);
    }
  }
  return out;
}

std::string normalize_email(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  std::string out(text.substr(begin, end - begin));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool plausible_email(std::string_view email) {
  if (email.empty() || email.size() > 254) return false;
  const auto at = email.find('@');
  // Rejects "@b" and "a@", while "a@b" passes because no dot is required in the domain.
  if (at == std::string_view::npos || at == 0 || at + 1 >= email.size()) return false;
  if (email.find('@', at + 1) != std::string_view::npos) return false;
  for (const char c : email) {
    if (std::isspace(static_cast<unsigned char>(c)) ||
        std::iscntrl(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

namespace {

// Checks the shape only: "2024-13-40" parses, and the caller must check the ranges.
bool parse_date(std::string_view text, int& year, int& month, int& day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  // sscanf needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  return std::sscanf(copy.c_str(), "%4d-%2d-%2d", &year, &month, &day) == 3;
}

// Needs a month from 1 to 12, as it indexes the table directly. By the leap rule 2000 and 2024
// have 29 days in February, 1900 has 28.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool valid_calendar_date(std::string_view text) {
  int year = 0, month = 0, day = 0;
  if (!parse_date(text, year, month, day)) return false;
  if (year < 1900 || month < 1 || month > 12) return false;
  return day >= 1 && day <= days_in_month(year, month);
}

int age_in_years(std::string_view birth_date, long long now_ms) {
  int year = 0, month = 0, day = 0;
  parse_date(birth_date, year, month, day);
  const std::time_t seconds = static_cast<std::time_t>(now_ms / 1000);
  std::tm today{};
  gmtime_r(&seconds, &today);
  int age = today.tm_year + 1900 - year;
  // Takes a year off until the birthday is reached: born 2000-06-15, the age is 17 on 2018-06-14
  // and 18 a day later. A 29 February birthday counts from 1 March in common years.
  if (today.tm_mon + 1 < month || (today.tm_mon + 1 == month && today.tm_mday < day)) --age;
  return age;
}

}  // namespace quoma::service
