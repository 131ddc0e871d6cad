// Push, pull, epochs and the change stream against the running service.
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "change_stream_reader.h"
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

using SyncTest = ServiceTest;

// Keyed by id so that two feeds can be compared whatever their order. If an id occurs twice, the
// later change replaces the earlier one.
Json rows_by_id(const Json& changes) {
  Json rows = Json::object();
  for (const auto& change : changes) rows[change["id"].get<std::string>()] = change["data"];
  return rows;
}

TEST_F(SyncTest, TwoDevicesConvergeFieldByField) {
  const Account a = sign_in("merge");
  // A second session of the same user stands for device B. Its CSRF token is left empty here and
  // filled in below, because the session must exist before it can be asked for one.
  const Account b{
      a.email, a.user_id, a.workspace_id,
      call("POST", api("/__test/sessions"), compact_text(Json{{"email", a.email}})).json()["token"],
      ""};
  Account b_with_csrf = b;
  b_with_csrf.csrf = call("GET", api("/auth/session"), "", bearer(b, false)).json()["csrfToken"];

  const std::string t0 = "2025-01-01T10:00:00.000Z";
  ASSERT_EQ(
      push(a, {item("i1", {{"title", "Start"}, {"note", "n0"}, {"tag", "Alpha"}}, t0)}).status,
      200);

  // Device A edits the title at 10:01, device B the note at 10:02 and the tag with a tie.
  Json from_a = item("i1", {{"title", "From A"}, {"note", "n0"}, {"tag", "Alpha"}}, t0);
  from_a["data"]["title"] = "From A";
  // item() stamps each member with t0; raising the times of the title and "updatedAt" alone marks
  // these two as the edit.
  from_a["data"]["_fieldTimes"]["title"] = "2025-01-01T10:01:00.000Z";
  from_a["data"]["updatedAt"] = from_a["data"]["_fieldTimes"]["updatedAt"] =
      "2025-01-01T10:01:00.000Z";
  const Answer pushed_a = push(a, {from_a});
  ASSERT_EQ(pushed_a.status, 200);
  // No other device has written since the first push, so the merged row equals what A sent and
  // nothing is returned.
  EXPECT_TRUE(pushed_a.json()["conflicts"].empty());

  // B has not seen A's edit and still sends "Start" at 10:00, which loses to "From A" at 10:01.
  // Its note at 10:02 wins, and the tag ties at 10:00, where "Beta" sorts after "Alpha".
  Json from_b = item("i1", {{"title", "Start"}, {"note", "From B"}, {"tag", "Beta"}}, t0);
  from_b["data"]["_fieldTimes"]["note"] = "2025-01-01T10:02:00.000Z";
  from_b["data"]["updatedAt"] = from_b["data"]["_fieldTimes"]["updatedAt"] =
      "2025-01-01T10:02:00.000Z";
  const Answer pushed_b = push(b_with_csrf, {from_b});
  ASSERT_EQ(pushed_b.status, 200) << pushed_b.body;
  const Json conflicts = pushed_b.json()["conflicts"];
  ASSERT_EQ(conflicts.size(), 1u) << "B's title lost, so the merged row differs from B's";
  const Json merged = conflicts[0]["data"];
  EXPECT_EQ(merged["title"], "From A");
  EXPECT_EQ(merged["note"], "From B");
  EXPECT_EQ(merged["tag"], "Beta") << "equal times: the greater JSON text";
  // The merged row carries the later of the two edit times, 10:01 and 10:02.
  EXPECT_EQ(merged["updatedAt"], "2025-01-01T10:02:00.000Z");

  const Json rows_a = rows_by_id(pull(a, 0).json()["changes"]);
  const Json rows_b = rows_by_id(pull(b_with_csrf, 0).json()["changes"]);
  // The whole row is compared, so the "_fieldTimes" kept in the feed must match the conflict
  // answer as well.
  EXPECT_TRUE(deep_equal(rows_a["i1"], merged));
  EXPECT_TRUE(deep_equal(rows_a, rows_b));
}

