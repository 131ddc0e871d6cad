#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "src/framework/bridge.hpp"
#include "src/framework/events.hpp"
#include "src/framework/resources.hpp"
#include "src/framework/scheme.hpp"

namespace quoma::framework {

// A server certificate (PEM) taken for one host whatever the system's trust says of it.
struct TrustedCertificate {
  std::string host;
  std::string pem;
};

// The browser context of a data folder: IndexedDB, local storage, caches and cookies all live in
// `data_dir`; the local scheme is served by `server`.
class WebContext {
 public:
  // With `automation`, WebKit's WebDriver server may drive this context's views. The pages take
  // each of `trusted` for its host. Throws std::runtime_error for a certificate that does not
  // parse.
  WebContext(const std::filesystem::path& data_dir, SchemeServer server, bool automation = false,
             std::span<const TrustedCertificate> trusted = {});
  ~WebContext();
  WebContext(const WebContext&) = delete;
  WebContext& operator=(const WebContext&) = delete;

  WebKitWebContext* get() const { return context_; }

 private:
  WebKitWebContext* context_;
};

struct WebViewOptions {
  std::string label = "main";
  std::string window_label = "main";
  std::string invoke_key;
  CallDispatch dispatch;
  std::shared_ptr<platform::MainQueue> queue;
  // Where a page-initiated navigation to an http or https URL goes instead (the system browser),
  // when it follows a user gesture (a click on a link); without one it is refused.
  std::function<void(const std::string& url)> open_external;
  bool developer_extras = false;
  // A view a WebDriver session drives (construct-only in WebKit).
  bool controlled_by_automation = false;
};

// One web view with the page bridge, the event registry, the resource table and the navigation
// guard: the view stays on the local origin; only the host itself (load()) may send it elsewhere.
class WebView {
 public:
  WebView(WebContext& context, WebViewOptions options);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // The widget; owned by its GTK parent once added to one.
  WebKitWebView* widget() const { return view_; }
  const std::string& label() const { return options_.label; }

  // Loads `uri` on the host's behalf (allowed past the navigation guard).
  void load(const std::string& uri);
  std::string uri() const;
  // Whether the view's current page belongs to the local origin.
  bool shows_local_page() const;

  // Runs `script` in the page's main world, outside the page's content security policy.
  void evaluate(const std::string& script);

  // Sends an event to the page's own listeners, if the page is local.
  void emit(std::string_view event, const nlohmann::json& payload);

  EventRegistry& events() { return events_; }
  ResourceTable& resources() { return resources_; }

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer);
  // Whether the view may go to `uri`; an outside address goes to open_external instead, when
  // `user_gesture` says the user asked for it.
  bool admit_navigation(const std::string& uri, bool user_gesture);

  WebViewOptions options_;
  WebKitWebView* view_;
  EventRegistry events_;
  ResourceTable resources_;
  std::string host_load_;  // the URI the host itself asked for, admitted once by the guard
  bool refusal_logged_ = false;
};

// Whether `uri` belongs to the local origin (scheme quoma-app, host localhost).
bool is_local_uri(std::string_view uri);

}  // namespace quoma::framework
