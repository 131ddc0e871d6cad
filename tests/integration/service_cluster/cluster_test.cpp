// The service as several machines run it: three instances on one PostgreSQL database behind
// HAProxy. Each client pins itself to one instance with the balancer's cookie, as a balancer with
// sticky sessions would; the instances must still agree on every account, feed and stream.
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "change_stream_reader.h"
#include "cluster_process.h"
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

constexpr int kInstances = 3;
constexpr auto kDeadline = std::chrono::seconds(40);
constexpr const char* kUpdatedAt = "2026-01-01T00:00:00.000Z";

// Polls `condition` until it holds or the deadline has passed; answers whether it held.
template <class Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// One device: a session of the shared account, pinned to one instance behind the balancer.
struct Client {
  Account account;
  std::string instance;

  httplib::Headers headers(bool with_csrf = true) const {
    httplib::Headers headers{{"Authorization", "QuomaSession " + account.token},
                             {"Cookie", "quoma_instance=" + instance}};
    if (with_csrf) headers.emplace("x-csrf-token", account.csrf);
    return headers;
  }
};

class ClusterTest : public ::testing::Test {
 protected:
  ClusterTest()
      : cluster_(QUOMA_CLUSTER_SCRIPT, QUOMA_SERVICE_BINARY, kInstances,
                 {"--test-control", "--no-sign-in-limits"}) {}

  std::string balanced(const std::string& path) const { return cluster_.url() + path; }
  const ClusterInstance& instance(std::size_t index) const { return cluster_.instances()[index]; }

  // A new user, and then every further client a new session of that user on the given instance.
  Client client_on(std::size_t instance_index) {
    const ClusterInstance& pinned = instance(instance_index % kInstances);
    if (email_.empty()) {
      email_ = "cluster-" + std::to_string(getpid()) + "@test.local";
      const Answer user =
          call("POST", balanced("/__test/users"), compact_text(Json{{"email", email_}}));
      EXPECT_EQ(user.status, 200) << user.body;
    }
    const Answer session =
        call("POST", balanced("/__test/sessions"), compact_text(Json{{"email", email_}}),
             {{"Cookie", "quoma_instance=" + pinned.name}});
    EXPECT_EQ(session.status, 200) << session.body;
    const Json json = session.json();
    return {{email_, json["userId"], json["workspaceId"], json["token"], json["csrfToken"]},
            pinned.name};
  }

  // `count` clients, the i-th on instance i modulo their number.
  std::vector<Client> clients_round_the_instances(int count) {
    std::vector<Client> clients;
    for (int c = 0; c < count; ++c) clients.push_back(client_on(static_cast<std::size_t>(c)));
    return clients;
  }

  Answer push(const Client& client, const Json& changes) {
    return call("POST", balanced("/v1/sync/push?protocol=2&build=b1"),
                compact_text(Json{{"changes", changes}}), client.headers());
  }

  // Pushes until the push is acknowledged: an instance that dies under a push answers nothing, or
  // the balancer answers 502, and the device sends the same changes again. False when the
  // deadline passes first.
  bool push_until_acknowledged(const Client& client, const Json& changes) {
    return eventually([&] { return push(client, changes).status == 200; });
  }

  // Pages the feed from `cursor` to its end, adding every change's id to `ids`; false when a page
  // failed.
  bool pull_to_end(const Client& client, std::int64_t& cursor, Json& epoch,
                   std::multiset<std::string>& ids) {
    for (bool more = true; more;) {
      const std::string epoch_text = epoch.is_string() ? epoch.get<std::string>() : epoch.dump();
      const Answer page = call("GET",
                               balanced("/v1/sync/pull?since=" + std::to_string(cursor) +
                                        "&epoch=" + epoch_text + "&protocol=2&build=b1"),
                               "", client.headers(false));
      if (page.status != 200) return false;
      const Json json = page.json();
      epoch = json["epoch"];
      for (const auto& change : json["changes"]) ids.insert(change["id"].get<std::string>());
      cursor = json["cursor"];
      more = json["hasMore"];
    }
    return true;
  }

  std::int64_t streams_on(std::size_t index) {
    return call("GET", instance(index).url + "/__test/streams?email=" + email_)
        .json()["streams"]
        .get<std::int64_t>();
  }

  ClusterProcess cluster_;
  std::string email_;
};

// Twenty devices, spread over the three instances, push new rows at the same time and pull
// between their pushes; every device ends with every change exactly once.
TEST_F(ClusterTest, TwentyPinnedClientsEachEndWithEveryChangeOnce) {
  constexpr int kClients = 20;
  constexpr int kPushes = 8;
  constexpr int kRowsPerPush = 3;
  const std::vector<Client> clients = clients_round_the_instances(kClients);

  std::atomic<int> pushing{kClients};
  std::atomic<int> failures{0};
  std::vector<std::multiset<std::string>> pulled(kClients);
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c) {
    threads.emplace_back([&, c] {
      const Client& client = clients[static_cast<std::size_t>(c)];
      std::int64_t cursor = 0;
      Json epoch = 0;
      bool ok = true;
      for (int p = 0; p < kPushes && ok; ++p) {
        Json changes = Json::array();
        for (int r = 0; r < kRowsPerPush; ++r) {
          const std::string id = "c" + std::to_string(c) + "-" + std::to_string(p * 10 + r);
          changes.push_back(item(id, {{"title", id}}, kUpdatedAt));
        }
        ok = push(client, changes).status == 200 && pull_to_end(client, cursor, epoch, pulled[c]);
      }
      --pushing;
      // The last pull starts once every device has pushed.
      ok = ok && eventually([&] { return pushing == 0; }) &&
           pull_to_end(client, cursor, epoch, pulled[c]);
      if (!ok) ++failures;
    });
  }
  for (auto& thread : threads) thread.join();

  ASSERT_EQ(failures, 0) << "a push or pull was refused";
  std::set<std::string> expected;
  for (int c = 0; c < kClients; ++c) {
    for (int p = 0; p < kPushes; ++p) {
      for (int r = 0; r < kRowsPerPush; ++r) {
        expected.insert("c" + std::to_string(c) + "-" + std::to_string(p * 10 + r));
      }
    }
  }
  for (int c = 0; c < kClients; ++c) {
    const std::set<std::string> distinct(pulled[c].begin(), pulled[c].end());
    EXPECT_EQ(distinct, expected) << "client " << c << " on " << clients[c].instance;
    EXPECT_EQ(pulled[c].size(), distinct.size()) << "client " << c << " pulled a change twice";
  }
}

