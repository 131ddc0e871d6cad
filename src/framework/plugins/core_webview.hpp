#pragma once

#include "src/framework/app.hpp"

namespace quoma::framework {

// "plugin:webview|internal_toggle_devtools" {label?}: opens or closes the web inspector of the
// window's web view when developer extras are on (debug builds); otherwise does nothing.
void register_webview_commands(App& app);

}  // namespace quoma::framework
