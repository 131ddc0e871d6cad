// The Model Context Protocol's messages as the tool endpoint answers them: JSON-RPC 2.0 requests
// for initialisation, ping, the tool list and tool calls; notifications are taken without answer.
#pragma once

#include <optional>

#include "task_tools.h"

namespace quoma::service {

inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;

// The protocol versions the endpoint speaks, newest first.
bool is_supported_protocol_version(const std::string& version);

// A JSON-RPC error answer.
Json rpc_error(const Json& id, int code, const std::string& message);

// The answer to one message; nothing for a notification or a client's response.
std::optional<Json> answer_message(ServiceState& state, const ToolCaller& caller,
                                   const Json& message);

}  // namespace quoma::service
