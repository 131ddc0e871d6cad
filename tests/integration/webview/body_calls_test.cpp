// Pieces of a backup sent as request bodies, as the desktop client sends them: each answer comes
// only once its own piece is written, in order, with the writer's code for a piece that fails.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "src/lib/services.hpp"
#include "src/util/base64.hpp"
#include "webview_harness.hpp"

namespace quoma::testing {
namespace {

using nlohmann::json;

// A writer that takes 30 ms a piece and refuses the third. It keeps the first kMark characters of
// each piece it wrote.
class SlowWriter final : public BackupService {
 public:
  static constexpr std::size_t kMark = 8;

  void begin(std::string, framework::TaskRuntime&, Done<std::optional<std::string>> done) override {
    done(std::optional<std::string>("w"));
  }
  Result<void> write(const std::string& id, util::Base64Text data) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::lock_guard lock(mutex_);
    if (id != "w") return ErrorCode::backup_writer_closed;
    if (++attempts_ == 3) return ErrorCode::backup_write_failed;
    written_.push_back(data.text().substr(0, kMark));
    return {};
  }
  Result<void> finish(const std::string&) override { return {}; }
  Result<void> abort(const std::string&) override { return {}; }

  std::vector<std::string> written() {
    std::lock_guard lock(mutex_);
    return written_;
  }

 private:
  std::mutex mutex_;
  int attempts_ = 0;
  std::vector<std::string> written_;
};

// notification_pending answers the pieces written so far, so the page can look while it writes.
class WrittenPieces final : public ReminderService {
 public:
  explicit WrittenPieces(std::shared_ptr<SlowWriter> writer) : writer_(std::move(writer)) {}
  Result<void> schedule(const ReminderRequest&) override { return {}; }
  Result<void> cancel(const std::string&) override { return {}; }
  Result<std::vector<std::string>> pending() override { return writer_->written(); }
  Result<bool> permission() override { return true; }
  Result<void> clear_delivered() override { return {}; }
  Result<bool> reminders_when_closed() override { return true; }
  Result<void> set_reminders_when_closed(bool) override { return {}; }
  Result<std::vector<ReminderCompletion>> completions() override {
    return std::vector<ReminderCompletion>{};
  }
  Result<void> completion_done(const std::string&) override { return {}; }

 private:
  std::shared_ptr<SlowWriter> writer_;
};

// A page whose host writes backups through the slow writer, one piece after another in the order
// the page sends them.
struct SlowBackupPage {
  SlowBackupPage() {
    commands.runtime = std::make_shared<framework::TaskRuntime>();
    commands.backups = writer;
    commands.reminders = std::make_shared<WrittenPieces>(writer);
    commands.backup_queue = std::make_shared<framework::Strand>(*commands.runtime);
  }
  // Runs `script` in the page, where `invokeKey` holds the host's key for requests sent by hand.
  json run(const std::string& script) {
    WebViewHarness harness({{"/index.html", {"text/html", "<!doctype html><title>t</title>"}}},
                           "default-src 'self'", data.path(), commands);
    return harness.run("const invokeKey = '" + harness.app().invoke_key() + "';" + script);
  }

