/*
 * Builds a real application with one window and drives it from the test's own thread. The table
 * constructor turns its files into a scheme server and delegates to the other constructor, which
 * builds the app and waits for the first page. load() and run() start work in the web view and
 * then iterate the default GLib main context through wait_until, since no other loop runs here to
 * deliver the results. window_ points into what app_ owns, so it is usable only after a successful
 * build and while app_ lives.
 */
#include "webview_harness.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>

#include "config/permissions/acl.hpp"
#include "src/lib/commands.hpp"

namespace quoma::testing {
namespace {

// Checks `done` before each turn of the loop, so a condition that already holds returns at once
// without handling events. Returns false when the time runs out.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 20000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // FALSE keeps the iteration from blocking, so the deadline is still checked when no event
    // arrives.
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(1000);
  }
  return true;
}

}  // namespace

namespace {

framework::SchemeServer table_server(std::map<std::string, ServedFile> files, std::string policy) {
  return [files = std::move(files), policy](const config::ServeRequest& request) {
    std::string path = request.uri.substr(std::string("quoma-app://localhost").size());
    auto query = path.find_first_of("?#");
    if (query != std::string::npos) path.resize(query);
    auto found = files.find(path);
    // Unknown paths get the index page with status 200, so the table must contain "/index.html".
    if (found == files.end()) found = files.find("/index.html");
    config::ServeResponse response{200, found->second.content_type, {}, found->second.body};
    response.headers.emplace_back("Access-Control-Allow-Origin", "quoma-app://localhost");
    if (found->second.content_type == "text/html") {
      response.headers.emplace_back("Content-Security-Policy", policy);
    }
    return response;
  };
}

}  // namespace

WebViewHarness::WebViewHarness(std::map<std::string, ServedFile> files, std::string policy,
                               std::filesystem::path data_dir, quoma::CommandHost commands)
    : WebViewHarness(table_server(std::move(files), std::move(policy)), std::move(data_dir),
                     std::move(commands)) {}

WebViewHarness::WebViewHarness(framework::SchemeServer server, std::filesystem::path data_dir,
                               quoma::CommandHost commands) {
  framework::AppSettings settings;
  settings.identifier = "com.corvane.app";
  settings.authority = config::make_app_permission_authority(quoma::native_command_names());
  settings.serve = std::move(server);
  framework::WindowSpec spec;
  spec.label = "main";
  spec.url = "index.html";
  spec.title = "test";
  settings.windows.push_back(spec);

  framework::AppBuilder builder;
  // The runtime has to be read before the next statement moves `commands` away.
  builder.runtime(commands.runtime);
  builder.commands(quoma::native_dispatch(std::move(commands)));
  auto built = builder.build(std::move(settings));
  if (auto* error = std::get_if<std::string>(&built)) {
    // ASSERT macros cannot be used in a constructor, so the failure is recorded and window_ stays
    // null.
    ADD_FAILURE() << "build failed: " << *error;
    return;
  }
  app_ = std::move(std::get<std::unique_ptr<framework::App>>(built));
  window_ = &app_->build_window(spec, data_dir);
  bool loaded = wait_until([this] { return !webkit_web_view_is_loading(view().widget()); });
  EXPECT_TRUE(loaded);
}

WebViewHarness::~WebViewHarness() {
  app_.reset();
  spin(50);
}

void WebViewHarness::load(const std::string& uri) {
  view().load(uri);
  // Waits for the load to begin first; otherwise the next wait could see the old page at rest and
  // return at once. The result is ignored because a quick load may already be over.
  wait_until([this] { return webkit_web_view_is_loading(view().widget()); }, 2000);
  EXPECT_TRUE(wait_until([this] { return !webkit_web_view_is_loading(view().widget()); }));
}

nlohmann::json WebViewHarness::run(const std::string& body) {
  struct Outcome {
    bool done = false;
    std::string json;
  } outcome;
  // The page's result travels as text: "return 1 + 1" gives {"value":2}. An undefined result is
  // left out by JSON.stringify, so "{}" arrives and run() returns null. A result with an "error"
  // key of its own stays inside "value" and is not taken for a failure.
  std::string wrapped = "try { return JSON.stringify({value: await (async () => {" + body +
                        "})()}); } catch (e) { return JSON.stringify({error: String(e)}); }";
  webkit_web_view_call_async_javascript_function(
      view().widget(), wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value != nullptr && jsc_value_is_string(value)) {
          char* text = jsc_value_to_string(value);
          out->json = text;
          g_free(text);
        } else {
          out->json = std::string(R"({"error":"script failed: )") +
                      (error ? error->message : "no value") + "\"}";
        }
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        out->done = true;
      },
      &outcome);
  EXPECT_TRUE(wait_until([&] { return outcome.done; }));
  auto parsed = nlohmann::json::parse(outcome.json, nullptr, false);
  if (parsed.is_discarded()) return {{"error", outcome.json}};
  if (parsed.contains("error")) return parsed;
  return parsed.value("value", nlohmann::json());
}

void WebViewHarness::spin(int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The extra second lets the condition end the wait before the timeout does.
  wait_until([&] { return std::chrono::steady_clock::now() > deadline; }, ms + 1000);
}

}  // namespace quoma::testing
