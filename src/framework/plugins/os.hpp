#pragma once

#include <string>
#include <string_view>

#include "src/framework/app.hpp"

namespace quoma::framework {

// The system's version as the page reads it: VERSION_ID of an os-release text (quotes removed),
// else the kernel release.
std::string os_version_from(std::string_view os_release, std::string_view kernel_release);

// "plugin:os|os_type" → "linux"; "plugin:os|version" → the system's version.
void register_os_commands(PluginRegistry& plugins);

class OsFacility final : public Facility {
 public:
  std::string_view name() const override { return "os"; }
  Status init(App& app) override;
};

}  // namespace quoma::framework
