// The web view as the client relies on it, in-process under Xvfb: the custom scheme's policy
// header, storage in the data folder across processes, secure-context features, the page bridge
// with its invoke key, events, the link-click script and the navigation guard.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "src/lib/services.hpp"
#include "webview_harness.hpp"

// Last: Xlib defines macros (None, Bool, Status) that clash with the headers above.
#include <gdk/gdkx.h>

namespace quoma::testing {
namespace {

using nlohmann::json;

// The order headers of a body call sent by hand: the first call of a page of its own.
constexpr char kFirstCallOfAPage[] =
    "'Quoma-Page': Array.from(crypto.getRandomValues(new Uint8Array(16)),"
    " (b) => b.toString(16).padStart(2, '0')).join(''), 'Quoma-Sequence': '0'";

// A loopback HTTP server on its own thread, answering every GET with a small page.
class LoopbackServer {
 public:
  // Binds before the thread starts, so the port is known to origin(), and returns only once the
  // server is running, so a test can connect right away.
  LoopbackServer() {
    server_.Get(".*", [](const httplib::Request&, httplib::Response& res) {
      // Lets a page of another origin read the answer; without it a fetch would fail for CORS
      // reasons even where the page's policy permits it.
      res.set_header("Access-Control-Allow-Origin", "*");
      res.set_content("<!doctype html><title>remote</title><p>remote</p>", "text/html");
    });
    // The system picks a free port, so the two servers of the fixture can run side by side.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~LoopbackServer() {
    // stop() makes listen_after_bind return and the thread end. The join is needed because
    // destroying a thread that is still joinable terminates the program.
    server_.stop();
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// The id of the last notification_cancel call, as the host received it.
std::string last_cancelled_id;

// Stands in for the reminder service with fixed answers. The tests use three of them: cancel
// records its text, pending fails, and permission says true.
class FakeReminders final : public ReminderService {
 public:
  Result<void> schedule(const ReminderRequest&) override { return {}; }
  // Keeps the id exactly as it came through the bridge, so tests can compare long or unusual texts
  // on the host side.
  Result<void> cancel(const std::string& id) override {
    last_cancelled_id = id;
    return {};
  }
  Result<std::vector<std::string>> pending() override {
    // The router turns this code into the text "notification-read-failed", which the page receives
    // as the rejection.
    return ErrorCode::notification_read_failed;
  }
  Result<bool> permission() override { return true; }
  Result<void> clear_delivered() override { return {}; }
  Result<bool> reminders_when_closed() override { return true; }
  Result<void> set_reminders_when_closed(bool) override { return {}; }
  Result<std::vector<ReminderCompletion>> completions() override {
    return std::vector<ReminderCompletion>{};
  }
  Result<void> completion_done(const std::string&) override { return {}; }
};

quoma::CommandHost fake_commands() {
  quoma::CommandHost host;
  host.runtime = std::make_shared<framework::TaskRuntime>();
  host.reminders = std::make_shared<FakeReminders>();
  return host;
}

// Holds one inline script and one script file, each setting its own flag, so a test can tell from
// the flags which of the two the policy let run.
const char* kIndex = R"(<!doctype html><html><head><meta charset="utf-8"><title>t</title>
<script>window.inlineRan = true;</script>
<script src="/assets/stub.js"></script></head><body><p>page</p></body></html>)";

// A page whose own script and timers try to leave for outside addresses, and which then offers a
// link over the whole window.
constexpr const char* kAway =
    "<!doctype html><title>away</title><body><script src=\"/assets/away.js\"></script></body>";
// The link covers the whole window, so a click in its middle hits it. The timers fire after 0 to 4
// ms and linkShown is set after 20 ms, by which time the script has asked for its own navigations.
constexpr const char* kAwayScript = R"JS(
const link = document.createElement('a');
link.href = 'https://b.example/clicked';
link.textContent = 'away';
link.style.cssText = 'position:fixed;inset:0;display:block';
document.body.append(link);
for (let i = 0; i < 5; i++) setTimeout(() => { location.href = 'https://b.example/t' + i; }, i);
location.href = 'https://b.example/script';
setTimeout(() => { window.linkShown = true; }, 20);
)JS";

// Returns 0 when there is no window yet or when GDK does not run on X11, so the caller can check
// before using the id.
unsigned long x11_window_of(GdkWindow* window) {
  return window != nullptr && GDK_IS_X11_WINDOW(window) ? gdk_x11_window_get_xid(window) : 0;
}

std::map<std::string, ServedFile> pages() {
  return {
      {"/index.html", {"text/html", kIndex}},
      {"/assets/stub.js", {"text/javascript", "window.stubRan = true;"}},
      {"/away.html", {"text/html", kAway}},
      {"/assets/away.js", {"text/javascript", kAwayScript}},
  };
}

std::string policy_for(const LoopbackServer& allowed) {
  return "default-src 'self'; script-src 'self'; connect-src 'self' " + allowed.origin() +
         "; img-src 'self' data:; style-src 'self' 'unsafe-inline'";
}

// Each test gets its own servers, data folder and application. The servers are members, so their
// ports are known before SetUp puts one of them into the policy.
class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = std::make_unique<WebViewHarness>(pages(), policy_for(allowed_), data_.path(),
                                                fake_commands());
  }
  // Ends the application while the servers and the data folder it uses still exist.
  void TearDown() override { harness_.reset(); }

