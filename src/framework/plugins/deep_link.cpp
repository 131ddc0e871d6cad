/*
 * Picks a deep link out of a command line, remembers it and announces it. The scheme is cut off
 * the argument first, then compared with the configured ones; the newest accepted link replaces
 * the one before.
 */
#include "src/framework/plugins/deep_link.hpp"

#include <algorithm>

namespace quoma::framework {
namespace {

bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

// For "abc+x:rest" the scan stops at index 5 and returns "abc+x". The result is a view into text,
// so the caller's string must outlive it. Text without a colon gives nullopt.
std::optional<std::string_view> url_scheme(std::string_view text) {
  if (text.empty() || !is_alpha(text[0])) return std::nullopt;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return text.substr(0, i);
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::nullopt;
}

DeepLinks::DeepLinks(std::vector<std::string> schemes, Emit emit)
    : schemes_(std::move(schemes)), emit_(std::move(emit)) {}

void DeepLinks::handle_command_line(const std::vector<std::string>& args) {
  if (args.size() != 2) return;
  const auto scheme = url_scheme(args[1]);
  if (!scheme || !is_configured_scheme(*scheme)) return;
  // Recorded before emitting, so a listener that asks current() during the event already gets the
  // new link.
  current_ = std::vector<std::string>{args[1]};
  if (emit_) emit_(kDeepLinkNewUrlEvent, nlohmann::json(*current_));
}

nlohmann::json DeepLinks::current() const {
  return current_ ? nlohmann::json(*current_) : nlohmann::json(nullptr);
}

bool DeepLinks::is_configured_scheme(std::string_view scheme) const {
  return std::any_of(schemes_.begin(), schemes_.end(),
                     [&](const std::string& s) { return equal_ignoring_case(s, scheme); });
}

}  // namespace quoma::framework
