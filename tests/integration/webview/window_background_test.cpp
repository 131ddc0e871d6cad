// The window's background: the colour of the window and its web view is set when the window is
// built, before the main loop has run once (so before the page or the toolkit paints anything),
// and the page's own colour, asked for through the window facility, is kept for the next start.

#include <gtest/gtest.h>

#include <fstream>

#include "config/permissions/acl.hpp"
#include "src/framework/app.hpp"
#include "src/framework/window.hpp"
#include "src/lib/commands.hpp"
#include "tests/integration/webview/webview_harness.hpp"

namespace quoma::testing {
namespace {

// Each channel is a fraction from 0 to 1, and adding 0.5 before the cast rounds to the nearest
// step. Hex 18 is 24, stored as 24/255; if the product came back as 23.9999, plain truncation
// would print 17. Alpha is left out of the text.
std::string hex_of(const GdkRGBA& rgba) {
  // A hash, six digits and the terminator fill the eight bytes exactly, as long as the channels
  // lie between 0 and 1.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(rgba.red * 255 + 0.5),
                static_cast<int>(rgba.green * 255 + 0.5), static_cast<int>(rgba.blue * 255 + 0.5));
  return text;
}

std::string view_background(framework::Window& window) {
  GdkRGBA rgba{};
  webkit_web_view_get_background_color(window.webview().widget(), &rgba);
  return hex_of(rgba);
}

// Asks the style context for the colour that the CSS resolves to in the window's current state, so
// it works without any frame having been drawn.
std::string window_background(framework::Window& window) {
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window.gtk()));
  GdkRGBA* rgba = nullptr;
  gtk_style_context_get(style, gtk_style_context_get_state(style), "background-color", &rgba,
                        nullptr);
  const std::string hex = rgba != nullptr ? hex_of(*rgba) : "";
  // GTK hands out an allocated copy of the colour, which the caller has to free once the text has
  // been made from it.
  if (rgba != nullptr) gdk_rgba_free(rgba);
  return hex;
}

// Builds an app whose server gives the same small page to every request. A failed build is first
// reported by the expectation, and then std::get throws, so no test goes on without an app.
std::unique_ptr<framework::App> bare_app(const framework::WindowSpec& spec) {
  framework::AppSettings settings;
  settings.identifier = "com.corvane.app";
  settings.authority = config::make_app_permission_authority(quoma::native_command_names());
  settings.serve = [](const config::ServeRequest&) {
    return config::ServeResponse{200, "text/html", {}, "<!doctype html><p>page</p>"};
  };
  settings.windows.push_back(spec);
  framework::AppBuilder builder;
  builder.commands(quoma::native_dispatch({}));
  auto built = builder.build(std::move(settings));
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<framework::App>>(built));
  return std::move(std::get<std::unique_ptr<framework::App>>(built));
}

TEST(WindowBackground, IsTheSpecsFromTheFirstFrameBeforeTheMainLoopRuns) {
  TempDir data;
  framework::WindowSpec spec;
  spec.label = "main";
  spec.background = "#18181b";
  auto app = bare_app(spec);
  framework::Window& window = app->build_window(spec, data.path());
  // Nothing has been painted yet: the main loop has not run since the window was shown.
  EXPECT_EQ(view_background(window), "#18181b");
  EXPECT_EQ(window_background(window), "#18181b");
  // A load that is still running shows that both colours were read before the page was complete.
  EXPECT_TRUE(webkit_web_view_is_loading(window.webview().widget()));
}

TEST(WindowBackground, RefusesAnythingButAColourOfSixHexDigits) {
  for (const char* colour : {"#18181b", "#FAF8F4"})
    EXPECT_TRUE(framework::is_background_colour(colour));
  // Wrong lengths, a missing hash and a digit beyond f are refused. The last case begins with a
  // well-formed #181818 and continues as CSS, so looking only at the first seven characters would
  // accept it.
  for (const char* colour :
       {"", "red", "#fff", "#18181b00", "18181b", "#18181g", "#181818; } * { color: red"})
    EXPECT_FALSE(framework::is_background_colour(colour)) << colour;
}

class PageBackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = std::make_unique<WebViewHarness>(
        std::map<std::string, ServedFile>{
            {"/index.html", {"text/html", "<!doctype html><p>x</p>"}}},
        "default-src 'self'", data_.path());
  }
  // Declared before the harness and therefore destroyed after it, so the folder lasts as long as
  // the app that uses it.
  TempDir data_;
  std::unique_ptr<WebViewHarness> harness_;
};

TEST_F(PageBackgroundTest, ThePagesColourIsAppliedAndKeptForTheNextStart) {
  EXPECT_EQ(harness_->run("return await __QUOMA_HOST__.invoke('plugin:window|set_background_color',"
                          " {label: 'main', value: '#faf8f4'})"),
            nullptr);
  framework::Window* window = harness_->app().window("main");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(view_background(*window), "#faf8f4");
  EXPECT_EQ(window_background(*window), "#faf8f4");
  EXPECT_EQ(framework::remembered_background(data_.path()), "#faf8f4");

  // The script catches the rejection and returns it, which lets the test compare the error text.
  // The reads that follow show that a refused colour changes neither the view nor the remembered
  // value.
  EXPECT_EQ(harness_->run("try { await __QUOMA_HOST__.invoke('plugin:window|set_background_color',"
                          " {label: 'main', value: 'red; } window { color: red'}); }"
                          " catch (e) { return e; }"),
            "the background must be a colour #rrggbb");
  EXPECT_EQ(view_background(*window), "#faf8f4");
  EXPECT_EQ(framework::remembered_background(data_.path()), "#faf8f4");
}

}  // namespace
}  // namespace quoma::testing