  json run(const std::string& body) { return harness_->run(body); }

  // The opener's open_url from now on answers null and counts its calls.
  const int& count_opener_calls() {
    harness_->app().plugins().add("opener", "open_url",
                                  [this](framework::PluginCall&, const framework::Reply& reply) {
                                    ++opener_calls_;
                                    reply.send(framework::Answer::success());
                                  });
    return opener_calls_;
  }

  LoopbackServer allowed_;
  LoopbackServer refused_;
  int opener_calls_ = 0;
  TempDir data_;
  std::unique_ptr<WebViewHarness> harness_;
};

TEST_F(WebViewTest, PolicyHeaderBlocksInlineScriptsButNotFilesOrTheBridge) {
  // The comparison with true makes an unset flag read as false; undefined inside an array would
  // arrive as null.
  EXPECT_EQ(run("return [window.inlineRan === true, window.stubRan === true, "
                "typeof window.__QUOMA_HOST__.invoke]"),
            json({false, true, "function"}));
}

TEST_F(WebViewTest, FetchReachesConnectSourcesOnly) {
  EXPECT_EQ(run("return (await fetch('" + allowed_.origin() + "/x')).status"), 200);
  // Both servers send the same CORS header, so the only difference between the two fetches is the
  // page's connect-src.
  EXPECT_EQ(run("try { await fetch('" + refused_.origin() +
                "/x'); return 'fetched'; }"
                " catch (e) { return 'refused'; }"),
            "refused");
}

TEST_F(WebViewTest, SecureContextLocksAndBroadcastChannelWork) {
  EXPECT_EQ(run("return isSecureContext"), true);
  // navigator.locks exists only in secure contexts, so this also shows that a page of the custom
  // scheme counts as one.
  EXPECT_EQ(run("return await navigator.locks.request('quoma-test', async () => 42)"), 42);
  // Two channels are needed because a BroadcastChannel does not receive its own messages. The
  // handler is set before the message is posted.
  EXPECT_EQ(run(R"(
      const a = new BroadcastChannel('quoma'), b = new BroadcastChannel('quoma');
      const got = new Promise((resolve) => { b.onmessage = (e) => resolve(e.data); });
      a.postMessage('hello');
      return await got;)"),
            "hello");
}

TEST_F(WebViewTest, BridgeGlobalIsFrozenAndCannotBeReplaced) {
  // Writing to a frozen object or a fixed property fails silently or throws, depending on strict
  // mode. The script accepts both and checks only that the same object and function are still
  // there.
  EXPECT_EQ(run(R"(
      const before = window.__QUOMA_HOST__;
      try { window.__QUOMA_HOST__ = {}; } catch (e) {}
      try { delete window.__QUOMA_HOST__; } catch (e) {}
      try { before.invoke = null; } catch (e) {}
      return [window.__QUOMA_HOST__ === before, typeof before.invoke, Object.isFrozen(before)];)"),
            json({true, "function", true}));
}

