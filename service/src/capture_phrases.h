// Reads a task line the way quick capture does, in Russian or English: "#tags", a someday word, a
// day ("today", "tomorrow", "the day after tomorrow", a weekday, "tonight" and their Russian
// forms) and a time ("at 9", "at 9:30", "at 9pm", "в 9", "в 21:00"). What is read leaves the
// title; a time without a day means today.
#pragma once

#include <optional>
#include <string>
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
};

CaptureReading read_capture_line(const std::string& line);

}  // namespace quoma::service
