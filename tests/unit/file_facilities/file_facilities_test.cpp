/*
 * Drives the dialog and file commands together, from a scripted dialog answer to the bytes on
 * disk. Both sets of commands share one AdmittedPaths: a dialog command adds what the user picked,
 * and a file command refuses a path that is not covered there. A test therefore sets an answer on
 * the fake dialogs, calls the dialog command, and only then calls file commands on the path. The
 * fixture turns each call into a blocking one, so the steps run in the order written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include "src/framework/plugins/dialog.hpp"
#include "src/framework/plugins/fs.hpp"
#include "src/util/base64.hpp"
#include "tests/support/temporary_folder.hpp"

namespace quoma::framework {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Runs every job at once on the calling thread, which counts as the main thread.
class InlineQueue final : public platform::MainQueue {
 public:
  void post(std::function<void()> job) override { job(); }
  // Holds for whatever thread asks, so code that checks before acting takes the main-thread path
  // everywhere.
  bool is_main_thread() const override { return true; }
};

// Answers from preset values instead of showing a window, and keeps the options it was given for
// the test to inspect. The lock covers calls arriving from another thread; the tests touch the
// fields without it, between calls, after call() has returned.
class FakeDialogs final : public platform::DialogProvider {
 public:
  // No value stands for a dialog the user cancelled, which the save command answers with JSON
  // null.
  std::optional<platform::ChosenLocation> save_answer;
  std::optional<std::vector<platform::ChosenLocation>> open_answer;
  platform::SaveDialogOptions last_save;
  platform::OpenDialogOptions last_open;
  std::mutex mutex;

  std::optional<platform::ChosenLocation> save(
      const platform::SaveDialogOptions& options) override {
    std::lock_guard lock(mutex);
    last_save = options;
    return save_answer;
  }
  std::optional<std::vector<platform::ChosenLocation>> open(
      const platform::OpenDialogOptions& options) override {
    std::lock_guard lock(mutex);
    last_open = options;
    return open_answer;
  }
};

platform::ChosenLocation local(const fs::path& path) {
  return {path.string(), "file://" + path.string()};
}

// A file that cannot be opened reads as empty text, so comparing with non-empty contents also
// proves that the file exists.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FileFacilitiesTest : public ::testing::Test {
 protected:
  FileFacilitiesTest() {
    tmp_ = temporary_.path();
    register_dialog_commands(plugins_, dialogs_, runtime_, admitted_);
    // Every call gets the same resource table, so an id returned by one command is valid in the
    // next.
    register_fs_commands(plugins_, admitted_, [this](const PluginCall&) { return &resources_; });
  }

  // Sends one command as window "main" and waits for its answer. The handler may reply from
  // another thread, hence the promise; get() blocks until the reply comes, which also keeps the
  // promise alive while the reply refers to it. An unregistered command returns a failure at once
  // instead of waiting.
  Answer call(const std::string& facility, const std::string& command, const Json& args) {
    const PluginHandler* handler = plugins_.find(facility, command);
    if (handler == nullptr) return Answer::failure("no handler");
    PluginCall call;
    call.key = "plugin:" + facility + "|" + command;
    call.facility = facility;
    call.command = command;
    call.payload = JsonText{args.dump()};
    call.window = "main";
    call.webview = "main";
    std::promise<Answer> answer;
    auto answered = answer.get_future();
    Reply reply([&answer](Answer a) { answer.set_value(std::move(a)); }, queue_);
    (*handler)(call, reply);
    return answered.get();
  }

  // Gives a JSON string without its quotes and dumps other values, so null becomes the text
  // "null".
  static std::string text_of(const Answer& answer) {
    const Json value = answer.as_json();
    return value.is_string() ? value.get<std::string>() : value.dump();
  }

  quoma::testing::TemporaryFolder temporary_{"quoma-fs"};
  fs::path tmp_;
  std::shared_ptr<InlineQueue> queue_ = std::make_shared<InlineQueue>();
  std::shared_ptr<FakeDialogs> dialogs_ = std::make_shared<FakeDialogs>();
  std::shared_ptr<TaskRuntime> runtime_ = std::make_shared<TaskRuntime>(TaskRuntime::Options{2, 4});
  // Starts empty for each test, as gtest builds a new fixture every time; nothing picked in one
  // test carries over.
  AdmittedPaths admitted_;
  ResourceTable resources_;
  // Declared last and so destroyed first, before the resource table and the admitted paths that
  // its handlers work with.
  PluginRegistry plugins_;
};

TEST_F(FileFacilitiesTest, SaveDialogAdmitsExactlyThePickedFile) {
  const fs::path picked = tmp_ / "export.json";
  dialogs_->save_answer = local(picked);
  const Answer saved = call("dialog", "save",
                            {{"options",
                              {{"defaultPath", "export.json"},
                               {"filters", {{{"name", "JSON"}, {"extensions", {"json"}}}}}}}});
  ASSERT_TRUE(saved.ok) << text_of(saved);
  EXPECT_EQ(text_of(saved), picked.string());
  EXPECT_EQ(dialogs_->last_save.default_name, "export.json");
  ASSERT_EQ(dialogs_->last_save.filters.size(), 1u);
  EXPECT_EQ(dialogs_->last_save.filters[0].extensions, std::vector<std::string>{"json"});

  EXPECT_TRUE(call("fs", "write_text_file", {{"path", picked.string()}, {"data", "{\"a\":1}"}}).ok);
  EXPECT_EQ(read_file(picked), "{\"a\":1}");
  // write_file takes base64 where write_text_file takes the text itself: "AP8=" decodes to the two
  // bytes 00 and FF. The expected string below needs its explicit length because the first byte
  // would otherwise end it.
  EXPECT_TRUE(call("fs", "write_file", {{"path", picked.string()}, {"data", "AP8="}}).ok);
  EXPECT_EQ(read_file(picked), std::string("\0\xff", 2));

  // Near misses of the picked path: a sibling, a longer name that starts with it, its folder, a
  // sibling reached through "..", and a relative path. The refusal repeats the path as sent, not a
  // normalised form.
  for (const fs::path& other : {tmp_ / "other.json", tmp_ / "export.json.bak", tmp_,
                                tmp_ / "sub" / ".." / "other.json", fs::path("relative.json")}) {
    const Answer refused = call("fs", "write_text_file", {{"path", other.string()}, {"data", "x"}});
    EXPECT_FALSE(refused.ok) << other;
    EXPECT_EQ(text_of(refused), "forbidden path: " + other.string());
  }
  EXPECT_FALSE(fs::exists(tmp_ / "other.json"));
  // The test creates no folder "sub", so this succeeds only if ".." is resolved in the path text
  // before the file is opened.
  EXPECT_TRUE(call("fs", "write_text_file",
                   {{"path", (tmp_ / "sub" / ".." / "export.json").string()}, {"data", "again"}})
                  .ok);
  EXPECT_EQ(read_file(picked), "again");
}

TEST_F(FileFacilitiesTest, CancelledOrRemoteChoicesAdmitNothing) {
  dialogs_->save_answer.reset();
  const Answer cancelled = call("dialog", "save", Json::object());
  ASSERT_TRUE(cancelled.ok);
  EXPECT_TRUE(cancelled.as_json().is_null());

  // A choice without a local path fails, unlike a cancelled one, which is a successful null.
  dialogs_->save_answer = platform::ChosenLocation{std::nullopt, "sftp://host/x.json"};
  EXPECT_FALSE(call("dialog", "save", Json::object()).ok);
  dialogs_->open_answer =
      std::vector<platform::ChosenLocation>{{std::nullopt, "sftp://host/x.json"}};
  EXPECT_FALSE(call("dialog", "open", Json::object()).ok);
  // The path part of the remote address must not slip in as a local path.
  EXPECT_FALSE(admitted_.admits("/x.json"));
}

TEST_F(FileFacilitiesTest, OpenDialogAdmitsThePickedFileForReading) {
  const fs::path picked = tmp_ / "tasks.csv";
  // The temporary stream closes at the end of this statement, so the contents are on disk before
  // they are read back.
  std::ofstream(picked) << "a,b\n";
  dialogs_->open_answer = std::vector<platform::ChosenLocation>{local(picked)};
  const Answer opened =
      call("dialog", "open",
           {{"options", {{"filters", {{{"name", "File"}, {"extensions", {"csv", "zip"}}}}}}}});
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(text_of(opened), picked.string());
  EXPECT_EQ(dialogs_->last_open.filters[0].extensions, (std::vector<std::string>{"csv", "zip"}));
  const Answer content = call("fs", "read_text_file", {{"path", picked.string()}});
  ASSERT_TRUE(content.ok);
  // Text is returned as base64 too: "a,b\n" comes back as "YSxiCg==".
  EXPECT_EQ(text_of(content), util::base64_encode(std::string_view("a,b\n")));
  EXPECT_FALSE(call("fs", "read_text_file", {{"path", "/etc/hostname"}}).ok);
}

TEST_F(FileFacilitiesTest, PickedFoldersAdmitTheirEntriesOrWholeTrees) {
  dialogs_->open_answer = std::vector<platform::ChosenLocation>{local(tmp_ / "flat")};
  const Answer flat =
      call("dialog", "open", {{"options", {{"directory", true}, {"multiple", true}}}});
  ASSERT_TRUE(flat.ok);
  // With "multiple" set the answer is an array even for a single choice.
  EXPECT_EQ(flat.as_json(), Json::array({(tmp_ / "flat").string()}));
  EXPECT_TRUE(admitted_.admits(tmp_ / "flat" / "a.txt"));
  // Without "recursive" a folder admits its direct entries but nothing deeper.
  EXPECT_FALSE(admitted_.admits(tmp_ / "flat" / "deeper" / "a.txt"));
  // Resolves to a.txt beside "flat", outside the picked folder.
  EXPECT_FALSE(admitted_.admits(tmp_ / "flat" / ".." / "a.txt"));

  dialogs_->open_answer = std::vector<platform::ChosenLocation>{local(tmp_ / "tree")};
  ASSERT_TRUE(call("dialog", "open", {{"options", {{"directory", true}, {"recursive", true}}}}).ok);
  EXPECT_TRUE(admitted_.admits(tmp_ / "tree" / "deeper" / "a.txt"));
  // Shares the leading letters of "tree" but is another folder, so matching has to stop at a path
  // separator.
  EXPECT_FALSE(admitted_.admits(tmp_ / "treehouse"));
  EXPECT_FALSE(admitted_.admits(tmp_ / "tree" / ".." / "x"));
}

TEST_F(FileFacilitiesTest, OpenedFilesAreWrittenThroughTheirResource) {
  const fs::path picked = tmp_ / "log.txt";
  dialogs_->save_answer = local(picked);
  ASSERT_TRUE(call("dialog", "save", Json::object()).ok);
  const Answer opened = call(
      "fs", "open", {{"path", picked.string()}, {"options", {{"write", true}, {"create", true}}}});
  ASSERT_TRUE(opened.ok) << text_of(opened);
  const auto rid = opened.as_json().get<std::uint32_t>();
  const Answer written = call("fs", "write", {{"rid", rid}, {"data", "aGVsbG8="}});
  ASSERT_TRUE(written.ok);
  // The count is of decoded bytes: "aGVsbG8=" is "hello", 5 bytes, not the 8 characters sent.
  EXPECT_EQ(written.as_json(), 5);
  // Closing comes before the read, so the check does not depend on when written data reaches the
  // file. The id is dead from here on.
  ASSERT_TRUE(resources_.close(rid));
  EXPECT_EQ(read_file(picked), "hello");
  EXPECT_EQ(text_of(call("fs", "write", {{"rid", rid}, {"data", "aGVsbG8="}})),
            "resource not found");
  EXPECT_FALSE(
      call("fs", "open", {{"path", (tmp_ / "x").string()}, {"options", {{"write", true}}}}).ok);
}

// Commands are keyed as "plugin:fs|write" but errors must say just "write". A missing key and a
// value of the wrong type give different texts, and both name the argument.
TEST_F(FileFacilitiesTest, InvalidArgumentsNameTheBareCommand) {
  EXPECT_EQ(text_of(call("fs", "write_text_file", {{"data", "x"}})),
            "invalid args `path` for command `write_text_file`: command write_text_file missing "
            "required key path");
  EXPECT_EQ(text_of(call("fs", "write", {{"rid", "one"}, {"data", "aGVsbG8="}})),
            "invalid args `rid` for command `write`: invalid type: string, expected i64");
}

}  // namespace
}  // namespace quoma::framework
