// Reads a task line the way quick capture does, in Russian or English: "#tags", a someday word, a
// day ("today", "tomorrow", "the day after tomorrow", a weekday, "tonight" and their Russian
// forms) and a time ("at 9", "at 9:30", "at 9pm", "в 9", "в 21:00"). What is read leaves the
// title; a time without a day means the next time it comes. A someday word wins: the day and
// time phrases then stay in the title. A line that is nothing but tags stays as its own title.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoma::service {

struct CaptureReading {
  std::string title;
  std::vector<std::string> tags;
  std::optional<int> day_offset;  // days after today
  std::optional<int> weekday;     // 1 = Monday .. 7 = Sunday: the next such day after today
  bool evening = false;
  bool someday = false;
  std::optional<int> minutes;  // time of day
  bool day_implied = false;    // the day comes from the time alone
};

CaptureReading read_capture_line(const std::string& line);

// The text with its ASCII and Cyrillic capitals made small, for matching words.
std::string fold_case(std::string_view text);

// The day ("YYYY-MM-DD") a reading names, seen from the user's `today` at `minutes_now` of it.
std::optional<std::string> capture_day(const CaptureReading& reading, const std::string& today,
                                       int minutes_now);

}  // namespace quoma::service