  std::shared_ptr<SlowWriter> writer = std::make_shared<SlowWriter>();
  CommandHost commands;
  TempDir data;
};

TEST(BodyCalls, EachPieceIsAnsweredOnceWrittenAndTheFailingOneWithItsCode) {
  SlowBackupPage page;
  const json outcome = page.run(R"(
      const host = window.__QUOMA_HOST__;
      const seen = [];
      for (const piece of ['AAAA', 'AAEC', 'AQID', 'AgME']) {
        let answer;
        try {
          answer = await host.invokeWithBody('backup_write', {id: 'w', data: piece}, 'data');
        } catch (e) {
          answer = e;
        }
        seen.push([answer, await host.invoke('notification_pending')]);
      }
      return seen;)");
  EXPECT_EQ(outcome, json::parse(R"([
      [null, ["AAAA"]],
      [null, ["AAAA", "AAEC"]],
      ["backup-write-failed", ["AAAA", "AAEC"]],
      [null, ["AAAA", "AAEC", "AgME"]]])"));
}

// As the client's save writer sends a backup: up to four pieces of 300,000 bytes on their way at
// once, no more sent once one has failed; every other piece goes as its bytes, the rest as base64
// text. The host writes them in the order sent, answers each once written, and the third with the
// writer's code.
TEST(BodyCalls, PiecesInFlightAreWrittenInTheOrderSentAndEachAnsweredOnceWritten) {
  SlowBackupPage page;
  const json outcome = page.run(R"(
      const host = window.__QUOMA_HOST__;
      const piece = (index) => {
        const bytes = new Uint8Array(300000);
        for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 13 + index * 101) & 0xff;
        bytes.set([index, index, index, index, index, index]);
        return index % 2 === 0 ? bytes : bytes.toBase64();
      };
      const pieces = Array.from({length: 12}, (_, index) => piece(index));
      const marks = pieces.map((data) => (typeof data === 'string' ? data : data.toBase64()).slice(0, 8));
      const inFlight = new Set();
      const answers = [];
      let failed = false;
      let sent = 0;
      while (sent < pieces.length && !failed) {
        const index = sent++;
        const call = host.invokeWithBody('backup_write', {id: 'w', data: pieces[index]}, 'data')
            .catch((e) => { failed = true; return e; })
            .then(async (answer) => {
              const written = await host.invoke('notification_pending');
              answers[index] = [answer, written.includes(marks[index])];
            })
            .finally(() => inFlight.delete(call));
        inFlight.add(call);
        if (inFlight.size >= 4) await Promise.race(inFlight);
      }
      await Promise.all(inFlight);
      return {marks: marks.slice(0, sent), answers,
              written: await host.invoke('notification_pending')};)");

  const auto marks = outcome.at("marks").get<std::vector<std::string>>();
  // The failure is heard before a fourth piece after it can be sent.
  ASSERT_GE(marks.size(), 4u);
  ASSERT_LE(marks.size(), 6u);
  std::vector<std::string> expected_written;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const json& answer = outcome.at("answers").at(i);
    if (i == 2) {
      EXPECT_EQ(answer, json({"backup-write-failed", false}));
      continue;
    }
    EXPECT_EQ(answer, json({nullptr, true})) << "piece " << i;
    expected_written.push_back(marks[i]);
  }
  EXPECT_EQ(outcome.at("written").get<std::vector<std::string>>(), expected_written);
}

// The host takes a page's body calls in the order of their numbers, whatever order their requests
// come in: a call that comes early waits for the one before it, and a number already taken is
// refused without running anything.
TEST(BodyCalls, ACallThatComesEarlyWaitsForTheOneBeforeIt) {
  SlowBackupPage page;
  const json outcome = page.run(R"(
      const host = window.__QUOMA_HOST__;
      const pageId = 'c0ffee00c0ffee00c0ffee00c0ffee00';
      // Answers the call's answer and whether its own piece was written by then.
      const post = (sequence, bytes) => fetch('quoma-app://localhost/.quoma/call', {
          method: 'POST', body: new Uint8Array(bytes),
          headers: {'Quoma-Key': invokeKey, 'Quoma-Command': 'backup_write',
                    'Quoma-Args': '%7B%22id%22%3A%22w%22%7D', 'Quoma-Body-Arg': 'data',
                    'Quoma-Body-Form': 'base64', 'Quoma-Page': pageId,
                    'Quoma-Sequence': String(sequence)}})
        .then(async (response) => [await response.json(),
                                   (await host.invoke('notification_pending')).includes(
                                       new Uint8Array(bytes).toBase64())],
              () => 'refused');
      const second = post(1, [2, 2, 2, 2, 2, 2]);
      const first = post(0, [1, 1, 1, 1, 1, 1]);
      const answers = [await first, await second];
      answers.push(await post(1, [3, 3, 3, 3, 3, 3]));
      return {answers, written: await host.invoke('notification_pending')};)");
  EXPECT_EQ(outcome, json::parse(R"({
      "answers": [[[true, null], true], [[true, null], true], "refused"],
      "written": ["AQEBAQEB", "AgICAgIC"]})"));
}

