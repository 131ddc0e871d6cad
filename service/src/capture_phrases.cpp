/*
 * Splits a task line on whitespace and matches each word, folded to small letters and stripped of
 * trailing punctuation, against tags, day words and times. read_capture_line marks the words it
 * understood and builds the title from the rest in their original spelling; capture_day then turns
 * the day found into a calendar date. At most one of day_offset and weekday is set, since the
 * first day found blocks later ones. Day and time words are marked apart from tags, because a
 * someday word anywhere in the line puts them back in the title.
 */
#include "capture_phrases.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <sstream>
#include <string_view>

#include "clock.h"

namespace quoma::service {

std::string fold_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(std::tolower(c));
      continue;
    }
    if (i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      // Decodes a two-byte UTF-8 pair and shifts Cyrillic capitals by 0x20: С is D0 A1, code
      // 0x421, which becomes 0x441, written as D1 81. Ё lies outside that range and is mapped by
      // itself.
      const unsigned code = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
      unsigned lower = code;
      if (code >= 0x410 && code <= 0x42F) lower = code + 0x20;
      if (code == 0x401) lower = 0x451;
      // The lead byte test keeps a continuation byte from being read as the start of a pair.
      // Whatever is unchanged falls through and is copied byte by byte, so longer sequences
      // survive intact.
      if ((c & 0xE0u) == 0xC0u && lower != code) {
        out += static_cast<char>(0xC0 | (lower >> 6));
        out += static_cast<char>(0x80 | (lower & 0x3F));
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

namespace {

std::string stripped(std::string word) {
  while (!word.empty() && (word.back() == ',' || word.back() == '.' || word.back() == '!')) {
    word.pop_back();
  }
  return word;
}

struct DayWord {
  const char* word;
  int offset;
};

constexpr std::array kDayWords = {
    DayWord{"today", 0},  DayWord{"сегодня", 0},     DayWord{"tomorrow", 1},
    DayWord{"завтра", 1}, DayWord{"послезавтра", 2},
};

// The row index plus one is the ISO weekday number, so the row order matters. The first column
// also matches on its own; the other two match only after a preposition.
constexpr std::array<std::array<const char*, 3>, 7> kWeekdays = {{
    {"monday", "понедельник", "пн"},
    {"tuesday", "вторник", "вт"},
    {"wednesday", "среду", "среда"},
    {"thursday", "четверг", "чт"},
    {"friday", "пятницу", "пятница"},
    {"saturday", "субботу", "суббота"},
    {"sunday", "воскресенье", "вс"},
}};

std::optional<int> whole(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters, so "9x" is no number. A minus sign does parse,
  // which is why time_of tests for negatives.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "9", "09:30", "9pm", "9:30am", "21.00": minutes of the day.
std::optional<int> time_of(std::string text) {
  int shift = 0;
  bool meridiem = false;
  for (const auto& [suffix, hours] : {std::pair{"am", 0}, std::pair{"pm", 12}}) {
    if (text.size() > 2 && text.ends_with(suffix)) {
      text.resize(text.size() - 2);
      shift = hours;
      meridiem = true;
    }
  }
  const auto colon = text.find_first_of(":.");
  const auto hours = whole(std::string_view(text).substr(0, colon));
  const auto minutes = colon == std::string::npos ? std::optional<int>(0)
                                                  : whole(std::string_view(text).substr(colon + 1));
  if (!hours || !minutes || *minutes < 0 || *minutes > 59) return std::nullopt;
  // Exactly two characters must follow the separator, so "9:5" is refused.
  if (colon != std::string::npos && text.size() - colon != 3) return std::nullopt;
  if (meridiem && (*hours < 1 || *hours > 12)) return std::nullopt;
  if (*hours < 0 || *hours > 23) return std::nullopt;
  // The hour modulo 12 puts 12am at 0 and 12pm at 720, while 9:30pm gives (9 + 12) * 60 + 30 =
  // 1290.
  return ((meridiem ? *hours % 12 + shift : *hours) * 60) + *minutes;
}

bool is_tag(const std::string& word) { return word.size() > 1 && word[0] == '#' && word[1] != '#'; }

}  // namespace

CaptureReading read_capture_line(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  for (std::string word; stream >> word;) words.push_back(word);

  CaptureReading reading;
  std::vector<bool> taken(words.size(), false);
  std::vector<bool> phrase(words.size(), false);  // a day or time phrase, kept under someday
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string word = stripped(fold_case(words[i]));
    if (is_tag(words[i])) {
      const std::string tag = stripped(words[i].substr(1));
      if (std::find(reading.tags.begin(), reading.tags.end(), tag) == reading.tags.end()) {
        reading.tags.push_back(tag);
      }
      taken[i] = true;
    } else if (word == "someday" || word == "когда-нибудь") {
      reading.someday = taken[i] = true;
    } else if (word == "tonight" || word == "вечером") {
      reading.evening = phrase[i] = true;
    } else if (const auto day = std::find_if(kDayWords.begin(), kDayWords.end(),
                                             [&](const DayWord& d) { return word == d.word; });
               day != kDayWords.end() && !reading.day_offset && !reading.weekday) {
      reading.day_offset = day->offset;
      phrase[i] = true;
    } else if ((word == "at" || word == "в" || word == "во") && i + 1 < words.size() &&
               !reading.minutes) {
      const std::string next = stripped(fold_case(words[i + 1]));
      // A time is tried before a weekday, and either one takes the preposition with it. When
      // neither fits, nothing is marked and the words stay in the title, as in "at home".
      if (const auto minutes = time_of(next)) {
        reading.minutes = minutes;
        phrase[i] = phrase[i + 1] = true;
        ++i;
      } else {
        for (std::size_t d = 0; d < kWeekdays.size() && !reading.weekday; ++d) {
          for (const char* name : kWeekdays[d]) {
            if (next == name && !reading.day_offset) {
              reading.weekday = static_cast<int>(d) + 1;
              phrase[i] = phrase[i + 1] = true;
              ++i;
              break;
            }
          }
        }
      }
    } else {
      for (std::size_t d = 0; d < kWeekdays.size(); ++d) {
        if (word == kWeekdays[d][0] && !reading.day_offset && !reading.weekday) {
          reading.weekday = static_cast<int>(d) + 1;
          phrase[i] = true;
          if (i > 0 && fold_case(words[i - 1]) == "on") phrase[i - 1] = true;
        }
      }
    }
  }
  if (reading.someday) {
    reading.day_offset.reset();
    reading.weekday.reset();
    reading.minutes.reset();
    reading.evening = false;
  } else {
    for (std::size_t i = 0; i < words.size(); ++i) taken[i] = taken[i] || phrase[i];
    // A time without a day gets today for now, and day_implied lets capture_day move it to
    // tomorrow. An evening word pins it to today even when the time has passed.
    if (!reading.day_offset && !reading.weekday && (reading.minutes || reading.evening)) {
      reading.day_offset = 0;
      reading.day_implied = reading.minutes.has_value() && !reading.evening;
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (taken[i]) continue;
    if (!reading.title.empty()) reading.title += ' ';
    reading.title += words[i];
  }
  // A line made up wholly of recognised words, such as "tomorrow at 9", would leave no title, so
  // everything read is dropped and the line is kept as written.
  if (reading.title.empty()) {
    reading = CaptureReading{};
    reading.title = line;
  }
  return reading;
}

std::optional<std::string> capture_day(const CaptureReading& reading, const std::string& today,
                                       int minutes_now) {
  using namespace std::chrono;
  if (!reading.day_offset && !reading.weekday) return std::nullopt;
  const sys_days start{year_month_day{year(std::stoi(today.substr(0, 4))),
                                      month(static_cast<unsigned>(std::stoi(today.substr(5, 2)))),
                                      day(static_cast<unsigned>(std::stoi(today.substr(8, 2))))}};
  int ahead = 0;
  if (reading.weekday) {
    const int current = static_cast<int>(weekday(start).iso_encoding());
    // Adding 6 keeps the sum from going negative, and the result runs from 1 to 7. From a
    // Wednesday (3), Friday (5) is 8 % 7 + 1 = 2 days ahead and Wednesday itself 6 % 7 + 1 = 7.
    ahead = (*reading.weekday - current + 6) % 7 + 1;
  } else {
    // A time alone means its next coming: tomorrow once today's has passed.
    const bool passed = reading.day_implied && *reading.minutes <= minutes_now;
    ahead = *reading.day_offset + (passed ? 1 : 0);
  }
  const auto ms = duration_cast<milliseconds>((start + days(ahead)).time_since_epoch()).count();
  return iso_from_ms(ms).substr(0, 10);
}

}  // namespace quoma::service
