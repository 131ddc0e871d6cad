#pragma once

// The pure parts of a reminder toast: its 16-character id, the check of its click target, and the
// toast document built from the title and the target.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quoma::reminders {

// The group every reminder toast of this program belongs to.
inline constexpr std::string_view kReminderGroup = "quoma-reminders";
// What a click on a toast opens: this prefix followed by the target path.
inline constexpr std::string_view kLaunchPrefix = "corvane-quoma://";
// How far ahead a reminder may be scheduled: 3,652.5 days.
inline constexpr std::int64_t kScheduleWindowMs = 315576000000;
inline constexpr std::size_t kMaxReminderIdBytes = 200;
inline constexpr std::size_t kMaxTitleBytes = 4096;

// The first 16 lower-case hex digits of the SHA-256 digest of the id's UTF-8 bytes.
std::string reminder_toast_id(std::string_view id);

// Not empty, and only ASCII letters, digits, ':', '_' and '-'.
bool is_valid_target_segment(std::string_view segment);

// The launch path of a target ("item/<id>" or "shared/<scope>/item/<id>", after any number of
// leading slashes), or nullopt when the target has another form.
std::optional<std::string> parse_target(std::string_view target);

// Replaces & < > " ' by their five entities, the ampersand first.
std::string escape_xml(std::string_view text);

// Whether every code point of `text` is well-formed UTF-8 and allowed in an XML 1.0 document.
bool is_xml_text(std::string_view text);

// The toast document for a title and an optional launch path, or nullopt when the title holds a
// character that an XML 1.0 document cannot carry.
std::optional<std::string> toast_xml(std::string_view title,
                                     const std::optional<std::string>& launch_path);

}  // namespace quoma::reminders
