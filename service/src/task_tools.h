// The tools an assistant calls through the tool endpoint: reading and searching the tasks of the
// key's workspace, its projects, areas and tags, and adding, changing, completing and reopening
// tasks. Every change goes into the workspace's feed as a device's push would, under the key
// owner's role.
#pragma once

#include <optional>
#include <string>

#include "accounts.h"
#include "api_keys.h"
#include "field_merge.h"
#include "service_state.h"

namespace quoma::service {

// The tools with the JSON Schemas of their inputs, as the tool list answers them.
Json tool_list();

struct ToolCaller {
  const ApiKey& key;
  const User& user;
  const std::string& role;
};

// A failed call: the protocol's error code and a message the assistant can act on.
struct ToolFailure {
  int code = 0;
  std::string message;
};

struct ToolOutcome {
  Json result;  // the tool's result when `failure` is empty
  std::optional<ToolFailure> failure;
};

// Runs the named tool; the caller holds the database lock.
ToolOutcome call_tool(ServiceState& state, const ToolCaller& caller, const std::string& name,
                      const Json& arguments);

}  // namespace quoma::service
