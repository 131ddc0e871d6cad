/*
 * Checks how a line of quick capture is read into title, tags, day and time, and how order keys
 * are made for appended items. The capture cases come from a JSON file that also fixes today's
 * date and the current time, so the results do not depend on when the test runs.
 */
#include "capture_phrases.h"

#include <gtest/gtest.h>

#include <fstream>

#include "field_merge.h"
#include "order_keys.h"

namespace quoma::service {
namespace {

Json load_lines() {
  std::ifstream file(QUOMA_SOURCE_DIR "/testdata/capture-lines.json");
  return Json::parse(file);
}

// Pads both parts to two digits: 65 minutes has the parts "1" and "5" and gives "01:05".
std::string clock_text(int minutes) {
  const std::string hours = std::to_string(minutes / 60);
  const std::string rest = std::to_string(minutes % 60);
  return (hours.size() < 2 ? "0" : "") + hours + ":" + (rest.size() < 2 ? "0" : "") + rest;
}

TEST(CapturePhrases, SharedLinesGiveTheReadingsOfQuickCapture) {
  const Json lines = load_lines();
  const std::string today = lines["today"];
  const std::string now = lines["time"];
  // Turns the "HH:MM" text into minutes since midnight: "09:30" would give 9 * 60 + 30 = 570.
  const int minutes_now = std::stoi(now.substr(0, 2)) * 60 + std::stoi(now.substr(3, 2));
  ASSERT_FALSE(lines["cases"].empty());
  for (const auto& line : lines["cases"]) {
    SCOPED_TRACE(line["text"].get<std::string>());
    const CaptureReading reading = read_capture_line(line["text"]);
    EXPECT_EQ(reading.title, line["title"]);
    EXPECT_EQ(Json(reading.tags), line["tags"]);
    const auto day = capture_day(reading, today, minutes_now);
    EXPECT_EQ(day ? Json(*day) : Json(nullptr), line["day"]);
    EXPECT_EQ(reading.evening, line["evening"]);
    EXPECT_EQ(reading.someday, line["someday"]);
    EXPECT_EQ(reading.minutes ? Json(clock_text(*reading.minutes)) : Json(nullptr), line["time"]);
  }
}

TEST(OrderKeys, AppendedKeysSortAfterTheGreatestAsTheDevicesMakeThem) {
  // "a0V" gives "n", because raising the first character is enough. "z" cannot be raised, so it is
  // kept and extended to "zV".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "V"}, {"V", "l"}, {"y", "z"}, {"z", "zV"}, {"zz", "zzV"}, {"a0V", "n"}};
  for (const auto& [greatest, expected] : cases) {
    EXPECT_EQ(order_key_after(greatest), expected) << greatest;
    EXPECT_GT(order_key_after(greatest), greatest);
  }
}

}  // namespace
}  // namespace quoma::service