TEST_F(SyncTest, PullsPagesOf500WithStrictlyAdvancingCursors) {
  const Account account = sign_in("pages");
  for (int batch = 0; batch < 3; ++batch) {
    Json changes = Json::array();
    for (int i = 0; i < 400; ++i) {
      // Ids run on across batches, r0 to r1199, so that no batch overwrites rows of another.
      changes.push_back(item("r" + std::to_string(batch * 400 + i), {{"title", "x"}},
                             "2025-01-01T00:00:00.000Z"));
    }
    ASSERT_EQ(push(account, changes).json()["applied"], 400);
  }
  std::int64_t since = 0;
  std::vector<std::size_t> sizes;
  std::set<std::string> ids;
  // Zero stands for a client that knows no epoch yet; each later pull sends back the one it was
  // given.
  Json epoch = 0;
  for (bool more = true; more;) {
    const Json page = pull(account, since, epoch).json();
    ASSERT_FALSE(page.value("reset", false));
    epoch = page["epoch"];
    sizes.push_back(page["changes"].size());
    for (const auto& change : page["changes"]) ids.insert(change["id"].get<std::string>());
    // A cursor that stood still would make the loop fetch the same page again.
    EXPECT_GT(page["cursor"].get<std::int64_t>(), since);
    since = page["cursor"];
    more = page["hasMore"];
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{500, 500, 200}));
  // The page sizes add up to 1200, so 1200 distinct ids mean that no row was repeated or left out.
  EXPECT_EQ(ids.size(), 1200u);
  EXPECT_TRUE(pull(account, since, epoch).json()["changes"].empty());
}

TEST_F(SyncTest, OnlyAPushThatChangesTheFeedSendsOneChangedEventToTheUsersStreams) {
  const Account owner = sign_in("stream");
  const Account other = sign_in("stranger");
  const Json row = item("s1", {{"title", "One"}}, "2025-01-01T00:00:00.000Z");
  ASSERT_EQ(push(owner, {row}).status, 200);
  // An empty push changes nothing and is used here to read the current cursor.
  const std::int64_t cursor = push(owner, Json::array()).json()["cursor"];

  StreamReader first(service_.url(), owner);
  StreamReader second(service_.url(), owner);
  StreamReader stranger(service_.url(), other);
  auto streams_of = [&](const Account& account) {
    return call("GET", api("/__test/streams?email=" + account.email)).json()["streams"];
  };
  // An event reaches the streams open at that time, so the pushes wait until the service counts
  // all three.
  ASSERT_TRUE(wait_until([&] { return streams_of(owner) == 2 && streams_of(other) == 1; }));
  EXPECT_TRUE(wait_until([&] { return first.text().find(": keep-alive") != std::string::npos; }))
      << first.text();

  const Answer repeated = push(owner, {row});
  EXPECT_EQ(repeated.json()["cursor"], cursor) << "a no-op push does not advance the feed";
  EXPECT_EQ(push(owner, Json::array()).json()["cursor"], cursor);

  // A stream delivers its events in order: once the real change has arrived, an event the no-op
  // pushes had wrongly sent would have arrived before it.
  ASSERT_EQ(push(owner, {item("s1", {{"title", "Two"}}, "2025-01-02T00:00:00.000Z")}).status, 200);
  EXPECT_TRUE(wait_until([&] { return first.changed_events() >= 1; })) << first.text();
  EXPECT_TRUE(wait_until([&] { return second.changed_events() >= 1; })) << second.text();
  // Checked after the real change has arrived; an event from the two no-op pushes would make the
  // count two or three.
  EXPECT_EQ(first.changed_events(), 1u) << "the no-op pushes announced a change";
  EXPECT_EQ(second.changed_events(), 1u);

  // The raw frame is a marker sent to the stranger after the owner's change. Once it has arrived,
  // a change event wrongly sent to this stream would already be in its text.
  call("POST", api("/__test/stream/raw"),
       compact_text(Json{{"email", other.email}, {"frame", "event: other\ndata: 1\n\n"}}));
  EXPECT_TRUE(wait_until([&] {
    return stranger.text().find("event: other\ndata: 1\n\n") != std::string::npos;
  })) << stranger.text();
  EXPECT_EQ(stranger.changed_events(), 0u) << "another account's stream heard the change";
  service_.stop();  // ends the readers
}

