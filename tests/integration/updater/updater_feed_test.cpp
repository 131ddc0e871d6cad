/*
 * Runs the updater against a loopback HTTPS server that offers a release feed and a signed
 * package, then checks the outcomes, events and stored package. Settings point the feed address at
 * that server. A check reads the feed and, when run as a command, answers a record whose rid names
 * the update in the resource table. Later commands pass that rid back, so check has to come first.
 * The server's handler, the event callback and the test bodies share the feed, package and event
 * fields under one mutex.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>

#include "src/framework/plugins/updater.hpp"
#include "support/minisign_signer.hpp"
#include "support/test_main_queue.hpp"
#include "tests/integration/transfers/transfer_test_support.hpp"

namespace quoma::framework {
namespace {

using transfers::testing::Connection;
using transfers::testing::LoopbackHttpsServer;
using transfers::testing::SeenRequest;
using transfers::testing::TestCertificates;

// The address template in settings() once filled in: target becomes linux, arch x86_64 and
// current_version 1.0.4. The server answers 404 to a path that is neither this nor /package, so a
// wrong expansion finds no release.
constexpr const char* kFeedPath = "/quoma/feed/velmo/linux/x86_64/1.0.4";

class UpdaterFeedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certs_ = std::make_unique<TestCertificates>(); }
  static void TearDownTestSuite() { certs_.reset(); }

  UpdaterFeedTest()
      : ca_pem(certs_->ca_pem()),
        package(600 * 1024, '\0'),
        server(*certs_, [this](Connection& c, const SeenRequest& r) {
          // Held while the response is written, so a test can't change the feed or package halfway
          // through. Only the wait below lets go of it.
          std::unique_lock lock(mutex);
          if (r.target == kFeedPath) {
            c.write(transfers::testing::response(feed_status, feed_body));
          } else if (r.target == "/package") {
            const std::string whole = transfers::testing::response(200, served_package);
            if (!pause_mid_package) {
              c.write(whole);
              return;
            }
            // The head and half the body, then the rest once a Progress event has come (or,
            // failing that, after a generous wait, so that the test ends either way).
            const std::size_t split = whole.size() - served_package.size() / 2;
            // Half is counted from the end, so the head always goes out whole: with a 614,400-byte
            // package, the first write is the head plus 307,200 bytes.
            c.write(std::string_view(whole).substr(0, split));
            // Waiting releases the mutex, which the event callback needs to record anything. A
            // Started event also wakes this wait but doesn't satisfy it. The result is false if
            // the time runs out, and the rest is sent regardless.
            progress_before_rest = event_arrived.wait_for(lock, std::chrono::seconds(20), [this] {
              for (const auto& event : events) {
                if (event.second["event"] == "Progress") return true;
              }
              return false;
            });
            c.write(std::string_view(whole).substr(split));
          } else {
            c.write(transfers::testing::response(404));
          }
        }) {
    for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 7);
    // The served copy is separate from package, so a test can alter what is sent while the
    // signature and the expected length still describe the original.
    served_package = package;
    publish("1.0.5", signer.sign(package));
  }

  // Takes the mutex itself, so the caller must not hold it. The server must already be running,
  // because its URL goes into the feed.
  void publish(const std::string& version, const std::string& signature) {
    std::lock_guard lock(mutex);
    feed_body =
        nlohmann::json{
            {"version", version},
            {"notes", "Faster sync"},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms",
             {{"linux-x86_64", {{"url", server.url("/package")}, {"signature", signature}}}}}}
            .dump();
  }

  UpdaterSettings settings() const {
    UpdaterSettings s = updater_settings_of(
        nlohmann::json{{"endpoints",
                        {"https://127.0.0.1:" + std::to_string(server.port()) +
                         "/quoma/feed/velmo/{{target}}/{{arch}}/{{current_version}}"}},
                       {"pubkey", signer.public_key_setting()}},
        "1.0.4");
    s.transfer = transfers::testing::test_settings(ca_pem);
    return s;
  }

  // Runs one updater operation to its answer: "ok <json>" or "err <text>".
  std::string run(PluginRegistry& plugins, const std::string& command, const nlohmann::json& args) {
    std::optional<std::string> outcome;
    // The callback writes to a local of run(), so run() must not return before the answer has
    // come; the loop below waits for it.
    Reply reply(
        [&outcome](Answer answer) {
          const auto value = answer.as_json();
          outcome = answer.ok ? "ok " + value.dump() : "err " + value.get<std::string>();
        },
        queue);
    PluginCall call;
    call.key = "plugin:updater|" + command;
    call.window = "main";
    call.payload = JsonText{args.dump()};
    (*plugins.find("updater", command))(call, reply);
    // Runs the queue until the callback has set the outcome. ASSERT can't be used in a function
    // that returns a value, so a missing answer is recorded as a failure and "unanswered" is
    // returned.
    EXPECT_TRUE(queue->run_until([&] { return outcome.has_value(); }));
    return outcome.value_or("unanswered");
  }

  // Gives every call the same table, whichever window it names, so a rid from check also works in
  // later commands and in the test's own lookups. Events are stored with their channel id in the
  // order they arrive.
  void register_into(PluginRegistry& plugins) {
    register_updater_commands(
        plugins, std::make_shared<const Updater>(settings()), runtime,
        [this](const PluginCall&) { return &table; },
        [this](const PluginCall&, std::uint32_t id, const nlohmann::json& message) {
          std::lock_guard lock(mutex);
          events.push_back({id, message});
          event_arrived.notify_all();
        });
  }

  static std::unique_ptr<TestCertificates> certs_;
  testing::MinisignSigner signer;
  const std::string ca_pem;
  std::string package;
  std::mutex mutex;
  std::condition_variable event_arrived;
  bool pause_mid_package = false;
  bool progress_before_rest = false;
  int feed_status = 200;
  std::string feed_body;
  std::string served_package;
  // Declared after the mutex and the feed and package fields: members are built in declaration
  // order, and the handler uses those as soon as a request comes.
  LoopbackHttpsServer server;
  std::shared_ptr<testing::TestMainQueue> queue = std::make_shared<testing::TestMainQueue>();
  std::shared_ptr<TaskRuntime> runtime = std::make_shared<TaskRuntime>(TaskRuntime::Options{2, 8});
  ResourceTable table;
  std::vector<std::pair<std::uint32_t, nlohmann::json>> events;
};

std::unique_ptr<TestCertificates> UpdaterFeedTest::certs_;

TEST_F(UpdaterFeedTest, NewerReleaseIsFoundAtTheExpandedAddress) {
  auto outcome = Updater(settings()).check(std::nullopt);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<AvailableUpdate>>(outcome));
  const auto& update = *std::get<std::shared_ptr<AvailableUpdate>>(outcome);
  EXPECT_EQ(update.release.version, "1.0.5");
  EXPECT_EQ(update.current_version, "1.0.4");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, kFeedPath);

  // Equal to the running 1.0.4, then lower in the patch and in the major number: none counts as an
  // update. Nothing is downloaded, so the signature can be a dummy.
  for (const char* version : {"1.0.4", "1.0.3", "0.9.0"}) {
    publish(version, "unused");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Updater(settings()).check(std::nullopt)))
        << version;
  }
  {
    std::lock_guard lock(mutex);
    // A 204 with no body means there is no update, and must not be taken for a failure.
    feed_status = 204;
    feed_body.clear();
  }
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Updater(settings()).check(std::nullopt)));
}

TEST_F(UpdaterFeedTest, AFailingFeedIsANetworkFailure) {
  {
    std::lock_guard lock(mutex);
    feed_status = 500;
  }
  auto outcome = Updater(settings()).check(std::nullopt);
  ASSERT_TRUE(std::holds_alternative<FeedFailure>(outcome));
  EXPECT_NE(std::get<FeedFailure>(outcome).text.find("request"), std::string::npos);
}

TEST_F(UpdaterFeedTest, DownloadAndInstallReportsProgressThenRefusesToInstall) {
  PluginRegistry plugins;
  register_into(plugins);
  const std::string checked =
      run(plugins, "check", {{"headers", {{"Accept-Language", "ru"}}}, {"timeout", 30000}});
  ASSERT_EQ(checked.rfind("ok ", 0), 0u) << checked;
  const auto record = nlohmann::json::parse(checked.substr(3));
  EXPECT_EQ(record["version"], "1.0.5");
  EXPECT_EQ(record["currentVersion"], "1.0.4");
  EXPECT_EQ(record["body"], "Faster sync");
  EXPECT_EQ(record["date"], "2026-12-01T10:00:00Z");
  EXPECT_EQ(record["rawJson"]["version"], "1.0.5");
  const std::uint32_t rid = record["rid"];

  const std::string answer =
      run(plugins, "download_and_install",
          {{"rid", rid}, {"onEvent", {{"__channel__", 12}}}, {"timeout", 900000}});
  EXPECT_EQ(answer, "err " + std::string(kLinuxInstallText));

  std::lock_guard lock(mutex);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().second,
            (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
  EXPECT_EQ(events.back().second, (nlohmann::json{{"event", "Finished"}}));
  std::size_t received = 0;
  // Skips the first and last events, checked above. Writing i + 1 on the left avoids subtracting
  // from an unsigned size. The chunk lengths are increments, not running totals, so they must add
  // up to the package size.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].first, 12u);
    ASSERT_EQ(events[i].second["event"], "Progress");
    received += events[i].second["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(received, package.size());
  // The cast gives null if the entry is missing or of another type. The refused install must leave
  // the downloaded package in place.
  auto held = std::dynamic_pointer_cast<AvailableUpdate>(table.get(rid));
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->has_package());
  // The mutex is still held here, so install has to answer without a server request or an event;
  // either would block on it.
  EXPECT_EQ(run(plugins, "install", {{"rid", rid}}), "err " + std::string(kLinuxInstallText));
}

TEST_F(UpdaterFeedTest, ProgressIsReportedWhileThePackageIsStillArriving) {
  {
    std::lock_guard lock(mutex);
    pause_mid_package = true;
  }
  PluginRegistry plugins;
  register_into(plugins);
  const auto record =
      nlohmann::json::parse(run(plugins, "check", nlohmann::json::object()).substr(3));
  const std::uint32_t rid = record["rid"];
  EXPECT_EQ(run(plugins, "download", {{"rid", rid}, {"onEvent", {{"__channel__", 3}}}}), "ok null");

  std::lock_guard lock(mutex);
  // False when the second half went out only because the wait ran out. The download would still
  // succeed then, so its answer alone doesn't prove that progress came early.
  EXPECT_TRUE(progress_before_rest)
      << "no Progress event before the second half of the package was sent";
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().second,
            (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
  EXPECT_EQ(events.back().second, (nlohmann::json{{"event", "Finished"}}));
  EXPECT_TRUE(std::dynamic_pointer_cast<AvailableUpdate>(table.get(rid))->has_package());
}

TEST_F(UpdaterFeedTest, ATamperedPackageFailsItsSignature) {
  {
    std::lock_guard lock(mutex);
    // Flips one bit and keeps the length, so the size still matches and only the signature check
    // can tell the difference.
    served_package[1000] ^= 1;
  }
  PluginRegistry plugins;
  register_into(plugins);
  const auto record =
      nlohmann::json::parse(run(plugins, "check", nlohmann::json::object()).substr(3));
  const std::uint32_t rid = record["rid"];
  const std::string answer =
      run(plugins, "download", {{"rid", rid}, {"onEvent", {{"__channel__", 1}}}});
  EXPECT_EQ(answer.rfind("err signature verification failed", 0), 0u) << answer;
  EXPECT_FALSE(std::dynamic_pointer_cast<AvailableUpdate>(table.get(rid))->has_package());
}

}  // namespace
}  // namespace quoma::framework
