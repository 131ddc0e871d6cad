#pragma once

#include <memory>

#include "src/framework/app.hpp"
#include "src/framework/plugins/admitted_paths.hpp"
#include "src/framework/router.hpp"
#include "src/framework/task_runtime.hpp"
#include "src/platform/dialogs.hpp"

namespace quoma::framework {

// "plugin:dialog|open" and "plugin:dialog|save": the file dialogs, awaited in the blocking pool.
// Each picked path is admitted for the file-system facility; the answer is the path (a list of
// paths for a multiple open), or null when the user cancelled.
void register_dialog_commands(PluginRegistry& plugins,
                              std::shared_ptr<platform::DialogProvider> dialogs,
                              std::shared_ptr<TaskRuntime> runtime, AdmittedPaths& admitted);

// The dialog facility over the desktop's file chooser.
class DialogFacility final : public Facility {
 public:
  std::string_view name() const override { return "dialog"; }
  Status init(App& app) override;
};

}  // namespace quoma::framework
