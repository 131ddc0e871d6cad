// Several instances of the service on one PostgreSQL database, as behind a load balancer: a
// device may reach any of them for any request and must see the same account and feed.
#include <set>
#include <thread>

#include "change_stream_reader.h"
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

const std::string& shared_location() {
  static const std::string location = TemporaryPostgres::shared().create_database();
  return location;
}

std::vector<std::string> instance_arguments() {
  return {"--no-sign-in-limits", "--db", shared_location()};
}

// `service_` is the first instance; `second_` the other one.
class SharedDatabaseTest : public ServiceTest {
 protected:
  SharedDatabaseTest()
      : ServiceTest(instance_arguments(), shared_key_environment()),
        second_(instance_arguments(), shared_key_environment()) {}

  std::string on_second(const std::string& path) const { return second_.url() + path; }

  Answer push_to(const std::string& origin, const Account& account, const Json& changes) {
    return call("POST", origin + "/v1/sync/push?protocol=2&build=b1",
                compact_text(Json{{"changes", changes}}), bearer(account));
  }

  ServiceProcess second_;
};

TEST_F(SharedDatabaseTest, ACodeSentByOneInstanceSignsInOnTheOther) {
  const std::string email = unique_email("balanced");
  ASSERT_EQ(call("POST", api("/auth/otp/request"), compact_text(Json{{"email", email}})).status,
            200);
  const Json mail = call("GET", api("/__test/mail?email=" + email)).json();
  const Answer verified = call("POST", on_second("/auth/native/otp/verify"),
                               compact_text(Json{{"email", email},
                                                 {"code", mail["messages"].back()["code"]},
                                                 {"consentVersion", "2026-01"}}));
  ASSERT_EQ(verified.status, 200) << verified.body;
  const Json session = verified.json();
  const Answer me = call(
      "GET", api("/auth/session"), "",
      {{"Authorization", "QuomaSession " + session["nativeSession"]["token"].get<std::string>()}});
  EXPECT_EQ(me.status, 200) << "the session made on one instance is good on the other";
}

TEST_F(SharedDatabaseTest, AChangePushedOnOneInstanceReachesAStreamHeldOnTheOther) {
  const Account account = sign_in("relay");
  StreamReader held_on_second(second_.url(), account);
  ASSERT_TRUE(wait_until([&] {
    return call("GET", on_second("/__test/streams?email=" + account.email)).json()["streams"] == 1;
  }));
  ASSERT_EQ(push(account, {item("r1", {{"title", "One"}}, "2026-01-01T00:00:00.000Z")}).status,
            200);
  EXPECT_TRUE(wait_until([&] { return held_on_second.changed_events() == 1; }))
      << held_on_second.text();
  EXPECT_NE(held_on_second.text().find(account.workspace_id), std::string::npos)
      << "the event names the changed scope";
  second_.stop();  // ends the stream
}

// A logout through one instance ends the session's streams held on the other, and only that
// session's.
TEST_F(SharedDatabaseTest, LogoutOnOneInstanceEndsTheSessionsStreamsOnTheOther) {
  const Account account = sign_in("logout-relay");
  const Account other = another_session(account);
  StreamReader logged_out(second_.url(), account);
  StreamReader kept(second_.url(), other);
  ASSERT_TRUE(wait_until([&] {
    return call("GET", on_second("/__test/streams?email=" + account.email)).json()["streams"] == 2;
  }));

  ASSERT_EQ(call("POST", api("/auth/logout"), "", bearer(account)).status, 200);
  EXPECT_TRUE(wait_until([&] { return logged_out.ended(); })) << "the stream stays open";
  EXPECT_FALSE(kept.ended());
  EXPECT_EQ(call("GET", on_second("/__test/streams?email=" + account.email)).json()["streams"], 1);
  second_.stop();  // ends the stream that is still open
}

// A signed URL handed out by one instance is used on the other: the signing key is shared, and
// what the upload stores is found in the database.
TEST_F(SharedDatabaseTest, FileUrlsSignedByOneInstanceWorkOnTheOther) {
  const Account account = sign_in("files");
  Json row = item("att1", {{"mime", "text/plain"}}, "2026-01-01T00:00:00.000Z");
  row["table"] = "attachments";
  ASSERT_EQ(push(account, {row}).status, 200);
  const std::string upload_url = call("POST", api("/v1/attachments/att1/upload-url"),
                                      R"({"variant":"full","size":5})", bearer(account))
                                     .json()["url"];
  const std::string on_other_objects =
      second_.objects_url() + upload_url.substr(service_.objects_url().size());
  ASSERT_EQ(call("PUT", on_other_objects, "hello", {}, "text/plain").status, 200);

  const std::string download_url =
      call("GET", on_second("/v1/attachments/att1/download-url?variant=full"), "", bearer(account))
          .json()["url"];
  const Answer bytes =
      call("GET", service_.objects_url() + download_url.substr(second_.objects_url().size()));
  EXPECT_EQ(bytes.status, 200);
  EXPECT_EQ(bytes.body, "hello");
}

