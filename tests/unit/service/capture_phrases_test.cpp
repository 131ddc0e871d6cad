#include "capture_phrases.h"

#include <gtest/gtest.h>

#include "order_keys.h"

namespace quoma::service {
namespace {

struct Line {
  const char* text;
  const char* title;
  std::vector<std::string> tags;
  std::optional<int> day_offset;
  std::optional<int> weekday;
  bool evening;
  bool someday;
  std::optional<int> minutes;
};

TEST(CapturePhrases, LinesInRussianAndEnglishGiveTheirTitleTagsDayAndTime) {
  const std::vector<Line> lines = {
      {"купить молоко завтра в 9 #дом", "купить молоко", {"дом"}, 1, {}, false, false, 9 * 60},
      {"Позвонить маме Завтра в 21:30", "Позвонить маме", {}, 1, {}, false, false, 21 * 60 + 30},
      {"Buy milk tomorrow at 9pm #home #errands",
       "Buy milk",
       {"home", "errands"},
       1,
       {},
       false,
       false,
       21 * 60},
      {"pay rent at 12am", "pay rent", {}, 0, {}, false, false, 0},
      {"Read a book tonight", "Read a book", {}, 0, {}, true, false, {}},
      {"сегодня вечером помыть посуду", "помыть посуду", {}, 0, {}, true, false, {}},
      {"learn Go someday #later", "learn Go", {"later"}, {}, {}, false, true, {}},
      {"съездить на дачу когда-нибудь завтра", "съездить на дачу", {}, {}, {}, false, true, {}},
      {"team sync on friday at 10:15", "team sync", {}, {}, 5, false, false, 10 * 60 + 15},
      {"отчёт в пятницу", "отчёт", {}, {}, 5, false, false, {}},
      {"послезавтра сдать отчёт", "сдать отчёт", {}, 2, {}, false, false, {}},
      // What is not a phrase stays in the title.
      {"meet at 25:00 in room 9", "meet at 25:00 in room 9", {}, {}, {}, false, false, {}},
      {"в 9:7 утра", "в 9:7 утра", {}, {}, {}, false, false, {}},
      {"## not a tag", "## not a tag", {}, {}, {}, false, false, {}},
      {"#only", "#only", {"only"}, {}, {}, false, false, {}},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.text);
    const CaptureReading reading = read_capture_line(line.text);
    EXPECT_EQ(reading.title, line.title);
    EXPECT_EQ(reading.tags, line.tags);
    EXPECT_EQ(reading.day_offset, line.day_offset);
    EXPECT_EQ(reading.weekday, line.weekday);
    EXPECT_EQ(reading.evening, line.evening);
    EXPECT_EQ(reading.someday, line.someday);
    EXPECT_EQ(reading.minutes, line.minutes);
  }
}

TEST(OrderKeys, AppendedKeysSortAfterTheGreatestAsTheDevicesMakeThem) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "V"}, {"V", "l"}, {"y", "z"}, {"z", "zV"}, {"zz", "zzV"}, {"a0V", "n"}};
  for (const auto& [greatest, expected] : cases) {
    EXPECT_EQ(order_key_after(greatest), expected) << greatest;
    EXPECT_GT(order_key_after(greatest), greatest);
  }
}

}  // namespace
}  // namespace quoma::service
