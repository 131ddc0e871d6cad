#include "support/channel_fixture.hpp"

namespace quoma::testing {
namespace {

class Decoding : public ChannelTest {};

// The "err " prefix marks a refused call in answer_of's text. With "id", "backup_write" and cause
// "x" this gives "err invalid args `id` for command `backup_write`: x".
std::string invalid(const char* key, const char* cmd, const std::string& cause) {
  return std::string("err invalid args `") + key + "` for command `" + cmd + "`: " + cause;
}
// A missing key is an invalid-argument error with a fixed cause, so the command and the key each
// appear twice in the full text.
std::string missing(const char* key, const char* cmd) {
  return invalid(key, cmd, std::string("command ") + cmd + " missing required key " + key);
}

struct DecodeCase {
  const char* name;
  const char* cmd;
  framework::Payload payload;
  std::string expected;
};

// Keys are checked in a fixed order and only the first failure is reported: "{}" lacks both id and
// data, yet the answer names id alone. An array, a string, null and an absent payload read like an
// object without keys. The lone surrogate row gives the same missing-key answer instead of a
// separate parse error.
TEST_F(Decoding, ReportsTheFirstFailingKeyWithTheFixedTexts) {
  // A bytes payload has its own cause, unlike the other payloads without keys, which are answered
  // as missing id.
  const std::string bytes_cause =
      "command backup_write expected a value for key id but the IPC call used a bytes payload";
  const DecodeCase cases[] = {
      {"data missing", "backup_write", json(R"({"id":"w"})"), missing("data", "backup_write")},
      {"both missing: only id", "backup_write", json("{}"), missing("id", "backup_write")},
      {"array", "backup_write", json(R"(["w","AA=="])"), missing("id", "backup_write")},
      {"string", "backup_write", json(R"("w")"), missing("id", "backup_write")},
      {"null", "backup_write", json("null"), missing("id", "backup_write")},
      {"no payload", "backup_write", framework::Payload{}, missing("id", "backup_write")},
      {"lone surrogate", "backup_write", json(R"({"id":"\ud800","data":"AA=="})"),
       missing("id", "backup_write")},
      {"bytes", "backup_write", bytes(), invalid("id", "backup_write", bytes_cause)},
      {"number for string", "backup_write", json(R"({"id":5,"data":"AA=="})"),
       invalid("id", "backup_write", "invalid type: integer, expected a string")},
      {"null for string", "backup_finish", json(R"({"id":null})"),
       invalid("id", "backup_finish", "invalid type: null, expected a string")},
      {"object for string", "backup_abort", json(R"({"id":{}})"),
       invalid("id", "backup_abort", "invalid type: object, expected a string")},
      {"bool for string", "notification_cancel", json(R"({"id":true})"),
       invalid("id", "notification_cancel", "invalid type: boolean, expected a string")},
      {"credential key first", "credential_set", json(R"({"value":"v"})"),
       missing("key", "credential_set")},
      {"mime last", "upload_bytes", json(R"({"url":"https://x.test/","data":""})"),
       missing("mime", "upload_bytes")},
      {"array for string", "download_bytes", json(R"({"url":["https://x.test/"]})"),
       invalid("url", "download_bytes", "invalid type: array, expected a string")},
      {"float for string", "backup_begin", json(R"({"name":1.5})"),
       invalid("name", "backup_begin", "invalid type: float, expected a string")},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(answer_of(c.cmd, c.payload), c.expected) << c.name;
  }
  EXPECT_TRUE(backups->calls().empty());
  EXPECT_TRUE(transfers->calls().empty());
  EXPECT_EQ(store->calls(), 0);
}

// The spelling decides the type, not the value: 1e3 and 1000.0 are whole numbers but count as
// floats. The upper bound is exact: 9223372036854775807 (2^63 - 1) is taken, and one more is an
// "invalid value" that quotes the number, not an "invalid type".
TEST_F(Decoding, TakesOnlyIntegersInTheSigned64BitRangeForAtMs) {
  struct AtMs {
    // Raw JSON text, so the string row has to carry its own quotes.
    const char* written;
    std::string expected;
  };
  const auto type = [](const char* t) {
    return invalid("atMs", "notification_schedule",
                   std::string("invalid type: ") + t + ", expected i64");
  };
  const AtMs cases[] = {
      {R"("123")", type("string")},
      {"1.5", type("float")},
      {"1e3", type("float")},
      {"1000.0", type("float")},
      {"null", type("null")},
      {"9223372036854775807", "ok true"},
      {"9223372036854775808",
       invalid("atMs", "notification_schedule",
               "invalid value: integer `9223372036854775808`, expected i64")},
      {"-1", "ok true"},
      {"0", "ok true"},
  };
  for (const AtMs& c : cases) {
    // Pasting the text in keeps the number exactly as written; serializing a parsed number could
    // change 1e3 or 1000.0 into another spelling.
    const std::string args = std::string(R"({"id":"r","title":"t","atMs":)") + c.written + "}";
    EXPECT_EQ(answer_of("notification_schedule", json(args)), c.expected) << c.written;
  }
  // Three rows expect "ok true", so three reminders were scheduled, in row order. The assertion
  // stops the test before the indexing below could run past the end.
  ASSERT_EQ(reminders->scheduled.size(), 3u);
  // Catches a detour through double, which would round this value up to 2^63.
  EXPECT_EQ(reminders->scheduled[0].at_ms, 9223372036854775807);
  EXPECT_EQ(reminders->scheduled[1].at_ms, -1);
}

// An absent target and an explicit null both arrive as an empty optional. A wrong type is still an
// error, and its text says "a string or null" because this key may be null.
TEST_F(Decoding, TreatsAnAbsentTargetAsNullAndIgnoresExtraKeys) {
  EXPECT_EQ(answer_of("notification_schedule", json(R"({"id":"a","title":"t","atMs":1})")),
            "ok true");
  EXPECT_EQ(answer_of("notification_schedule",
                      json(R"({"id":"b","title":"t","atMs":1,"target":null,"extra":[1]})")),
            "ok true");
  EXPECT_EQ(answer_of("notification_schedule",
                      json(R"({"id":"c","title":"t","atMs":1,"target":"item/x"})")),
            "ok true");
  EXPECT_EQ(
      answer_of("notification_schedule", json(R"({"id":"d","title":"t","atMs":1,"target":5})")),
      invalid("target", "notification_schedule",
              "invalid type: integer, expected a string or null"));
  // The call with target 5 was refused, which leaves the three accepted ones.
  ASSERT_EQ(reminders->scheduled.size(), 3u);
  EXPECT_FALSE(reminders->scheduled[0].target);
  EXPECT_FALSE(reminders->scheduled[1].target);
  EXPECT_EQ(reminders->scheduled[2].target, "item/x");
}

// The payload is not even required to parse: "not json" gets the same list as a well-formed object
// or no payload at all.
TEST_F(Decoding, CommandsWithoutArgumentsIgnoreWhateverCame) {
  for (framework::Payload payload :
       {bytes(), json(R"({"extra":1})"), json("[1,2]"), json("not json"), framework::Payload{}}) {
    EXPECT_EQ(answer_of("notification_pending", payload), R"(ok ["r1","r2"])");
  }
  EXPECT_EQ(answer_of("notification_permission", bytes()), "ok true");
  EXPECT_EQ(answer_of("notification_clear_delivered", bytes()), "ok null");
}

TEST_F(Decoding, PassesDecodedValuesToTheBodyAndAnswersItsResult) {
  // The extra key "more" is dropped, so the body records just the two declared arguments.
  EXPECT_EQ(answer_of("backup_write", json(R"({"id":"w1","data":"AA==","more":true})")), "ok null");
  ASSERT_EQ(backups->calls().size(), 1u);
  EXPECT_EQ(backups->calls()[0].args, (std::vector<std::string>{"w1", "AA=="}));

  // A failing body is answered with the text of its error code, here backup-writer-closed for
  // backup_writer_closed.
  backups->finish_result = ErrorCode::backup_writer_closed;
  EXPECT_EQ(answer_of("backup_finish", json(R"({"id":"w1"})")), "err backup-writer-closed");

  EXPECT_EQ(answer_of("backup_begin", json(R"({"name":"b.quomabackup"})")), R"(ok "writer-1")");
  // An empty optional is a successful result without a value, so the answer is "ok null" and not
  // an error.
  backups->begin_result = std::optional<std::string>();
  EXPECT_EQ(answer_of("backup_begin", json(R"({"name":"b.quomabackup"})")), "ok null");

  // Uses send to see which alternative the answer holds; std::get throws if the body came back as
  // anything but a plain string.
  std::optional<Outcome> download = send("download_bytes", json(R"({"url":"https://x.test/"})"));
  ASSERT_TRUE(download);
  // The body travels as a text answer, not as JSON to re-parse.
  EXPECT_EQ(std::get<std::string>(download->answer.value), "AAEC");

  reminders->pending_result = ErrorCode::notification_read_failed;
  EXPECT_EQ(answer_of("notification_pending"), "err notification-read-failed");
}

TEST_F(Decoding, RunsEachCommandOnItsThread) {
  EXPECT_EQ(answer_of("notification_cancel", json(R"({"id":"r"})")), "ok null");
  ASSERT_EQ(reminders->calls().size(), 1u);
  EXPECT_EQ(reminders->calls()[0].thread, queue->main_thread());
  // An empty list of posters proves that the answer did not take a detour through the queue.
  EXPECT_TRUE(queue->posted_from().empty()) << "a main-thread command answers in place";

  EXPECT_EQ(answer_of("backup_begin", json(R"({"name":"x"})")), R"(ok "writer-1")");
  ASSERT_EQ(backups->calls().size(), 1u);
  // The body of a command that is not bound to the main thread has to run elsewhere, or slow work
  // would block the main queue.
  EXPECT_NE(backups->calls()[0].thread, queue->main_thread());
}

// Arguments of a task command are decoded off the main thread too. Although the body never runs,
// the refusal takes the same way back as a result: posted by a worker, received on the main
// thread.
TEST_F(Decoding, ATaskCommandWithBadArgumentsIsAnsweredFromAWorker) {
  std::optional<Outcome> outcome = send("credential_get", json(R"({"key":1})"));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->answer.as_json(),
            "invalid args `key` for command `credential_get`: invalid type: integer, expected a "
            "string");
  const std::vector<std::thread::id> posters = queue->posted_from();
  // One post means one answer, and it makes the index below valid.
  ASSERT_EQ(posters.size(), 1u);
  EXPECT_NE(posters[0], queue->main_thread());
  EXPECT_EQ(outcome->answered_on, queue->main_thread());
}

}  // namespace
}  // namespace quoma::testing
