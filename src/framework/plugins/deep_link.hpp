#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoma::framework {

// The event with which the deep-link facility announces a newly recorded link (a list of URLs).
inline constexpr std::string_view kDeepLinkNewUrlEvent = "deep-link://new-url";

// The scheme of `text` if it starts like an absolute URL: a letter, then letters, digits, "+",
// "-" or ".", then ":". The scheme is returned as written.
std::optional<std::string_view> url_scheme(std::string_view text);

// Keeps the deep link the program was started with (or, later, a second start's), for the page to
// ask for with "plugin:deep-link|get_current". A command line counts when exactly one argument
// follows the program path and that argument is a URL of one of the configured schemes (compared
// without regard to case).
class DeepLinks {
 public:
  using Emit = std::function<void(std::string_view event, const nlohmann::json& payload)>;

  DeepLinks(std::vector<std::string> schemes, Emit emit);

  // Records the link of `args` (program path first) and emits "deep-link://new-url" with it as a
  // one-element list; does nothing when the command line does not carry a link.
  void handle_command_line(const std::vector<std::string>& args);

  // The recorded links as a JSON list of strings, or null when none was recorded.
  nlohmann::json current() const;

 private:
  bool is_configured_scheme(std::string_view scheme) const;

  std::vector<std::string> schemes_;
  Emit emit_;
  std::optional<std::vector<std::string>> current_;
};

}  // namespace quoma::framework