// Long arguments (backup pieces, uploads) must arrive exactly as short ones do, with the same
// texts for arguments that do not fit.
TEST_F(WebViewTest, LongArgumentsArriveWhole) {
  last_cancelled_id.clear();
  // The id is 70000 two-byte characters, 140000 bytes in UTF-8, followed by a surrogate pair and a
  // quote. It therefore tests length, character encoding and JSON escaping in one call.
  EXPECT_EQ(run("return await __QUOMA_HOST__.invoke('notification_cancel',"
                " {id: '\\u00e9'.repeat(70000) + '\\ud83d\\ude00\\\"'})"),
            nullptr);
  std::string expected;
  for (int i = 0; i < 70000; ++i) expected += "\u00e9";
  EXPECT_EQ(last_cancelled_id, expected + "\U0001F600\"");
  // Here `pad` makes the message long while `id` has the wrong type, so the error text must be the
  // one a short call would give.
  EXPECT_EQ(run("try { await __QUOMA_HOST__.invoke('notification_cancel',"
                " {id: 5, pad: 'x'.repeat(70000)}); } catch (e) { return e; }"),
            "invalid args `id` for command `notification_cancel`: invalid type: integer, expected "
            "a string");
}

TEST_F(WebViewTest, InvokeRoundTripsThroughTheRouter) {
  EXPECT_EQ(run("return await __QUOMA_HOST__.invoke('notification_permission')"), true);
  // Commands reject with a plain string and not an Error object, so the type is compared as well
  // as the text.
  EXPECT_EQ(run("try { await __QUOMA_HOST__.invoke('notification_pending'); }"
                " catch (e) { return [typeof e, e]; }"),
            json({"string", "notification-read-failed"}));
  // The two refusals differ on purpose: the first command is stopped by the permission list, the
  // second gets a "not found" text instead.
  EXPECT_EQ(run("try { await __QUOMA_HOST__.invoke('plugin:fs|remove', {path: '/'}); }"
                " catch (e) { return e; }"),
            "Command plugin:fs|remove not allowed by ACL");
  EXPECT_EQ(run("try { await __QUOMA_HOST__.invoke('plugin:image|from_path', {path: '/'}); }"
                " catch (e) { return e; }"),
            "Command plugin:image|from_path not found");
}

TEST_F(WebViewTest, MessageWithoutTheKeyGetsNoAnswerAndRunsNothing) {
  const int& calls = count_opener_calls();
  const std::string post = "window.webkit.messageHandlers.quomaIpc.postMessage";
  // The comparison is made in the page because run() turns undefined into null, and a null answer
  // from the host would then look the same as no answer.
  EXPECT_EQ(run("const r = await " + post +
                "({cmd: 'plugin:opener|open_url', args: '{\"url\":\"https://a.example/\"}'});"
                " return r === undefined"),
            true);
  // The same message with a key of plausible form but the wrong value must be treated just like
  // one without a key.
  EXPECT_EQ(run("const r = await " + post +
                "({key: '0123456789abcdef0123456789abcdef', cmd: 'plugin:opener|open_url',"
                " args: '{\"url\":\"https://a.example/\"}'}); return r === undefined"),
            true);
  EXPECT_EQ(calls, 0);
  // The counterpart through the real bridge raises the count to 1, which proves that the zero
  // above was not due to a handler that is never reached.
  EXPECT_EQ(
      run("await __QUOMA_HOST__.invoke('plugin:opener|open_url', {url: 'https://a.example/'});"
          " return 'answered'"),
      "answered");
  EXPECT_EQ(calls, 1);
}

