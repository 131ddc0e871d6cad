#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "config/app_config.hpp"
#include "src/framework/webview.hpp"
#include "src/framework/window_spec.hpp"

namespace quoma {

// Fills the place with the finished application context; runs on the configuration thread. A
// throw is that thread's panic.
using ContextBuilder = std::function<void(std::optional<config::AppContext>& place)>;

// Starts the program and never returns: exit 0 after the last window closed, 101 for every
// start-up failure.
[[noreturn]] void run_app();

// run_app with another configuration builder (tests use one that fails, the end-to-end program of
// the flows that sign in one that admits the test's service) and the server certificates its web
// views take besides the system's trust.
[[noreturn]] void run_app_with(const ContextBuilder& build_context,
                               std::vector<framework::TrustedCertificate> trusted = {});

// The framework's window definition for one configured window.
framework::WindowSpec window_spec_of(const config::WindowConfig& window);

}  // namespace quoma