// A getter that page script plants on Object.prototype runs when fetch reads the options of a
// body call; it must not find the invoke key there, and a message with what it found is refused.
TEST(BodyCalls, APlantedPrototypeGetterDoesNotSeeTheInvokeKey) {
  SlowBackupPage page;
  const json outcome = page.run(R"(
      const host = window.__QUOMA_HOST__;
      const seen = [];
      for (const name of ['signal', 'referrer', 'credentials', 'mode', 'window', 'integrity',
                          'keepalive', 'redirect', 'priority', 'duplex', Symbol.iterator]) {
        Object.defineProperty(Object.prototype, name, {
          configurable: true,
          get() {
            const headers = this && this.headers;
            if (headers && typeof headers === 'object') seen.push(headers['Quoma-Key']);
            if (this && typeof this['Quoma-Key'] === 'string') seen.push(this['Quoma-Key']);
            return undefined;
          }});
      }
      const answer = await host.invokeWithBody('backup_write', {id: 'w', data: 'AAAA'}, 'data');
      const stolen = seen.find((value) => typeof value === 'string');
      let replay = 'not tried';
      if (stolen !== undefined) {
        replay = await window.webkit.messageHandlers.quomaIpc
            .postMessage({key: stolen, cmd: 'notification_pending'})
            .then((reply) => JSON.stringify(reply), (error) => 'refused ' + error);
      }
      return {answer, stolen: stolen === undefined ? null : stolen === invokeKey, replay};)");
  EXPECT_EQ(outcome, json::parse(R"({"answer": null, "stolen": null, "replay": "not tried"})"));
}

// Records each upload and answers it; an upload to a URL with "refused" in it fails.
class RecordingTransfers final : public TransferService {
 public:
  struct Upload {
    std::string url, data, mime;
  };
  void upload(std::string url, util::Base64Text data, std::string mime, framework::TaskRuntime&,
              Done<void> done) override {
    const bool refused = url.find("refused") != std::string::npos;
    {
      std::lock_guard lock(mutex_);
      uploads_.push_back({std::move(url), data.text(), std::move(mime)});
    }
    if (refused) return done(ErrorCode::transfer_failed);
    done({});
  }
  void download(std::string, framework::TaskRuntime&, Done<std::string> done) override {
    done(ErrorCode::transfer_failed);
  }
  std::vector<Upload> uploads() {
    std::lock_guard lock(mutex_);
    return uploads_;
  }

 private:
  std::mutex mutex_;
  std::vector<Upload> uploads_;
};

// An attachment upload as the client sends it: its bytes in the request body (handed over as bytes
// or as their base64), the URL and media type beside them, answered on a worker with the service's
// outcome.
TEST(BodyCalls, UploadCarriesItsBytesUrlAndTypeAndFailsWithTheServiceCode) {
  auto transfers = std::make_shared<RecordingTransfers>();
  CommandHost commands;
  commands.runtime = std::make_shared<framework::TaskRuntime>();
  commands.transfers = transfers;
  TempDir data;
  WebViewHarness harness({{"/index.html", {"text/html", "<!doctype html><title>t</title>"}}},
                         "default-src 'self'", data.path(), commands);

  const json outcome = harness.run(R"(
      const host = window.__QUOMA_HOST__;
      const bytes = new Uint8Array(1000001);
      for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 31 + 7) & 0xff;
      const send = (url, data) => host.invokeWithBody('upload_bytes',
          {url, data, mime: 'image/png'}, 'data').catch((e) => e);
      return [await send('https://files.example/a', bytes.toBase64()),
              await send('https://files.example/refused', 'QUJD'),
              await send('https://files.example/b', 'not base64 at all'),
              await send('https://files.example/c', bytes),
              await send('https://files.example/d', bytes.subarray(1, 4)),
              await send('https://files.example/e', new Uint8Array(0))];)");
  EXPECT_EQ(outcome, json({nullptr, "transfer-failed", nullptr, nullptr, nullptr, nullptr}));

  std::string bytes(1000001, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31 + 7) & 0xff);
  const auto uploads = transfers->uploads();
  ASSERT_EQ(uploads.size(), 6u);
  EXPECT_EQ(uploads[0].url, "https://files.example/a");
  EXPECT_EQ(uploads[0].mime, "image/png");
  EXPECT_EQ(uploads[0].data, util::base64_encode(std::string_view(bytes)));
  EXPECT_EQ(uploads[1].data, "QUJD");
  EXPECT_EQ(uploads[2].data, "not base64 at all");
  // Bytes handed over as they are reach the service as the same text.
  EXPECT_EQ(uploads[3].data, uploads[0].data);
  EXPECT_EQ(uploads[4].data, util::base64_encode(std::string_view(bytes).substr(1, 3)));
  EXPECT_EQ(uploads[5].data, "");
}

}  // namespace
}  // namespace quoma::testing