// A call whose long text travels as a request body meets the same checks, in the same order and
// with the same texts, as a script message; the body arrives byte for byte.
TEST_F(WebViewTest, BodyCallsTakeTheRoadOfMessages) {
  last_cancelled_id.clear();
  // The third argument names the one whose text travels as the request body; the rest go along
  // beside it. `pad` holds a non-ASCII letter and a percent sign, which would break the call if
  // those other arguments were not encoded properly.
  EXPECT_EQ(run("return await __QUOMA_HOST__.invokeWithBody('notification_cancel',"
                " {id: '\\u00e9'.repeat(70000) + '\\ud83d\\ude00\\\"', pad: '\\u00e9%'}, 'id')"),
            nullptr);
  std::string expected;
  for (int i = 0; i < 70000; ++i) expected += "\u00e9";
  EXPECT_EQ(last_cancelled_id, expected + "\U0001F600\"");
  // CMD and ARGS are placeholders that `refused` fills with JavaScript source, so the values
  // passed in carry their own quotes and braces.
  const std::string refusal = R"(
      try { await __QUOMA_HOST__.invokeWithBody(CMD, ARGS, 'data'); return 'answered'; }
      catch (e) { return e; })";
  const auto refused = [&](const std::string& cmd, const std::string& args) {
    std::string script = refusal;
    // CMD is replaced first; this works because no command used here contains the text ARGS.
    script.replace(script.find("CMD"), 3, cmd);
    script.replace(script.find("ARGS"), 4, args);
    return run(script);
  };
  // The long text is in `data`, the body argument, while the faulty one is `id`: the other
  // arguments are checked as in a script message.
  EXPECT_EQ(refused("'notification_cancel'", "{id: 5, data: 'x'.repeat(70000)}"),
            "invalid args `id` for command `notification_cancel`: invalid type: integer, expected "
            "a string");
  // Leaves `id` out altogether, which has an error text different from the one for a wrong type.
  EXPECT_EQ(refused("'notification_cancel'", "{data: 'x'}"),
            "invalid args `id` for command `notification_cancel`: command notification_cancel "
            "missing required key id");
  EXPECT_EQ(refused("'plugin:fs|remove'", "{path: '/', data: 'x'}"),
            "Command plugin:fs|remove not allowed by ACL");
  // Command names are case-sensitive: with a capital N the name is refused by the permission list.
  EXPECT_EQ(refused("'Notification_cancel'", "{id: 'a', data: 'x'}"),
            "Command Notification_cancel not allowed by ACL");
  EXPECT_EQ(refused("'plugin:image|from_path'", "{path: '/', data: 'x'}"),
            "Command plugin:image|from_path not found");
}

TEST_F(WebViewTest, BodyCallWithoutTheKeyRunsNothing) {
  const int& calls = count_opener_calls();
  // Builds the bridge's request by hand so that only the key varies. `key_header` is pasted in
  // front of the next header, so it is either empty or ends with a comma. The command and
  // arguments are percent-encoded: %3A is a colon, %7C a bar and %7B%7D an empty object.
  const auto post = [&](const std::string& key_header) {
    return run(R"(
        try {
          const response = await fetch('quoma-app://localhost/.quoma/call', {method: 'POST',
              headers: {)" +
               key_header + R"('Quoma-Command': 'plugin%3Aopener%7Copen_url',
                  'Quoma-Args': '%7B%7D', 'Quoma-Body-Arg': 'url', )" +
               kFirstCallOfAPage + R"(},
              body: 'https://a.example/'});
          return await response.text();
        } catch (e) { return 'refused'; })");
  };
  // A dropped request makes fetch reject, which the script reports as 'refused'; an answer of any
  // kind would come back as its text and fail the comparison.
  EXPECT_EQ(post(""), "refused");
  EXPECT_EQ(post("'Quoma-Key': '0123456789abcdef0123456789abcdef', "), "refused");
  EXPECT_EQ(calls, 0);
  // The same command through the bridge, which adds the right key, is counted once.
  EXPECT_EQ(run("return await __QUOMA_HOST__.invokeWithBody('plugin:opener|open_url',"
                " {url: 'https://a.example/'}, 'url')"),
            nullptr);
  EXPECT_EQ(calls, 1);
}

