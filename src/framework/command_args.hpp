#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/framework/call.hpp"
#include "src/util/base64.hpp"

namespace quoma::framework {

// Reads the arguments of one call key by key, in the order the command lists them, with the
// channel's invalid-args texts. The first failure sticks: later reads return empty values and
// error() keeps the first text.
//
//   ArgReader args("backup_write", call.payload);
//   std::string id = args.string("id");
//   std::string data = args.string("data");
//   if (!args.ok()) return reply.send(Answer::failure(args.error()));
class ArgReader {
 public:
  ArgReader(std::string_view command, const Payload& payload);
  // For a command whose arguments are all strings, `string_keys` naming every key it reads: when
  // each is present as a string, the values are taken without a general JSON document (a piece
  // of a backup is about 1.5 MB of text), and an argument that came as its base64 bytes stays
  // bytes for base64(); otherwise the text is read as above. Read no other key.
  ArgReader(std::string_view command, const Payload& payload,
            std::span<const std::string_view> string_keys);

  // A JSON string, unchanged (moved out of the arguments: read each key once).
  std::string string(std::string_view key);
  // A JSON string read as base64, unchanged: the bytes themselves when the channel carried them.
  util::Base64Text base64(std::string_view key);
  // A JSON number written as an integer within the signed 64-bit range.
  std::int64_t integer(std::string_view key);
  // A JSON boolean.
  bool boolean(std::string_view key);
  // Absent or null: nullopt; otherwise a JSON string.
  std::optional<std::string> optional_string(std::string_view key);

  bool ok() const { return error_.empty(); }
  // "invalid args `<key>` for command `<command>`: <cause>".
  const std::string& error() const { return error_; }

  // The arguments object, or nullptr when the call carried none, bytes, something other than an
  // object, or text that does not parse.
  const nlohmann::json* object() const;

 private:
  nlohmann::json* take(std::string_view key);
  void fail(std::string_view key, std::string_view cause);

  std::string command_;
  bool bytes_ = false;
  nlohmann::json args_;
  // Filled only when every string key was found by the fast reader.
  std::vector<std::pair<std::string_view, std::string>> strings_;
  // With strings_: the key whose base64 text came as its bytes, and those bytes.
  std::string_view bytes_key_;
  std::vector<std::byte> key_bytes_;
  std::string error_;
};

// "invalid args `<key>` for command `<command>`: <cause>", the text of a call whose arguments do
// not fit its command; `command` is the bare command name ("open_url", "set_title").
std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view cause);

// The name of a JSON value's type as the decoder's texts use it: null, boolean, integer, float,
// string, array, object.
std::string_view json_type_name(const nlohmann::json& value);

}  // namespace quoma::framework