// A stream held on one instance hears a change pushed through another, and ends when its session
// logs out through a third.
TEST_F(ClusterTest, AStreamOnOneInstanceHearsAChangeThroughAnotherAndEndsOnLogoutThroughAThird) {
  const Client on_first = client_on(0);
  const Client on_second = client_on(1);
  const Client on_third = client_on(2);
  const Client listening{on_third.account, on_second.instance};  // the third's session, on B
  StreamReader stream(cluster_.url(), listening.account,
                      {{"Cookie", "quoma_instance=" + listening.instance}});
  ASSERT_TRUE(eventually([&] { return streams_on(1) == 1; }));
  EXPECT_EQ(streams_on(0), 0) << "the balancer did not keep the stream on its pinned instance";

  ASSERT_EQ(push(on_first, Json::array({item("relayed", {{"title", "x"}}, kUpdatedAt)})).status,
            200);
  EXPECT_TRUE(eventually([&] { return stream.changed_events() == 1; })) << stream.text();

  ASSERT_EQ(call("POST", balanced("/auth/logout"), "", on_third.headers()).status, 200);
  EXPECT_TRUE(eventually([&] { return stream.ended(); })) << "the stream on B stays open";
  EXPECT_EQ(streams_on(1), 0);
}

// File URLs name the balancer's objects origin, and an upload prepared on one instance may be sent
// to and fetched from whichever instance the balancer picks.
TEST_F(ClusterTest, FileUrlsNameTheBalancerAndWorkThroughAnyInstance) {
  const Client on_first = client_on(0);
  const Client on_second = client_on(1);
  Json row = item("att1", {{"mime", "text/plain"}}, kUpdatedAt);
  row["table"] = "attachments";
  ASSERT_EQ(push(on_first, Json::array({row})).status, 200);

  const std::string upload = call("POST", balanced("/v1/attachments/att1/upload-url"),
                                  R"({"variant":"full","size":5})", on_first.headers())
                                 .json()["url"];
  ASSERT_EQ(upload.rfind(cluster_.objects_url() + "/o/", 0), 0u) << upload;
  ASSERT_EQ(call("PUT", upload, "hello", {}, "text/plain").status, 200);

  const std::string download =
      call("GET", balanced("/v1/attachments/att1/download-url?variant=full"), "",
           on_second.headers())
          .json()["url"];
  ASSERT_EQ(download.rfind(cluster_.objects_url() + "/o/", 0), 0u) << download;
  for (int round = 0; round < kInstances; ++round) {  // the objects backend goes round them all
    const Answer bytes = call("GET", download);
    EXPECT_EQ(bytes.status, 200);
    EXPECT_EQ(bytes.body, "hello");
  }
}

// One instance killed while devices push through all three: every push any instance acknowledged
// is stored, and every device, those pinned to the dead one included, goes on being answered.
TEST_F(ClusterTest, KillingAnInstanceMidPushLosesNoAcknowledgedChangeAndTheOthersGoOn) {
  constexpr int kClients = 6;
  constexpr int kPushesAfterKill = 5;
  const std::vector<Client> clients = clients_round_the_instances(kClients);

  std::atomic<int> acknowledged_before_kill{0};
  std::atomic<bool> killed{false};
  std::atomic<int> stalled{0};
  std::vector<std::vector<std::string>> acknowledged(kClients);
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c) {
    threads.emplace_back([&, c] {
      int after_kill = 0;
      for (int p = 0; after_kill < kPushesAfterKill; ++p) {
        const std::string id = "k" + std::to_string(c) + "-" + std::to_string(p);
        const bool was_killed = killed;
        if (!push_until_acknowledged(clients[c],
                                     Json::array({item(id, {{"title", id}}, kUpdatedAt)}))) {
          ++stalled;
          return;
        }
        acknowledged[c].push_back(id);
        if (was_killed) {
          ++after_kill;
        } else {
          ++acknowledged_before_kill;
        }
      }
    });
  }
  ASSERT_TRUE(eventually([&] { return acknowledged_before_kill >= 4 * kClients; }));
  cluster_.kill_instance(2);
  killed = true;
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(stalled, 0) << "a device was not answered again after the kill";
  EXPECT_EQ(call("GET", instance(2).url + "/__test/health").status, 0) << "the instance lives";
  std::multiset<std::string> stored;
  std::int64_t cursor = 0;
  Json epoch = 0;
  ASSERT_TRUE(pull_to_end(clients[0], cursor, epoch, stored));
  for (int c = 0; c < kClients; ++c) {
    for (const auto& id : acknowledged[c]) EXPECT_EQ(stored.count(id), 1u) << id;
  }
}

}  // namespace
}  // namespace quoma::service::testing