// A body text reaches the command exactly as the page had it, whether the bridge sends it as the
// bytes of canonical base64 or as the text itself (anything else: missing padding, leftover
// bits, white space, the URL-safe alphabet, characters outside ASCII).
TEST_F(WebViewTest, BodyTextsArriveExactlyInEitherForm) {
  // Pairs of JavaScript source and the text the host must receive. 'QUJ=' shows why the form
  // matters: its last letter J is 9, or 001001, and with one pad sign the low two bits are unused
  // and must be 0. Sent as bytes it would come back with 001000, the letter I, so such a text has
  // to travel as it is.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"'AAEC/+/9'.repeat(200000)", std::string()},
      {"'QUI='", "QUI="},
      {"'QQ=='", "QQ=="},
      {"''", ""},
      {"'QQ'", "QQ"},
      {"'QUJ='", "QUJ="},
      {"'QUJD    '", "QUJD    "},
      {"'QUJD\\nRA=='", "QUJD\nRA=="},
      {"'-_-_'", "-_-_"},
      {"'QUJD\\u00e9A=='", "QUJD\u00e9A=="},
  };
  for (const auto& [script_text, expected_text] : cases) {
    std::string expected = expected_text;
    // An empty expectation stands for the long first case, 1600000 characters, which is built
    // here; only for the script text '' does it really mean an empty text.
    if (expected.empty() && script_text != "''") {
      for (int i = 0; i < 200000; ++i) expected += "AAEC/+/9";
    }
    // A marker instead of an empty string, because one case expects an empty id and would
    // otherwise pass without the command having run.
    last_cancelled_id = "unchanged";
    EXPECT_EQ(run("return await __QUOMA_HOST__.invokeWithBody('notification_cancel', {id: " +
                  script_text + "}, 'id')"),
              nullptr)
        << script_text;
    EXPECT_EQ(last_cancelled_id, expected) << script_text;
  }
}

// The host rebuilds the text of a body in the bytes form as their base64, and drops a request
// whose form it does not know without running anything.
TEST_F(WebViewTest, BodyFormIsReadAsAnnounced) {
  // The request carries the real key, so the form header is the only thing that can get it
  // refused.
  const std::string key = harness_->app().invoke_key();
  const auto post = [&](const std::string& form) {
    // Set again for each request, so that the value after a refused one shows that the command did
    // not run.
    last_cancelled_id = "unchanged";
    return run(R"(
        try {
          const response = await fetch('quoma-app://localhost/.quoma/call', {method: 'POST',
              headers: {'Quoma-Key': ')" +
               key + R"(', 'Quoma-Command': 'notification_cancel', 'Quoma-Args': '%7B%7D',
                  'Quoma-Body-Arg': 'id', )" +
               kFirstCallOfAPage + R"(, 'Quoma-Body-Form': ')" + form + R"('},
              body: new Uint8Array([0, 1, 2, 251, 255])});
          return await response.json();
        } catch (e) { return 'refused'; })");
  };
  // The answer is a pair of success flag and value. The bytes 0, 1, 2 become "AAEC"; 251 and 255
  // give the six-bit groups 62, 63 and 60 plus one pad sign, which is "+/8=".
  EXPECT_EQ(post("base64"), json({true, nullptr}));
  EXPECT_EQ(last_cancelled_id, "AAEC+/8=");
  EXPECT_EQ(post("hex"), "refused");
  EXPECT_EQ(last_cancelled_id, "unchanged");
}

