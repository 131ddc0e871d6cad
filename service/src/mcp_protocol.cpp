/*
 * Turns one parsed JSON-RPC message into the answer to send, or into nothing when none is due.
 * answer_message checks the envelope step by step, then picks a handler by method name, and every
 * reply is built by rpc_result or rpc_error. No state is kept between messages: the service state
 * and the caller are only handed on to call_tool.
 */
#include "mcp_protocol.h"

#include <algorithm>
#include <array>

namespace quoma::service {
namespace {

// The order matters: initialize offers the first entry to a client whose own version is not
// listed, so a new version belongs at the front.
constexpr std::array<const char*, 3> kVersions = {"2025-11-25", "2025-06-18", "2025-03-26"};
constexpr const char* kServerName = "corvane-quoma";
constexpr const char* kServerVersion = "1.0.0";
constexpr const char* kInstructions =
    "Tools for the tasks of one Corvane workspace: list, search and read tasks, projects, areas "
    "and tags; a read and write key may also add, change, complete and reopen tasks.";

Json rpc_result(const Json& id, Json result) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

// A client asking for "2025-06-18" gets that version back; one that names an unlisted version, a
// value that is not a text, or none at all is offered "2025-11-25" instead of an error.
Json initialize(const Json& id, const Json& params) {
  std::string version = kVersions.front();
  const auto asked = params.find("protocolVersion");
  if (asked != params.end() && asked->is_string() &&
      is_supported_protocol_version(asked->get<std::string>())) {
    version = asked->get<std::string>();
  }
  return rpc_result(id, Json{{"protocolVersion", version},
                             {"capabilities", {{"tools", {{"listChanged", false}}}}},
                             {"serverInfo", {{"name", kServerName}, {"version", kServerVersion}}},
                             {"instructions", kInstructions}});
}

// Missing and null arguments both become an empty object, while any other value reaches call_tool
// as it came. A failure of the tool turns into a JSON-RPC error with the tool's own code.
Json call(ServiceState& state, const ToolCaller& caller, const Json& id, const Json& params) {
  const auto name = params.find("name");
  if (name == params.end() || !name->is_string()) {
    return rpc_error(id, kInvalidRequest, "tools/call needs the tool's name");
  }
  const auto arguments = params.find("arguments");
  const Json given =
      arguments == params.end() || arguments->is_null() ? Json::object() : *arguments;
  ToolOutcome outcome = call_tool(state, caller, name->get<std::string>(), given);
  if (outcome.failure) return rpc_error(id, outcome.failure->code, outcome.failure->message);
  return rpc_result(id, std::move(outcome.result));
}

// Null, boolean and fractional ids are refused: 7 and "7" pass, 7.5 does not.
bool valid_id(const Json& id) { return id.is_string() || id.is_number_integer(); }

}  // namespace

bool is_supported_protocol_version(const std::string& version) {
  return std::find(kVersions.begin(), kVersions.end(), version) != kVersions.end();
}

Json rpc_error(const Json& id, int code, const std::string& message) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

std::optional<Json> answer_message(ServiceState& state, const ToolCaller& caller,
                                   const Json& message) {
  // The object test has to come first, because value() throws on any other JSON type.
  if (!message.is_object() || message.value("jsonrpc", "") != "2.0") {
    return rpc_error(nullptr, kInvalidRequest, "not a JSON-RPC 2.0 message");
  }
  const auto method = message.find("method");
  const auto id = message.find("id");
  if (method == message.end()) {
    // A client's answer to a request of ours; the endpoint sends none, so there is nothing to do.
    if (message.contains("result") || message.contains("error")) return std::nullopt;
    return rpc_error(nullptr, kInvalidRequest, "a message needs a method");
  }
  if (!method->is_string()) return rpc_error(nullptr, kInvalidRequest, "method must be a text");
  // This follows the method checks, so a message without an id is still answered when its method
  // is missing or not a text.
  if (id == message.end()) return std::nullopt;  // a notification
  if (!valid_id(*id)) return rpc_error(nullptr, kInvalidRequest, "id must be a text or a number");
  const auto params_it = message.find("params");
  // Params given as a list count as empty, so a tools/call with them ends in the error about the
  // missing name.
  const Json params =
      params_it == message.end() || !params_it->is_object() ? Json::object() : *params_it;
  const std::string& name = method->get_ref<const std::string&>();
  if (name == "initialize") return initialize(*id, params);
  if (name == "ping") return rpc_result(*id, Json::object());
  if (name == "tools/list") return rpc_result(*id, Json{{"tools", tool_list()}});
  if (name == "tools/call") return call(state, caller, *id, params);
  return rpc_error(*id, kMethodNotFound, "unknown method: " + name);
}

}  // namespace quoma::service
