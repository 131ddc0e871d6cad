#include "order_keys.h"

#include <string_view>

namespace quoma::service {
namespace {

constexpr std::string_view kDigits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kBase = static_cast<int>(kDigits.size());

int digit_value(char digit) {
  const auto at = kDigits.find(digit);
  return at == std::string_view::npos ? 0 : static_cast<int>(at);
}

}  // namespace

std::string order_key_after(const std::string& greatest) {
  // The midpoint between the key and the open upper end: the first digit that leaves room above
  // it is raised halfway to the top; the digits before it are kept.
  std::string key;
  for (const char digit : greatest) {
    const int value = digit_value(digit);
    if (kBase - value > 1) {
      key += kDigits[static_cast<std::size_t>((value + kBase + 1) / 2)];
      return key;
    }
    key += digit;
  }
  key += kDigits[static_cast<std::size_t>(kBase / 2)];
  return key;
}

}  // namespace quoma::service