TEST_F(WebViewTest, BytesPayloadReachesTheHostDecoded) {
  std::vector<std::uint8_t> received;
  harness_->app().plugins().add("opener", "open_url",
                                [&](framework::PluginCall& call, const framework::Reply& reply) {
                                  // If the payload arrived as JSON text, `received` would stay
                                  // empty and the comparison at the end would fail.
                                  if (auto* bytes = std::get_if<framework::Bytes>(&call.payload)) {
                                    received = bytes->data;
                                  }
                                  reply.send(framework::Answer::success_text("ok"));
                                });
  // subarray(1) is a view that starts one byte into a buffer of four. If the bridge sent the whole
  // buffer, the leading 0 would show up in `received`.
  EXPECT_EQ(run("return await __QUOMA_HOST__.invoke('plugin:opener|open_url',"
                " new Uint8Array([0, 1, 254, 255]).subarray(1))"),
            "ok");
  EXPECT_EQ(received, (std::vector<std::uint8_t>{1, 254, 255}));
}

TEST_F(WebViewTest, RemotePageHasNoBridgeAndItsCallsAreRefused) {
  harness_->load(allowed_.origin() + "/page");
  EXPECT_EQ(run("return typeof window.__QUOMA_HOST__"), "undefined");
  const std::string key = harness_->app().invoke_key();
  // The message handler can still be reached from the remote page, and the key is the right one,
  // so the refusal comes from the permissions of the page's origin and not from the key check.
  EXPECT_EQ(run("return await window.webkit.messageHandlers.quomaIpc.postMessage({key: '" + key +
                "', cmd: 'plugin:app|version', args: '{}'})"),
            json({false, "Command plugin:app|version not allowed by ACL"}));
  harness_->app().emit("test://remote", "x");  // nothing is sent to a remote page

  // Nor does a remote page get through with a body call that carries the key.
  const int& calls = count_opener_calls();
  // The same attempt through the request road, written by hand because the remote page has no
  // bridge object to send it.
  const json answer = run(R"(
      try {
        const response = await fetch('quoma-app://localhost/.quoma/call', {method: 'POST',
            headers: {'Quoma-Key': ')" +
                          key + R"(', 'Quoma-Command': 'plugin%3Aopener%7Copen_url',
                'Quoma-Args': '%7B%7D', 'Quoma-Body-Arg': 'url', )" +
                          kFirstCallOfAPage + R"(},
            body: 'https://a.example/'});
        return await response.json();
      } catch (e) { return 'refused'; })");
  // Two outcomes are accepted: the fetch fails in the page, or the host answers with its refusal.
  // In both cases the opener's count must stay at 0.
  EXPECT_TRUE(answer == "refused" ||
              answer == json({false, "Command plugin:opener|open_url not allowed by ACL"}))
      << answer.dump();
  EXPECT_EQ(calls, 0);
}

TEST_F(WebViewTest, EventsReachListenersUntilUnlistenOrReload) {
  // transformCallback turns the function into a handle that can be passed to the host. The script
  // empties window.got each time it runs, so counts start again from 0 after a second listen.
  auto listen = R"(
      window.got = [];
      const handler = __QUOMA_HOST__.transformCallback((m) => window.got.push(m));
      window.eventId = await __QUOMA_HOST__.invoke('plugin:event|listen',
          {event: 'test://ping', target: {kind: 'Any'}, handler});
      return typeof window.eventId;)";
  // Events reach the page asynchronously, so the script gives them 200 ms before it reads the
  // list.
  auto wait_for_events = R"(
      await new Promise((r) => setTimeout(r, 200));
      return window.got;)";
  ASSERT_EQ(run(listen), "number");
  harness_->app().emit("test://ping", json{{"n", 1}});
  // Nobody listens to this event; the size of 1 below shows that it was not delivered to the
  // listener of the other one.
  harness_->app().emit("test://other", json{{"n", 2}});
  auto got = run(wait_for_events);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["event"], "test://ping");
  EXPECT_EQ(got[0]["payload"], json({{"n", 1}}));
  EXPECT_TRUE(got[0]["id"].is_number());

  // The page's own emit reaches its listeners too.
  run("await __QUOMA_HOST__.invoke('plugin:event|emit', {event: 'test://ping', payload: 'self'});"
      " return null");
  EXPECT_EQ(run(wait_for_events).size(), 2u);

  // The next emit must leave the list at 2, the count reached before unlistening.
  run("await __QUOMA_HOST__.invoke('plugin:event|unlisten', {event: 'test://ping',"
      " eventId: window.eventId}); return null");
  harness_->app().emit("test://ping", json{{"n", 3}});
  EXPECT_EQ(run(wait_for_events).size(), 2u);

  ASSERT_EQ(run(listen), "number");
  // From here the host's own list is checked, as the page's variables do not survive a reload and
  // could not show a listener left behind.
  EXPECT_EQ(harness_->view().events().listeners("test://ping").size(), 1u);
  webkit_web_view_reload(harness_->view().widget());
  // Lets the reload get under way before the next load. After both, the listener of the old
  // document must be gone from the host's list.
  WebViewHarness::spin(300);
  harness_->load("quoma-app://localhost/index.html");
  EXPECT_TRUE(harness_->view().events().listeners("test://ping").empty());
}

