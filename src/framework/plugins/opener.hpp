#pragma once

#include <memory>
#include <string>

#include "src/framework/app.hpp"
#include "src/platform/launcher.hpp"

namespace quoma::framework {

// "plugin:opener|open_url" {url, with?}: opens the URL with the desktop's handler when the
// permission table's opener scope admits it, else rejects with "Not allowed to open url <url>".
void register_opener_commands(PluginRegistry& plugins,
                              std::shared_ptr<platform::Launcher> launcher);

// The URL-opening facility: the page's open_url, and the http and https navigations that the
// web view's guard stops, both through the same scope.
class OpenerFacility final : public Facility {
 public:
  explicit OpenerFacility(std::shared_ptr<platform::Launcher> launcher);
  std::string_view name() const override { return "opener"; }
  Status init(App& app) override;

 private:
  std::shared_ptr<platform::Launcher> launcher_;
};

}  // namespace quoma::framework