TEST_F(SyncTest, EpochBumpResetsClientsWithTheOldEpochButNeverAFirstPull) {
  const Account account = sign_in("epoch");
  ASSERT_EQ(push(account, {item("e1", {{"title", "x"}}, "2025-01-01T00:00:00.000Z")}).status, 200);
  // A pull from cursor 0 with epoch 0 is a client's first and has nothing to discard, so it is not
  // reset.
  const Json first = pull(account, 0, 0).json();
  EXPECT_FALSE(first.value("reset", false));
  const Json old_epoch = first["epoch"];
  const std::int64_t cursor = first["cursor"];
  EXPECT_FALSE(pull(account, cursor, old_epoch).json().value("reset", false));
  // The same epoch 0 with a cursor above zero means that the client holds data of an unknown
  // epoch, so it is told to start again.
  EXPECT_TRUE(pull(account, cursor, 0).json().value("reset", false))
      << "an older client without epoch";

  const Json bumped =
      call("POST", api("/__test/epoch"),
           compact_text(Json{{"workspaceId", account.workspace_id}, {"replaceData", true}}))
          .json();
  ASSERT_NE(bumped["epoch"], old_epoch);
  const Json reset = pull(account, cursor, old_epoch).json();
  EXPECT_EQ(reset["reset"], true);
  // The reset answer carries the new epoch, which the client needs for its next pulls.
  EXPECT_EQ(reset["epoch"], bumped["epoch"]);
  const Json restart = pull(account, 0, 0).json();
  EXPECT_FALSE(restart.value("reset", false));
  EXPECT_TRUE(restart["changes"].empty()) << "the data was replaced";
  EXPECT_FALSE(pull(account, 0, bumped["epoch"]).json().value("reset", false));
}

TEST_F(SyncTest, VersionScopeAndMalformedPushesAreRefusedWithoutChangingAnything) {
  const Account account = sign_in("refuse");
  const Account other = sign_in("other");
  const Json good = item("g1", {{"title", "x"}}, "2025-01-01T00:00:00.000Z");
  ASSERT_EQ(push(account, {good}).status, 200);
  // Reads the rows through the test endpoint, so that the comparison does not rely on the pull the
  // test also exercises.
  const auto dump = [&] {
    return call("GET", api("/__test/feed?workspaceId=" + account.workspace_id)).json()["rows"];
  };
  const Json before = dump();

  EXPECT_EQ(
      call("POST", api("/v1/sync/push?protocol=1&build=b1"), R"({"changes":[]})", bearer(account))
          .status,
      426);
  call("POST", api("/__test/min-build"), R"({"build":"2026.10.01"})");
  // The part before the dash is compared with the minimum: 2026.09.30 is below 2026.10.01 and
  // refused, while an equal build is accepted.
  EXPECT_EQ(push(account, Json::array(), "2026.09.30-abc").status, 426);
  EXPECT_EQ(push(account, Json::array(), "2026.10.01-abc").status, 200);
  call("POST", api("/__test/min-build"), R"({"build":""})");

  // The session is valid but the scope names another account's workspace, so the answer is 403.
  httplib::Headers foreign = bearer(account);
  foreign.emplace("x-scope", other.workspace_id);
  EXPECT_EQ(
      call("GET", api("/v1/sync/pull?since=0&epoch=0&protocol=2&build=b1"), "", foreign).status,
      403);

  Json unknown = good;
  unknown["table"] = "actions";
  // In order: broken JSON, "changes" as an object, a valid row next to one for an unknown table,
  // and an id that is a number. One bad entry of this kind refuses the whole push.
  for (const std::string& body :
       {std::string("{\"changes\":[}"), std::string("{\"changes\":{}}"),
        compact_text(Json{{"changes", {good, unknown}}}),
        compact_text(Json{
            {"changes",
             Json::array({Json{{"table", "items"}, {"id", 5}, {"data", Json::object()}}})}})}) {
    EXPECT_EQ(call("POST", api("/v1/sync/push?protocol=2&build=b1"), body, bearer(account)).status,
              400)
        << body;
  }
  const std::string huge(3700000, 'x');
  EXPECT_EQ(push(account, {item("big", {{"title", huge}}, "2025-01-01T00:00:00.000Z")}).status,
            413);
  // Compared after the last refusal, so a write by any of the requests above would show here.
  EXPECT_TRUE(deep_equal(dump(), before));

  // A bad row alone is refused and answered with the server's row; the others are applied.
  Json bad = item("g1", {{"title", "y"}}, "2025-02-01T00:00:00.000Z");
  // Without "updatedAt" the row is refused although its February title is newer than the stored
  // one, so the answer still holds "x".
  bad["data"].erase("updatedAt");
  const Json answer =
      push(account, {bad, item("g2", {{"title", "z"}}, "2025-01-01T00:00:00.000Z")}).json();
  EXPECT_EQ(answer["applied"], 1);
  ASSERT_EQ(answer["conflicts"].size(), 1u);
  EXPECT_EQ(answer["conflicts"][0]["data"]["title"], "x");
  EXPECT_EQ(dump().size(), 2u);
}

