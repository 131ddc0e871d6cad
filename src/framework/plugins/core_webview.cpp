/*
 * Lets the page open or close the web inspector of its own window, if developer extras are
 * enabled.
 */
#include "src/framework/plugins/core_webview.hpp"

#include <webkit2/webkit2.h>

namespace quoma::framework {

void register_webview_commands(App& app) {
  app.plugins().add(
      "webview", "internal_toggle_devtools", [&app](PluginCall& call, const Reply& reply) {
        Window* window = app.window(call.window);
        if (window != nullptr && app.settings().developer_extras) {
          WebKitWebInspector* inspector = webkit_web_view_get_inspector(window->webview().widget());
          // The inspector has a web view only while it is open, which decides between closing and
          // showing.
          if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
            webkit_web_inspector_close(inspector);
          } else {
            webkit_web_inspector_show(inspector);
          }
        }
        // Also reached when nothing was toggled.
        reply.send(Answer::success());
      });
}

}  // namespace quoma::framework
