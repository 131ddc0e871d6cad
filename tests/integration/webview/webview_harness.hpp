#pragma once

// A real application with one web view under Xvfb, serving pages from an in-test table, with
// helpers to wait for loads and to run page scripts that may await promises.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "src/framework/app.hpp"
#include "src/lib/commands.hpp"
#include "tests/support/temporary_folder.hpp"

namespace quoma::testing {

// One served page or file: content type and body; HTML gets `policy` as its CSP header.
struct ServedFile {
  std::string content_type;
  std::string body;
};

class WebViewHarness {
 public:
  // `files` maps request paths ("/index.html") to their content; every response carries
  // `policy` as Content-Security-Policy when it is HTML.
  WebViewHarness(std::map<std::string, ServedFile> files, std::string policy,
                 std::filesystem::path data_dir, quoma::CommandHost commands = {});
  // Serves the local origin with `server` instead.
  WebViewHarness(framework::SchemeServer server, std::filesystem::path data_dir,
                 quoma::CommandHost commands = {});
  ~WebViewHarness();

  framework::App& app() { return *app_; }
  framework::WebView& view() { return window_->webview(); }

  // Loads `uri` (host-initiated) and waits until it finished loading.
  void load(const std::string& uri);
  // Runs `body` as an async function in the page and returns its result as JSON
  // ({"error": text} when it threw).
  nlohmann::json run(const std::string& body);
  // Spins the main loop for `ms` milliseconds.
  static void spin(int ms);

 private:
  std::unique_ptr<framework::App> app_;
  framework::Window* window_ = nullptr;
};

// A fresh temporary folder, removed with the object.
using TempDir = TemporaryFolder;

}  // namespace quoma::testing
