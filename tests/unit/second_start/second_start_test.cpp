/*
 * Checks what the running program does when it is started again or when its capture shortcut is
 * pressed. FakeApp writes window operations and events into one log, so the tests can compare
 * their order across both kinds. A second start first passes its arguments to DeepLinks, which
 * records and announces a lone link, then brings the window forward and finally forwards the first
 * argument to the page. The shortcut takes a shorter path, with its own window order and a fixed
 * link.
 */
#include "src/lib/second_start.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/framework/plugins/deep_link.hpp"

namespace quoma {
namespace {

using framework::DeepLinks;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records every window operation and emitted event, in order, in one log.
class FakeApp final : public ForegroundApp {
 public:
  // Holds a reference to the log of its FakeApp, so window calls and events share one sequence.
  // The app must therefore outlive the window.
  class Window final : public ForegroundWindow {
   public:
    explicit Window(std::vector<std::string>& log) : log_(log) {}
    bool show() override { return note("show"); }
    bool unminimize() override { return note("unminimize"); }
    bool set_focus() override { return note("focus"); }
    bool fail = false;

   private:
    // Logs before it throws, so a failing operation still shows up and a test can see that it was
    // tried.
    bool note(const char* what) {
      log_.push_back(what);
      if (fail) throw std::runtime_error("window gone");
      return true;
    }
    std::vector<std::string>& log_;
  };

  // The window and the link recorder are set up from log and this. Since log is declared before
  // them, it already exists when the window takes its reference.
  explicit FakeApp(bool with_main = true)
      : window_(with_main ? std::make_unique<Window>(log) : nullptr),
        links_({"corvane-quoma"},
               [this](std::string_view e, const nlohmann::json& p) { emit(e, p); }) {}

  // Answers only to "main", and with null when the app was built without a window, which is how
  // the tests play a missing one.
  ForegroundWindow* find_window(std::string_view label) override {
    return label == "main" ? window_.get() : nullptr;
  }
  // Logs the event name, a space and the payload as JSON, so a string payload appears in quotes
  // and a list in brackets. A failing emit is logged too and then returns false.
  bool emit(std::string_view event, const nlohmann::json& payload) override {
    log.push_back(std::string(event) + " " + payload.dump());
    return !fail_emit;
  }
  // Runs the real DeepLinks code, so its announcement lands in the same log as the window calls.
  void handle_deep_link_command_line(const std::vector<std::string>& args) override {
    links_.handle_command_line(args);
  }