TEST_F(WebViewTest, LinkClicksFollowTheFourRules) {
  std::vector<std::string> opened;
  harness_->app().plugins().add(
      "opener", "open_url", [&](framework::PluginCall& call, const framework::Reply& reply) {
        // A call with an object as its arguments arrives as JSON text, so it is parsed here;
        // std::get would throw for the bytes form.
        auto args = json::parse(std::get<framework::JsonText>(call.payload).text);
        opened.push_back(args["url"]);
        reply.send(framework::Answer::success());
      });
  // `shadow` puts the link inside an open shadow root, `prevented_before` adds a listener on the
  // link that cancels the click first, and `expect_call` says whether the opener must be called.
  struct Case {
    const char* name;
    const char* href;
    const char* target;
    const char* init;  // MouseEvent options
    bool shadow;
    bool prevented_before;
    bool expect_call;
  };
  // Read together, the rows say that a click is handed to the opener if the link has target _blank
  // or Ctrl or Shift is held. The scheme must be http, https or mailto, the button the main one,
  // neither Alt nor Meta held, and the click not yet cancelled.
  const std::vector<Case> cases = {
      {"_blank http", "http://a.example/1", "_blank", "{}", false, false, true},
      {"plain link", "https://a.example/2", "", "{}", false, false, false},
      {"ctrl https", "https://a.example/3", "", "{ctrlKey: true}", false, false, true},
      {"shift https", "https://a.example/4", "", "{shiftKey: true}", false, false, true},
      {"alt https", "https://a.example/5", "_blank", "{altKey: true}", false, false, false},
      {"meta https", "https://a.example/6", "_blank", "{metaKey: true}", false, false, false},
      {"middle button", "https://a.example/7", "_blank", "{button: 1}", false, false, false},
      {"javascript", "javascript:void(0)", "_blank", "{}", false, false, false},
      {"file", "file:///etc/hostname", "_blank", "{}", false, false, false},
      {"mailto", "mailto:a@example.com", "_blank", "{}", false, false, true},
      {"shadow root", "https://a.example/8", "_blank", "{}", true, false, true},
      {"already prevented", "https://a.example/9", "_blank", "{}", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    // `guard` sits on the window, where the bubbling click arrives last. It notes whether the
    // click was already cancelled and then cancels it, so that the view does not follow the link.
    // `composed` lets the event leave the shadow root. The final invoke is a round trip to the
    // host, which gives an open_url call sent by the click time to be handled before `opened` is
    // read.
    std::string script = std::string(R"(
        const link = document.createElement('a');
        link.href = ')") +
                         c.href + "'; link.target = '" + c.target + R"(';
        link.textContent = 'x';
        let host = document.body;
        if ()" + (c.shadow ? "true" : "false") +
                         R"() {
          const outer = document.createElement('div');
          document.body.append(outer);
          host = outer.attachShadow({mode: 'open'});
        }
        host.append(link);
        if ()" + (c.prevented_before ? "true" : "false") +
                         R"() {
          link.addEventListener('click', (e) => e.preventDefault());
        }
        const guard = (e) => { window.lastPrevented = e.defaultPrevented; e.preventDefault(); };
        const event = new MouseEvent('click', Object.assign({bubbles: true, cancelable: true,
            composed: true, button: 0}, )" +
                         c.init + R"());
        window.addEventListener('click', guard);
        link.dispatchEvent(event);
        window.removeEventListener('click', guard);
        link.remove();
        await __QUOMA_HOST__.invoke('notification_permission');
        return window.lastPrevented;)";
    json prevented = run(script);
    if (c.prevented_before) {
      EXPECT_EQ(prevented, true);
    } else {
      // Without an earlier cancellation the click is cancelled exactly when the address goes to
      // the opener; otherwise it is left to the view.
      EXPECT_EQ(prevented, c.expect_call);
    }
    EXPECT_EQ(opened.size(), c.expect_call ? 1u : 0u);
    if (c.expect_call && !opened.empty()) {
      EXPECT_EQ(opened[0], c.href);
    }
  }
}

