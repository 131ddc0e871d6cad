#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "config/app_config.hpp"
#include "src/framework/webview.hpp"
#include "src/framework/window_spec.hpp"
#include "src/lib/local_service.hpp"

namespace quoma {

// Fills the place with the finished application context; runs on the configuration thread. A
// throw is that thread's panic.
using ContextBuilder = std::function<void(std::optional<config::AppContext>& place)>;

// Starts the program and never returns: exit 0 after the last window closed, 101 for every
// start-up failure.
[[noreturn]] void run_app();

// run_app for a build that talks to the loopback service: its page may call the service's origin
// and its web views take the service's certificate for that host. A certificate that cannot be
// read is a start-up failure.
[[noreturn]] void run_app(const LocalService& service);

// run_app with another configuration builder (tests use one that fails) and the server
// certificates its web views take besides the system's trust.
[[noreturn]] void run_app_with(const ContextBuilder& build_context,
                               std::vector<framework::TrustedCertificate> trusted = {});

// The framework's window definition for one configured window.
framework::WindowSpec window_spec_of(const config::WindowConfig& window);

}  // namespace quoma
