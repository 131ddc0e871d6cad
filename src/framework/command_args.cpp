/*
 * Turns a call's payload into typed arguments, read by key. The constructors either pull the named
 * strings straight out of the JSON text or parse the whole text into args_; the typed readers then
 * take values from whichever store was filled. A failed read records an error and returns an empty
 * or zero value, so a caller has to check for the error before using what it read. String values
 * are moved out, so each key is to be read once.
 */
#include "src/framework/command_args.hpp"

#include <algorithm>
#include <limits>
#include <span>

#include "src/framework/json_strings.hpp"

namespace quoma::framework {

namespace {

// The text a body stands for.
std::string text_of(BodyContent content) {
  // Bytes are encoded back to the base64 text the page meant.
  if (auto* bytes = std::get_if<Base64Bytes>(&content)) return util::base64_encode(bytes->data);
  return std::get<std::string>(std::move(content));
}

}  // namespace

// Parses everything up front but reports nothing itself: a bytes payload or text that is not an
// object shows up as an error only when a required value is asked for.
ArgReader::ArgReader(std::string_view command, const Payload& payload) : command_(command) {
  if (std::holds_alternative<framework::Bytes>(payload)) {
    bytes_ = true;
  } else if (const auto* json = std::get_if<framework::JsonText>(&payload)) {
    // Text that does not parse (a lone surrogate escape, say) counts as arguments that are not
    // an object.
    args_ = nlohmann::json::parse(json->text, nullptr, /*allow_exceptions=*/false);
  } else if (const auto* split = std::get_if<framework::JsonWithBody>(&payload)) {
    // The body joins the other arguments as the string it stands for; a body that cannot be read
    // leaves its key missing.
    args_ = nlohmann::json::parse(split->text, nullptr, /*allow_exceptions=*/false);
    if (args_.is_object() && split->body) {
      // Replaces a member of the same name if the JSON text already had one.
      if (auto content = split->body->read()) args_[split->body_key] = text_of(std::move(*content));
    }
  }
}

// The quick way for commands whose arguments are all strings. If string_members gives no values,
// the reader is rebuilt by the general constructor, which can tell what is wrong with each key.
ArgReader::ArgReader(std::string_view command, const Payload& payload,
                     std::span<const std::string_view> string_keys)
    : command_(command) {
  if (const auto* json = std::get_if<JsonText>(&payload)) {
    if (auto values = string_members(json->text, string_keys)) {
      for (std::size_t i = 0; i < string_keys.size(); ++i) {
        strings_.emplace_back(string_keys[i], std::move((*values)[i]));
      }
      return;
    }
  } else if (const auto* split = std::get_if<JsonWithBody>(&payload); split && split->body) {
    // With keys path and data and a body for data, only path is looked for in the JSON text; data
    // then comes from the body. A body key the command did not name leads to the general
    // constructor.
    const auto body_key = std::ranges::find(string_keys, split->body_key);
    std::vector<std::string_view> others;
    for (const std::string_view key : string_keys) {
      if (key != split->body_key) others.push_back(key);
    }
    auto values =
        body_key != string_keys.end() ? string_members(split->text, others) : std::nullopt;
    if (values) {
      // The body can be read only once. From here every branch returns, so the general constructor
      // below never gets a body that was already used.
      auto content = split->body->read();
      if (!content) {
        // Read as a body that could not be read: its key missing.
        args_ = nlohmann::json::parse(split->text, nullptr, /*allow_exceptions=*/false);
        return;
      }
      for (std::size_t i = 0; i < others.size(); ++i) {
        strings_.emplace_back(others[i], std::move((*values)[i]));
      }
      if (auto* bytes = std::get_if<Base64Bytes>(&*content)) {
        // The bytes stay as they are, and base64() can hand them on without an encoding round
        // trip.
        bytes_key_ = *body_key;
        key_bytes_ = std::move(bytes->data);
      } else {
        strings_.emplace_back(*body_key, std::get<std::string>(std::move(*content)));
      }
      return;
    }
  }
  *this = ArgReader(command, payload);
}

const nlohmann::json* ArgReader::object() const { return args_.is_object() ? &args_ : nullptr; }

std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view cause) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(cause);
}