TEST_F(WebViewTest, GuardKeepsTheViewLocalAndDeniesNewWindows) {
  std::vector<std::string> external;
  // Replaces the way to the system browser, so addresses are collected and nothing is launched.
  harness_->app().set_external_opener([&](const std::string& url) { external.push_back(url); });
  // A navigation started through run() is expected to reach the opener, unlike the ones the page's
  // own scripts start in the next test. It goes on after the script has returned, hence the spin.
  run("location.href = 'https://b.example/away'; return null");
  WebViewHarness::spin(300);
  // A file address is refused outright: the view does not move, and the opener's list below holds
  // only the https address.
  run("location.href = 'file:///etc/hostname'; return null");
  WebViewHarness::spin(300);
  EXPECT_EQ(harness_->view().uri(), "quoma-app://localhost/index.html");
  EXPECT_EQ(external, std::vector<std::string>{"https://b.example/away"});
  // Even an address of the local origin gets no second window; window.open answers null.
  EXPECT_EQ(run("return window.open('quoma-app://localhost/index.html') === null"), true);
}

// A page may send the user to an outside address only by a click: navigations of its scripts and
// timers are refused, and the click's address reaches the system browser.
TEST_F(WebViewTest, OutsideAddressesOpenOnlyAfterAClick) {
  std::vector<std::string> external;
  harness_->app().set_external_opener([&](const std::string& url) { external.push_back(url); });
  harness_->load("quoma-app://localhost/away.html");
  // The link appears only after the page's script has run, so the flag is polled for up to ten
  // seconds. An error answer from run() also differs from true and just leads to another try.
  const gint64 shown_by = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (run("return window.linkShown === true") != true && g_get_monotonic_time() < shown_by)
    WebViewHarness::spin(20);
  ASSERT_EQ(run("return window.linkShown === true"), true);
  // A click of the X server on the middle of the window, where the link lies.
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(harness_->view().widget()));
  gtk_window_present(GTK_WINDOW(toplevel));
  const unsigned long xid = x11_window_of(gtk_widget_get_window(toplevel));
  // An id of 0 means there is no X11 window to click on, so the test stops here.
  ASSERT_NE(xid, 0u);
  // With --window the coordinates count from the window's corner, so half the width and height is
  // its middle: 800 by 600 gives 400 300. The click goes through the X server because an event
  // dispatched by a script does not count as an action of the user.
  const std::string click = "xdotool mousemove --window " + std::to_string(xid) + " " +
                            std::to_string(gtk_widget_get_allocated_width(toplevel) / 2) + " " +
                            std::to_string(gtk_widget_get_allocated_height(toplevel) / 2) +
                            " click 1";
  ASSERT_EQ(std::system(click.c_str()), 0) << click;
  // The click is delivered through the main loop, so it is iterated until the opener has been
  // called or ten seconds have passed.
  const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (external.empty() && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, FALSE);
  // The comparison covers the whole list: had a navigation of the script or its timers got
  // through, its address would stand in front of the clicked one.
  EXPECT_EQ(external, std::vector<std::string>{"https://b.example/clicked"});
  EXPECT_EQ(harness_->view().uri(), "quoma-app://localhost/away.html");
}

}  // namespace
}  // namespace quoma::testing
