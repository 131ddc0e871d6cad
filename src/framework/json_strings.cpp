#include "src/framework/json_strings.hpp"

#include <simdjson.h>

#include <memory>

namespace quoma::framework {
namespace {

// Texts up to this size reuse one parser per thread; a larger one gets a parser of its own, so
// that an upload's buffers are not kept for the rest of the run.
constexpr std::size_t kReusedParserLimit = 8 * 1024 * 1024;

simdjson::dom::parser& reused_parser() {
  thread_local simdjson::dom::parser parser(kReusedParserLimit);
  return parser;
}

}  // namespace

std::optional<std::vector<std::string>> string_members(std::string_view text,
                                                       std::span<const std::string_view> keys) {
  std::unique_ptr<simdjson::dom::parser> own;
  simdjson::dom::parser* parser = &reused_parser();
  if (text.size() > kReusedParserLimit) {
    own = std::make_unique<simdjson::dom::parser>(text.size());
    parser = own.get();
  }
  simdjson::dom::object object;
  if (parser->parse(text.data(), text.size()).get(object) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  std::vector<std::optional<std::string_view>> found(keys.size());
  for (const simdjson::dom::key_value_pair field : object) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (field.key != keys[i]) continue;
      std::string_view value;
      if (field.value.get(value) != simdjson::SUCCESS) return std::nullopt;
      found[i] = value;
    }
  }
  std::vector<std::string> values;
  values.reserve(keys.size());
  for (const auto& value : found) {
    if (!value) return std::nullopt;
    values.emplace_back(*value);
  }
  return values;
}

}  // namespace quoma::framework
