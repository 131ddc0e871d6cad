#pragma once

#include <string>

#include "src/framework/router.hpp"

namespace quoma::framework {

// What the page may learn about the program.
struct AppIdentity {
  std::string name;        // "Corvane Quoma"
  std::string version;     // "1.0.4"
  std::string identifier;  // "com.corvane.app"
};

// "plugin:app|…": version, name, identifier, bundle_type (null), supports_multiple_windows (true)
// and framework_version (the version of this program's own framework, which is the program's).
void register_app_commands(PluginRegistry& plugins, const AppIdentity& identity);

}  // namespace quoma::framework
