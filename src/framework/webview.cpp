/*
 * Sets up the WebKit context and the view that shows the program's page, and decides where that
 * view may go. The context carries storage, the local scheme and the trusted certificates; the
 * view joins it to the bridge, which gets the dispatch from the options. Navigation requests
 * arrive through WebKit signals and end in admit_navigation, while load and emit are the host's
 * way in. The signal handlers use a plain pointer to the WebView, so it must disconnect them
 * before it goes.
 */
#include "src/framework/webview.hpp"

#include <iostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "src/framework/body_calls.hpp"
#include "src/framework/router.hpp"
#include "src/platform/glib_ptr.hpp"

namespace quoma::framework {
namespace {

// Wraps the work of signal handlers: a C++ exception must not unwind through the C code that calls
// them, so it ends here as a log line.
template <class Fn>
void guarded(const char* where, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& error) {
    std::cerr << "[webview] " << where << " failed: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "[webview] " << where << " failed\n";
  }
}

bool is_web_url(std::string_view uri) {
  auto scheme_end = uri.find(':');
  if (scheme_end == std::string_view::npos) return false;
  std::string scheme(uri.substr(0, scheme_end));
  for (auto& c : scheme) c = static_cast<char>(g_ascii_tolower(c));
  return scheme == "http" || scheme == "https";
}

// Blank documents of frames and the page's own blob URLs stay with the page.
bool is_inert_uri(std::string_view uri) {
  // The prefix is compared up to and including the slash after the host, so a blob of another
  // origin does not match.
  return uri == "about:blank" || uri == "about:srcdoc" ||
         uri.rfind("blob:quoma-app://localhost/", 0) == 0;
}

platform::ObjectPtr<GTlsCertificate> parse_certificate(const TrustedCertificate& entry) {
  GError* error = nullptr;
  platform::ObjectPtr<GTlsCertificate> certificate(
      g_tls_certificate_new_from_pem(entry.pem.c_str(), -1, &error));
  const platform::ErrorPtr failure(error);
  if (!certificate) {
    throw std::runtime_error("the trusted certificate for " + entry.host +
                             " does not parse: " + (failure ? failure->message : "unknown error"));
  }
  return certificate;
}

}  // namespace

bool is_local_uri(std::string_view uri) {
  return origin_of_page(uri).kind == config::Origin::Kind::local;
}

WebContext::WebContext(const std::filesystem::path& data_dir, SchemeServer server, bool automation,
                       std::span<const TrustedCertificate> trusted) {
  // All certificates are parsed before the context exists. A throwing constructor skips the
  // destructor, so a parse failure after that point would leave context_ unreleased.
  std::vector<std::pair<std::string, platform::ObjectPtr<GTlsCertificate>>> certificates;
  for (const TrustedCertificate& entry : trusted) {
    certificates.emplace_back(entry.host, parse_certificate(entry));
  }
  const std::string dir = data_dir.string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", dir.c_str(), "base-cache-directory", dir.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // WebKit takes this setting only before the first web process starts, so it has to precede any
  // view.
  webkit_web_context_set_sandbox_enabled(context_, TRUE);
  webkit_web_context_set_automation_allowed(context_, automation ? TRUE : FALSE);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(context_);
  const std::string cookie_file = (data_dir / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(cookies, cookie_file.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  register_local_scheme(context_, std::move(server));
  // An exception holds for this certificate on this host alone; other hosts keep the normal TLS
  // check.
  for (const auto& [host, certificate] : certificates) {
    webkit_web_context_allow_tls_certificate_for_host(context_, certificate.get(), host.c_str());
  }
}

WebContext::~WebContext() { g_object_unref(context_); }

WebView::WebView(WebContext& context, WebViewOptions options) : options_(std::move(options)) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  BridgeOptions bridge;
  bridge.invoke_key = options_.invoke_key;
  bridge.window_label = options_.window_label;
  bridge.webview_label = options_.label;
  bridge.dispatch = options_.dispatch;
  bridge.queue = options_.queue;
  bridge.page_uri = [this] { return uri(); };
  // Copied before bridge is moved away, so that both ways of calling use the same key, labels and
  // dispatch.
  BridgeOptions body_calls = bridge;
  install_bridge(content, std::move(bridge));

  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager", content,
      "is-controlled-by-automation", options_.controlled_by_automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  // A new widget's reference is floating; sinking it makes this object an owner, matched by the
  // unref in the destructor, whether or not a container holds the view too.
  g_object_ref_sink(view_);
  accept_body_calls(view_, body_calls);

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, options_.developer_extras);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
}

WebView::~WebView() {
  // A container may keep the widget alive past this object, and its signals would then reach a
  // destroyed WebView.
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
}

void WebView::load(const std::string& uri) {
  host_load_ = uri;
  webkit_web_view_load_uri(view_, uri.c_str());
}

std::string WebView::uri() const {
  const char* current = webkit_web_view_get_uri(view_);
  return current ? current : "";
}

bool WebView::shows_local_page() const { return is_local_uri(uri()); }

void WebView::evaluate(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebView::emit(std::string_view event, const nlohmann::json& payload) {
  // Payloads are meant for the program's own page; while another page shows, the event is dropped,
  // not queued.
  if (!shows_local_page()) return;
  for (const auto& listener : events_.listeners(event)) {
    evaluate(event_dispatch_script(listener.handler_id, event, listener.event_id, payload));
  }
}

bool WebView::admit_navigation(const std::string& uri, bool user_gesture) {
  // load notes its address before it starts loading. That pass covers one navigation to exactly
  // this text and is then used up; a later request for it goes through the checks below.
  if (!host_load_.empty() && uri == host_load_) {
    host_load_.clear();
    return true;
  }
  if (is_local_uri(uri) || is_inert_uri(uri)) return true;
  if (!is_web_url(uri)) return false;
  // From here the view does not follow the address itself: a click passes it to open_external, and
  // the navigation is refused either way.
  if (user_gesture) {
    if (options_.open_external) options_.open_external(uri);
  } else if (!refusal_logged_) {
    refusal_logged_ = true;
    std::cerr << "[webview] refused to open outside addresses that no click asked for\n";
  }
  return false;
}

gboolean WebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
  gboolean handled = FALSE;
  guarded("navigation check", [&] {
    auto* self = static_cast<WebView*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      handled = TRUE;
      return;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* target = webkit_uri_request_get_uri(request);
    if (!self->admit_navigation(target ? target : "",
                                webkit_navigation_action_is_user_gesture(action))) {
      // Ignoring the decision and returning TRUE belong together; FALSE leaves the choice to
      // WebKit's default handling.
      webkit_policy_decision_ignore(decision);
      handled = TRUE;
    }
  });
  return handled;
}

GtkWidget* WebView::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // window.open is denied
}

void WebView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Until the commit the old page is still in place and may need its listeners; afterwards their
  // handler ids belong to a page that is gone.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  guarded("page commit", [&] { static_cast<WebView*>(data)->events_.clear(); });
}

void WebView::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                        gpointer) {
  // Reloading starts a fresh web process, so the view does not stay blank after the old one has
  // ended.
  webkit_web_view_reload(view);
}

}  // namespace quoma::framework