TEST_F(SyncTest, AttachmentBytesTravelThroughSignedUrlsOnceTheRowIsKnown) {
  const Account account = sign_in("files");
  const std::string upload_path = "/v1/attachments/att1/upload-url";
  // Asked before the attachment's row has been pushed, so the service does not know the id yet.
  EXPECT_EQ(
      call("POST", api(upload_path), R"({"variant":"full","size":5})", bearer(account)).status,
      404);

  Json row =
      item("att1", {{"mime", "text/plain"}, {"status", "local"}}, "2025-01-01T00:00:00.000Z");
  row["table"] = "attachments";
  ASSERT_EQ(push(account, {row}).status, 200);
  // The URL is signed for five bytes, the length of "hello", which is why the longer body below
  // gets 413.
  const Json upload =
      call("POST", api(upload_path), R"({"variant":"full","size":5})", bearer(account)).json();
  const std::string url = upload["url"];
  // rfind() with position 0 matches only at the start, so this checks that the URL points to the
  // object store.
  ASSERT_EQ(url.rfind(service_.objects_url(), 0), 0u) << url;
  EXPECT_FALSE(upload["key"].get<std::string>().empty());

  std::string altered = url;
  // Changes one character at the end and picks the other digit if it is already "0", so the
  // altered URL always differs from the signed one.
  altered.back() = altered.back() == '0' ? '1' : '0';
  EXPECT_EQ(call("PUT", altered, "hello", {}, "text/plain").status, 403);
  EXPECT_EQ(call("PUT", url, "hello, too long", {}, "text/plain").status, 413);
  ASSERT_EQ(call("PUT", url, "hello", {}, "text/plain").status, 200);

  const Json download =
      call("GET", api("/v1/attachments/att1/download-url?variant=full"), "", bearer(account))
          .json();
  const Answer bytes = call("GET", download["url"].get<std::string>());
  EXPECT_EQ(bytes.status, 200);
  EXPECT_EQ(sha256_of(bytes.body), sha256_of("hello"));
  // The row is known but no thumbnail was uploaded; each variant is looked up on its own.
  EXPECT_EQ(call("GET", api("/v1/attachments/att1/download-url?variant=thumb"), "", bearer(account))
                .status,
            404);

  // One hour ahead, past the lifetime of the download URL that worked just above.
  call("POST", api("/__test/clock"), R"({"offsetMs":3600000})");
  EXPECT_EQ(call("GET", download["url"].get<std::string>()).status, 403) << "expired";
  call("POST", api("/__test/clock"), R"({"offsetMs":0})");

  Json deleted = row;
  // Deletion is an ordinary member with its own later time, so it wins the merge like any other
  // edit.
  deleted["data"]["deletedAt"] = "2025-01-02T00:00:00.000Z";
  deleted["data"]["_fieldTimes"]["deletedAt"] = "2025-01-02T00:00:00.000Z";
  deleted["data"]["updatedAt"] = deleted["data"]["_fieldTimes"]["updatedAt"] =
      "2025-01-02T00:00:00.000Z";
  ASSERT_EQ(push(account, {deleted}).status, 200);
  const Answer refused =
      call("POST", api(upload_path), R"({"variant":"thumb","size":5})", bearer(account));
  // The row stays known after its deletion, so the answer is 409 and not the 404 an unknown id
  // gets.
  EXPECT_EQ(refused.status, 409);
  EXPECT_NE(refused.body.find("attachment is deleted"), std::string::npos);
}

}  // namespace
}  // namespace quoma::service::testing
