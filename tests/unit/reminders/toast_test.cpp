/*
 * Checks the pure functions behind a reminder toast: its id, the link target it may carry and the
 * XML that describes it. A target is first reduced to a plain path, which toast_xml() then puts
 * behind the program's URL scheme.
 */
#include "src/reminders/toast.hpp"

#include <gtest/gtest.h>

namespace quoma::reminders {
namespace {

TEST(ReminderToastId, IsTheFirstSixteenHexDigitsOfSha256) {
  // SHA-256 of "abc" is a published test value that starts with these digits. Sixteen hex digits
  // are the first 8 of its 32 bytes.
  EXPECT_EQ(reminder_toast_id("abc"), "ba7816bf8f01cfea");
  EXPECT_EQ(reminder_toast_id("").size(), 16u);
  EXPECT_NE(reminder_toast_id("a"), reminder_toast_id("b"));
}

TEST(ReminderTarget, AcceptedFormsGiveTheLaunchPath) {
  // Leading slashes are dropped however many there are, so "///item/A-z_0:9" gives "item/A-z_0:9".
  // The rest is kept as written.
  const std::pair<const char*, const char*> cases[] = {
      {"/item/a1", "item/a1"},
      {"item/a1", "item/a1"},
      {"///item/A-z_0:9", "item/A-z_0:9"},
      {"//shared/w:1/item/x_y-z", "shared/w:1/item/x_y-z"},
  };
  for (const auto& [target, path] : cases) {
    EXPECT_EQ(parse_target(target), std::optional<std::string>(path)) << target;
  }
}

TEST(ReminderTarget, OtherFormsAreRefused) {
  // Slashes are forgiven only at the front: a trailing or doubled one leaves an empty segment. The
  // words "item" and "shared" must match exactly, including case.
  for (const char* target :
       {"item/a1/", "item//a1", "Item/a1", "item/a.b", "items/a1", "shared/w1/item",
        "shared/w1/task/a1", "", "/", "item", "item/", "shared//item/a1", "item/a 1",
        "item/\xC3\xA9", "shared/w1/item/a1/"}) {
    EXPECT_FALSE(parse_target(target).has_value()) << target;
  }
}

TEST(ReminderTarget, SegmentCharacters) {
  EXPECT_TRUE(is_valid_target_segment("aZ09:_-"));
  EXPECT_FALSE(is_valid_target_segment(""));
  EXPECT_FALSE(is_valid_target_segment("a.b"));
  EXPECT_FALSE(is_valid_target_segment("a/b"));
}

TEST(ToastXml, WithoutTargetHasNoLaunchAttributes) {
  EXPECT_EQ(toast_xml("Call Anna", std::nullopt),
            "<toast><visual><binding template=\"ToastGeneric\"><text>Call "
            "Anna</text></binding></visual></toast>");
}

TEST(ToastXml, WithTargetLaunchesTheSchemeUrl) {
  EXPECT_EQ(toast_xml("", std::string("shared/w:1/item/x")),
            "<toast activationType=\"protocol\" "
            "launch=\"corvane-quoma://shared/w:1/item/x\"><visual><binding "
            "template=\"ToastGeneric\"><text></text></binding></visual></toast>");
}

TEST(ToastXml, EscapesTheFiveCharactersOnce) {
  EXPECT_EQ(escape_xml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  // An entity already in the text is escaped like other text, so its ampersand becomes "&amp;" and
  // the reader sees what was typed.
  EXPECT_EQ(escape_xml("&amp;"), "&amp;amp;");
  EXPECT_EQ(escape_xml("Корвейн"), "Корвейн");
  const auto xml = toast_xml("<&>", std::nullopt);
  ASSERT_TRUE(xml.has_value());
  EXPECT_NE(xml->find("<text>&lt;&amp;&gt;</text>"), std::string::npos);
}

TEST(ToastXml, RefusesCharactersOutsideXml10) {
  // The literal is split because a hex escape takes as many hex digits as follow; "\x01b" would be
  // one character, 0x1B.
  EXPECT_FALSE(toast_xml("a\x01"
                         "b",
                         std::nullopt)
                   .has_value());
  // The length 3 keeps the zero byte in the string; without it the text would end after "a".
  EXPECT_FALSE(toast_xml(std::string("a\0b", 3), std::nullopt).has_value());
  EXPECT_FALSE(toast_xml("\xEF\xBF\xBE", std::nullopt).has_value());  // U+FFFE
  EXPECT_FALSE(toast_xml("\xC3", std::nullopt).has_value());          // broken UTF-8
  // Tab, newline and carriage return are the control characters below U+0020 that XML 1.0 allows.
  EXPECT_TRUE(toast_xml("tab\tnew\nline\r \xF0\x9F\x98\x80 \xC2\x85", std::nullopt).has_value());
}

}  // namespace
}  // namespace quoma::reminders
