// Registration of the service's request handlers, one group per concern. Patterns are prefixed
// with the API base path.
#pragma once

#include "router.h"
#include "service_state.h"

namespace quoma::service {

void register_auth_routes(Router& server, ServiceState& state);
void register_profile_routes(Router& server, ServiceState& state);
void register_sync_routes(Router& server, ServiceState& state);
void register_file_url_routes(Router& server, ServiceState& state);
void register_notification_routes(Router& server, ServiceState& state);
void register_usage_routes(Router& server, ServiceState& state);
void register_workspace_routes(Router& server, ServiceState& state);
void register_test_control_routes(Router& server, ServiceState& state);
void register_object_routes(Router& server, ServiceState& state);
void register_api_key_routes(Router& server, ServiceState& state);
void register_mcp_routes(Router& server, ServiceState& state);

}  // namespace quoma::service