// One instance killed in the middle of pushes: every push it acknowledged is kept, and the other
// instance goes on answering.
TEST_F(SharedDatabaseTest, AKilledInstanceLosesNoAcknowledgedPushAndTheOtherGoesOn) {
  const Account account = sign_in("killed");
  std::atomic<bool> stop{false};
  std::vector<std::string> acknowledged;  // read once the writer is done
  std::atomic<int> acknowledged_count{0};
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      const std::string id = "k" + std::to_string(i);
      const Json change = item(id, {{"title", id}}, "2026-01-01T00:00:00.000Z");
      if (push(account, {change}).status != 200) break;
      acknowledged.push_back(id);
      ++acknowledged_count;
    }
  });
  ASSERT_TRUE(wait_until([&] { return acknowledged_count >= 5; }));
  service_.stop();  // SIGKILL, whatever it was doing
  stop = true;
  writer.join();

  ASSERT_EQ(push_to(second_.url(), account,
                    Json::array({item("after", {{"title", "x"}}, "2026-01-01T00:00:00.000Z")}))
                .status,
            200);
  const Json feed =
      call("GET", on_second("/__test/feed?workspaceId=" + account.workspace_id)).json();
  std::set<std::string> stored;
  for (const auto& row : feed["rows"]) stored.insert(row["id"].get<std::string>());
  for (const auto& id : acknowledged) EXPECT_EQ(stored.count(id), 1u) << id;
  EXPECT_EQ(stored.count("after"), 1u);
}

// Writers on both instances push new rows while a device pages the feed from one of them: the
// device must end with every row exactly once, which fails if a page ever moved its cursor past
// a change that committed after a later-numbered one.
TEST_F(SharedDatabaseTest, ConcurrentWritersOnBothInstancesArePulledWithoutGapsOrRepeats) {
  const Account account = sign_in("writers");
  constexpr int kWriters = 4;
  constexpr int kPushes = 20;
  constexpr int kRowsPerPush = 5;
  std::atomic<int> writing{kWriters};
  std::atomic<int> failed_pushes{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    const std::string origin = w % 2 == 0 ? service_.url() : second_.url();
    writers.emplace_back([&, w, origin] {
      for (int p = 0; p < kPushes; ++p) {
        Json changes = Json::array();
        for (int r = 0; r < kRowsPerPush; ++r) {
          const std::string id = "w" + std::to_string(w) + "-" + std::to_string(p * 10 + r);
          changes.push_back(item(id, {{"title", id}}, "2026-01-01T00:00:00.000Z"));
        }
        if (push_to(origin, account, changes).status != 200) ++failed_pushes;
      }
      --writing;
    });
  }

  std::multiset<std::string> pulled;
  std::int64_t since = 0;
  Json epoch = 0;
  bool last_round = false;
  while (!last_round) {
    last_round = writing == 0;  // one more full pass once every writer is done
    for (bool more = true; more;) {
      const Json page =
          call("GET",
               on_second("/v1/sync/pull?since=" + std::to_string(since) +
                         "&epoch=" + (epoch.is_string() ? epoch.get<std::string>() : epoch.dump()) +
                         "&protocol=2&build=b1"),
               "", bearer(account, false))
              .json();
      ASSERT_TRUE(page.is_object());
      epoch = page["epoch"];
      for (const auto& change : page["changes"]) pulled.insert(change["id"].get<std::string>());
      since = page["cursor"];
      more = page["hasMore"];
    }
  }
  for (auto& writer : writers) writer.join();

  EXPECT_EQ(failed_pushes, 0);
  EXPECT_EQ(pulled.size(), static_cast<std::size_t>(kWriters * kPushes * kRowsPerPush));
  EXPECT_EQ(std::set<std::string>(pulled.begin(), pulled.end()).size(), pulled.size())
      << "a row was pulled twice";
}

}  // namespace
}  // namespace quoma::service::testing