  std::vector<std::string> log;
  bool fail_emit = false;
  std::unique_ptr<Window> window_;
  DeepLinks links_;
};

const std::string kExe = "/usr/bin/corvane-quoma";

// A link is recorded when it is the single argument after the program path and its scheme is the
// configured one. The scheme is compared without regard to case, but the link is kept as typed.
// "corvane-quomax" shows that a matching prefix is not enough.
TEST(DeepLinkRecording, OnlyALoneUrlOfTheConfiguredSchemeIsRecorded) {
  struct Case {
    std::vector<std::string> args;
    // Null stands for nothing recorded; in that case no event may be sent either.
    nlohmann::json current;
  };
  const std::vector<Case> cases = {
      {{kExe, "corvane-quoma://capture"}, nlohmann::json::array({"corvane-quoma://capture"})},
      {{kExe, "CORVANE-QUOMA:item/a1"}, nlohmann::json::array({"CORVANE-QUOMA:item/a1"})},
      {{kExe, "corvane-quoma://capture", "extra"}, nullptr},
      {{kExe}, nullptr},
      {{kExe, "notes.txt"}, nullptr},
      {{kExe, "https://example.com/"}, nullptr},
      {{kExe, "corvane-quomax://capture"}, nullptr},
      {{kExe, "corvane-quoma"}, nullptr},
      {{kExe, "1corvane-quoma://capture"}, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::string> events;
    DeepLinks links({"corvane-quoma"}, [&](std::string_view e, const nlohmann::json& p) {
      events.push_back(std::string(e) + " " + p.dump());
    });
    links.handle_command_line(c.args);
    EXPECT_EQ(links.current(), c.current) << c.args.back();
    if (c.current.is_null()) {
      EXPECT_THAT(events, IsEmpty());
    } else {
      EXPECT_THAT(events, ElementsAre("deep-link://new-url " + c.current.dump()));
    }
  }
}

TEST(DeepLinkRecording, ALaterLinkReplacesTheEarlierOneAndOtherStartsKeepIt) {
  // No event callback is given here, so recording has to work without one.
  DeepLinks links({"corvane-quoma"}, nullptr);
  links.handle_command_line({kExe, "corvane-quoma://item/a1"});
  links.handle_command_line({kExe, "corvane-quoma://item/b2"});
  // A start without a link does not clear what was recorded, so the second link is still current.
  links.handle_command_line({kExe, "notes.txt"});
  EXPECT_EQ(links.current(), nlohmann::json::array({"corvane-quoma://item/b2"}));
}

// The scheme is the text before the colon, and nothing needs to follow it: "mailto:" gives
// "mailto". An empty scheme, an underscore or a missing colon gives no value.
TEST(UrlScheme, FollowsTheSchemeSyntax) {
  EXPECT_EQ(framework::url_scheme("a+b-c.d9:x"), "a+b-c.d9");
  EXPECT_EQ(framework::url_scheme("mailto:"), "mailto");
  EXPECT_FALSE(framework::url_scheme(":x"));
  EXPECT_FALSE(framework::url_scheme("a_b:x"));
  EXPECT_FALSE(framework::url_scheme("no-colon"));
  EXPECT_FALSE(framework::url_scheme(""));
}

// The link is sent twice in different forms: as a list by the link recorder before the window
// moves, and as a plain string once the window has come forward.
TEST(SecondStart, LoneItemUrlIsAnnouncedThenForwardedAfterTheWindowComesForward) {
  FakeApp app;
  on_second_instance(app, {kExe, "corvane-quoma://item/a1"}, "/home/u");
  EXPECT_THAT(app.log,
              ElementsAre(R"(deep-link://new-url ["corvane-quoma://item/a1"])", "focus",
                          "unminimize", R"(corvane://deep-link "corvane-quoma://item/a1")"));
  EXPECT_EQ(app.links_.current(), nlohmann::json::array({"corvane-quoma://item/a1"}));
}

TEST(SecondStart, NoArgumentsFocusesAndUnminimizesWithoutAnEvent) {
  FakeApp app;
  on_second_instance(app, {kExe}, "/");
  EXPECT_THAT(app.log, ElementsAre("focus", "unminimize"));
}

// Recording needs a lone link, so two of them are not recorded. Forwarding just takes the first
// argument after the program path.
TEST(SecondStart, TwoArgumentsForwardOnlyTheFirstAndRecordNothing) {
  FakeApp app;
  on_second_instance(app, {kExe, "corvane-quoma://item/a1", "corvane-quoma://item/b2"}, "/");
  EXPECT_THAT(app.log, ElementsAre("focus", "unminimize",
                                   R"(corvane://deep-link "corvane-quoma://item/a1")"));
  EXPECT_TRUE(app.links_.current().is_null());
}

// Forwarding does not check for a link, so a file name with a space and non-ASCII letters passes
// through as it is.
TEST(SecondStart, PlainArgumentIsForwardedUnchanged) {
  FakeApp app;
  on_second_instance(app, {kExe, "Заметки 1.txt"}, "/");
  EXPECT_THAT(app.log,
              ElementsAre("focus", "unminimize", R"(corvane://deep-link "Заметки 1.txt")"));
}

// Without a window the focus steps are skipped, but both events still go out.
TEST(SecondStart, MissingMainStillEmits) {
  FakeApp app(false);
  on_second_instance(app, {kExe, "corvane-quoma://item/a1"}, "/");
  EXPECT_THAT(app.log, ElementsAre(R"(deep-link://new-url ["corvane-quoma://item/a1"])",
                                   R"(corvane://deep-link "corvane-quoma://item/a1")"));
}

// Each window call throws and the emit returns false. The log still holds all three steps, so one
// failure must not end the sequence or escape to the caller.
TEST(SecondStart, FailingWindowOperationsDoNotStopTheRest) {
  FakeApp app;
  app.window_->fail = true;
  app.fail_emit = true;
  on_second_instance(app, {kExe, "x"}, "/");
  EXPECT_THAT(app.log, ElementsAre("focus", "unminimize", R"(corvane://deep-link "x")"));
}

// The order differs from a second start: the window is shown first and focused last, before the
// link is sent.
TEST(CaptureShortcut, PressShowsUnminimizesFocusesThenSendsTheCaptureLink) {
  FakeApp app;
  on_capture_shortcut(app, ShortcutState::pressed);
  EXPECT_THAT(app.log, ElementsAre("show", "unminimize", "focus",
                                   R"(corvane://deep-link "corvane-quoma://capture")"));
}

TEST(CaptureShortcut, ReleaseDoesNothing) {
  FakeApp app;
  on_capture_shortcut(app, ShortcutState::released);
  EXPECT_THAT(app.log, IsEmpty());
}

// Unlike a second start, the shortcut sends no event when there is no window.
TEST(CaptureShortcut, MissingMainDoesNothing) {
  FakeApp app(false);
  on_capture_shortcut(app, ShortcutState::pressed);
  EXPECT_THAT(app.log, IsEmpty());
}

// The throwing window is still taken through its three steps, and the capture link goes out after
// them.
TEST(CaptureShortcut, FailuresOfTheWindowDoNotStopTheEmit) {
  FakeApp app;
  app.window_->fail = true;
  on_capture_shortcut(app, ShortcutState::pressed);
  EXPECT_THAT(app.log, ElementsAre("show", "unminimize", "focus",
                                   R"(corvane://deep-link "corvane-quoma://capture")"));
}

}  // namespace
}  // namespace quoma