// Overwrites an earlier error; take() and optional_string() stop when one is set, which keeps the
// first.
void ArgReader::fail(std::string_view key, std::string_view cause) {
  error_ = invalid_args_text(command_, key, cause);
}

// The common path to a required value in args_. The pointer leads into args_, so string() can move
// the text out of it. A missing key gives a cause such as "command save missing required key id".
nlohmann::json* ArgReader::take(std::string_view key) {
  if (!ok()) return nullptr;
  if (bytes_) {
    fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
    return nullptr;
  }
  if (args_.is_object()) {
    auto it = args_.find(key);
    if (it != args_.end()) return &*it;
  }
  fail(key, "command " + command_ + " missing required key " + std::string(key));
  return nullptr;
}

std::string ArgReader::string(std::string_view key) {
  // base64() clears the key before it returns, so the bytes are handed out once; a second read
  // goes on to take() like any other key.
  if (!bytes_key_.empty() && key == bytes_key_) return base64(key).text();
  for (auto& [name, value] : strings_) {
    if (name == key) return std::move(value);
  }
  nlohmann::json* value = take(key);
  if (value == nullptr) return {};
  if (!value->is_string()) {
    fail(key, "invalid type: " + std::string(json_type_name(*value)) + ", expected a string");
    return {};
  }
  return std::move(value->get_ref<std::string&>());
}

// For any key but the body's this goes through string(), with the same checks and errors. The two
// methods call each other, but never in a circle, as both test the same key.
util::Base64Text ArgReader::base64(std::string_view key) {
  if (!bytes_key_.empty() && key == bytes_key_) {
    bytes_key_ = {};
    return util::Base64Text::of_bytes(std::move(key_bytes_));
  }
  return string(key);
}

std::int64_t ArgReader::integer(std::string_view key) {
  const nlohmann::json* value = take(key);
  if (value == nullptr) return 0;
  // The parser stores non-negative integers as unsigned and negative ones as signed, and
  // is_number_integer is true for both, hence the second test.
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    return value->get<std::int64_t>();
  }
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    // 9223372036854775807 passes; one more is an integer of the right type but out of range, so it
    // gets the "invalid value" text.
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(n);
    }
    fail(key, "invalid value: integer `" + std::to_string(n) + "`, expected i64");
    return 0;
  }
  // Floats end here too: 3.0 is refused and not rounded.
  fail(key, "invalid type: " + std::string(json_type_name(*value)) + ", expected i64");
  return 0;
}

bool ArgReader::boolean(std::string_view key) {
  const nlohmann::json* value = take(key);
  if (value == nullptr) return false;
  if (value->is_boolean()) return value->get<bool>();
  fail(key, "invalid type: " + std::string(json_type_name(*value)) + ", expected a boolean");
  return false;
}

// A missing key, a null and arguments that are not an object all count as absent, without an
// error. Another type is an error, so nullopt alone does not tell the two apart.
std::optional<std::string> ArgReader::optional_string(std::string_view key) {
  if (!ok()) return std::nullopt;
  if (bytes_) {
    // Called only for the error it records about the bytes payload.
    take(key);
    return std::nullopt;
  }
  if (!args_.is_object()) return std::nullopt;
  auto it = args_.find(key);
  if (it == args_.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    fail(key, "invalid type: " + std::string(json_type_name(*it)) + ", expected a string or null");
    return std::nullopt;
  }
  return std::move(it->get_ref<std::string&>());
}

// The names used in error texts. Signed and unsigned integers share one name, and a discarded
// value, left by text that did not parse, counts as null.
std::string_view json_type_name(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer";
    case nlohmann::json::value_t::number_float:
      return "float";
    case nlohmann::json::value_t::string:
      return "string";
    case nlohmann::json::value_t::array:
      return "array";
    case nlohmann::json::value_t::object:
    case nlohmann::json::value_t::binary:
      return "object";
  }
  return "null";
}

}  // namespace quoma::framework
