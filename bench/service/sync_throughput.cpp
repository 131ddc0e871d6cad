// Sync feed throughput against the raw SQLite work of the same rows, each in a database file in
// WAL mode with synchronous=FULL:
// - push with merge: 10,000 stored rows receive a second version whose members are partly older
//   and partly newer than the stored ones (pushes of 500, merged and stored by the service's own
//   code), against a raw read-modify-write of the same rows in the same batches;
// - pull: the whole feed in pages, against a raw paged select of the same rows;
// - one client over HTTP on a kept connection to a running service: p50 of a one-row push and of
//   the pull that follows it.
// Prints the times and the ratios. With --postgresql the two stores are databases on a throwaway
// PostgreSQL server instead, with fsync off (the HTTP part is left out: bench_service_cluster
// measures pushes through instances on PostgreSQL).
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "database.h"
#include "postgres_server.h"
#include "service.h"
#include "sync_feed.h"
#include "workspaces.h"

using namespace quoma::service;

namespace {

constexpr int kRows = 10000;
constexpr int kHttpRounds = 300;
constexpr const char* kOld = "2025-01-01T00:00:00.000Z";
constexpr const char* kNew = "2025-02-01T00:00:00.000Z";
constexpr const char* kOlder = "2024-12-01T00:00:00.000Z";

Json make_change(int i, const std::string& title, const std::string& notes, const Json& times,
                 const std::string& updated_at) {
  const std::string id = "row" + std::to_string(i);
  Json data{{"id", id},   {"title", title},          {"notes", notes},
            {"order", i}, {"updatedAt", updated_at}, {"_fieldTimes", times}};
  return Json{{"table", "items"}, {"id", id}, {"data", data}};
}

Json stored_version(int i) {
  return make_change(
      i, "Task number " + std::to_string(i), std::string(200, 'n'),
      {{"id", kOld}, {"title", kOld}, {"notes", kOld}, {"order", kOld}, {"updatedAt", kOld}}, kOld);
}

// A newer title and an older note: the merge keeps the incoming title and the stored note.
Json second_version(int i) {
  return make_change(
      i, "Renamed task " + std::to_string(i), std::string(200, 'o'),
      {{"id", kOld}, {"title", kNew}, {"notes", kOlder}, {"order", kOld}, {"updatedAt", kNew}},
      kNew);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Batch>
void in_batches(const std::vector<Json>& changes, Batch batch) {
  for (std::size_t first = 0; first < changes.size(); first += kPageSize) {
    batch(first, std::min(changes.size(), first + kPageSize));
  }
}

struct RawResult {
  double write_seconds = 0;
  double select_seconds = 0;
  double vacuumed_select_seconds = 0;  // after VACUUM ANALYZE, when asked for
};

// The least a store of whole rows must do: read each row's text, parse it, take the newer
// members, write the text back (statements made once per batch); then read every row back in
// pages without copying the texts.
RawResult raw_store(const std::string& path, const std::vector<Json>& stored,
                    const std::vector<Json>& incoming, bool vacuum) {
  Database raw(path);
  raw.exec("CREATE TABLE plain(id TEXT PRIMARY KEY, data TEXT NOT NULL, seq INTEGER NOT NULL)");
  raw.exec("CREATE INDEX plain_by_seq ON plain(seq)");
  in_batches(stored, [&](std::size_t first, std::size_t end) {
    Transaction transaction(raw);
    for (std::size_t i = first; i < end; ++i) {
      raw.prepare("INSERT INTO plain(id, data, seq) VALUES(?, ?, ?)")
          .bind(1, stored[i]["id"].get<std::string>())
          .bind(2, compact_text(stored[i]["data"]))
          .bind(3, static_cast<std::int64_t>(i + 1))
          .run();
    }
    transaction.commit();
  });

  RawResult result;
  auto start = std::chrono::steady_clock::now();
  std::int64_t seq = static_cast<std::int64_t>(stored.size());
  in_batches(incoming, [&](std::size_t first, std::size_t end) {
    Transaction transaction(raw);
    auto select = raw.prepare("SELECT data FROM plain WHERE id = ?");
    auto update = raw.prepare("UPDATE plain SET data = ?, seq = ? WHERE id = ?");
    for (std::size_t i = first; i < end; ++i) {
      const std::string id = incoming[i]["id"].get<std::string>();
      select.reset().bind(1, id).step();
      Json row = Json::parse(select.text_view(0));
      row["title"] = incoming[i]["data"]["title"];
      row["updatedAt"] = incoming[i]["data"]["updatedAt"];
      update.reset().bind(1, compact_text(row)).bind(2, ++seq).bind(3, id).run();
    }
    transaction.commit();
  });
  result.write_seconds = seconds_since(start);

  const auto paged_select = [&] {
    const auto select_start = std::chrono::steady_clock::now();
    std::size_t bytes = 0;
    auto page = raw.prepare("SELECT id, data, seq FROM plain WHERE seq > ? ORDER BY seq LIMIT ?");
    for (std::int64_t since = 0;;) {
      page.reset().bind(1, since).bind(2, static_cast<std::int64_t>(kPageSize));
      std::size_t rows = 0;
      while (page.step()) {
        bytes += page.text_view(0).size() + page.text_view(1).size();
        since = page.integer(2);
        ++rows;
      }
      if (rows < kPageSize) break;
    }
    if (bytes == 0) std::printf("raw select read nothing\n");
    return seconds_since(select_start);
  };
  result.select_seconds = paged_select();
  if (vacuum) {
    raw.exec("VACUUM ANALYZE plain");
    result.vacuumed_select_seconds = paged_select();
  }
  return result;
}

struct FeedResult {
  double push_seconds = 0;
  double pull_seconds = 0;
  double vacuumed_pull_seconds = 0;  // after VACUUM ANALYZE, when asked for
  std::size_t pulled = 0;
  std::size_t kept_notes = 0;
};

FeedResult service_feed(const std::string& path, const std::vector<Json>& stored,
                        const std::vector<Json>& incoming, bool vacuum) {
  Database feed(path);
  {
    Transaction transaction(feed);
    feed.prepare("INSERT INTO users(id, email, created_at) VALUES('bench', 'bench@local', 0)")
        .run();
    create_personal_workspace(feed, "bench", 0);
    transaction.commit();
  }
  const std::string workspace = personal_workspace_id("bench");
  in_batches(stored, [&](std::size_t first, std::size_t end) {
    push_changes(feed, workspace,
                 Json(std::vector<Json>(stored.begin() + first, stored.begin() + end)));
  });

  FeedResult result;
  std::vector<Json> batches;
  in_batches(incoming, [&](std::size_t first, std::size_t end) {
    batches.push_back(Json(std::vector<Json>(incoming.begin() + first, incoming.begin() + end)));
  });
  auto start = std::chrono::steady_clock::now();
  for (const Json& batch : batches) push_changes(feed, workspace, batch);
  result.push_seconds = seconds_since(start);

  const auto pull_all = [&] {
    const auto pull_start = std::chrono::steady_clock::now();
    result.pulled = 0;
    for (std::int64_t since = 0;;) {
      const PullPage page = pull_changes(feed, workspace, since);
      result.pulled += page.count;
      since = page.cursor;
      if (!page.has_more) break;
    }
    return seconds_since(pull_start);
  };
  result.pull_seconds = pull_all();
  if (vacuum) {
    feed.exec("VACUUM ANALYZE rows");
    result.vacuumed_pull_seconds = pull_all();
  }

  for (const auto& row : feed_dump(feed, workspace)) {
    if (row.data["notes"] == std::string(200, 'n') && row.data["title"] != "") ++result.kept_notes;
  }
  return result;
}

double percentile(std::vector<double> samples, double fraction) {
  std::sort(samples.begin(), samples.end());
  return samples[static_cast<std::size_t>(fraction * (samples.size() - 1))];
}

// One client on one kept connection: each round pushes a one-row change and pulls it.
void http_round_trips() {
  Options options;
  options.port = 0;
  options.objects_port = 0;
  options.test_control = true;
  Service service(options);
  if (!service.start()) {
    std::printf("http: cannot start the service: %s\n", service.error().c_str());
    return;
  }
  httplib::Client client(service.url());
  client.set_keep_alive(true);
  // Browsers and web views send without Nagle's delay too; without it this client's own
  // two-write requests (head, then body) would wait for the service's delayed acknowledgement.
  client.set_tcp_nodelay(true);
  client.Post("/__test/users", R"({"email":"bench@test.local"})", "application/json");
  const Json session = Json::parse(
      client.Post("/__test/sessions", R"({"email":"bench@test.local"})", "application/json")->body);
  const httplib::Headers headers{
      {"Authorization", "QuomaSession " + session["token"].get<std::string>()},
      {"x-csrf-token", session["csrfToken"].get<std::string>()}};

  std::vector<double> push_ms;
  std::vector<double> pull_ms;
  std::int64_t cursor = 0;
  for (int round = 0; round < kHttpRounds; ++round) {
    const std::string at = "2025-03-01T00:00:" + std::to_string(10 + round / 10) + "." +
                           std::to_string(100 + round % 10 * 10) + "Z";
    Json change = make_change(1, "Round " + std::to_string(round), "n",
                              {{"id", at}, {"title", at}, {"notes", at}, {"order", at}}, at);
    const std::string body = compact_text(Json{{"changes", Json::array({change})}});
    auto start = std::chrono::steady_clock::now();
    const auto pushed =
        client.Post("/v1/sync/push?protocol=2&build=b", headers, body, "application/json");
    push_ms.push_back(seconds_since(start) * 1000);
    start = std::chrono::steady_clock::now();
    const auto pulled = client.Get(
        "/v1/sync/pull?protocol=2&build=b&epoch=0&since=" + std::to_string(cursor), headers);
    pull_ms.push_back(seconds_since(start) * 1000);
    if (!pushed || pushed->status != 200 || !pulled || pulled->status != 200) {
      std::printf("http: round %d failed\n", round);
      return;
    }
    cursor = Json::parse(pulled->body)["cursor"];
  }
  std::printf("http one-row push: p50 %.2f ms, p90 %.2f ms (target p50 <= 2 ms)\n",
              percentile(push_ms, 0.5), percentile(push_ms, 0.9));
  std::printf("http one-row pull: p50 %.2f ms, p90 %.2f ms (target p50 <= 2 ms)\n",
              percentile(pull_ms, 0.5), percentile(pull_ms, 0.9));
  service.stop();
}

}  // namespace

int main(int argc, char** argv) {
  const bool on_postgresql = argc > 1 && std::string(argv[1]) == "--postgresql";
  const auto dir = std::filesystem::temp_directory_path() / "quoma-bench-service";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto location = [&](const std::string& name) {
    return on_postgresql ? testing::TemporaryPostgres::shared().create_database()
                         : (dir / (name + ".sqlite")).string();
  };

  std::vector<Json> stored;
  std::vector<Json> incoming;
  for (int i = 0; i < kRows; ++i) {
    stored.push_back(stored_version(i));
    incoming.push_back(second_version(i));
  }
  const RawResult raw = raw_store(location("raw"), stored, incoming, on_postgresql);
  const FeedResult feed = service_feed(location("feed"), stored, incoming, on_postgresql);

  std::printf("engine: %s\n", on_postgresql ? "PostgreSQL" : "SQLite");
  std::printf("rows: %d over %d stored rows (pulled %zu, older notes kept %zu)\n", kRows, kRows,
              feed.pulled, feed.kept_notes);
  std::printf("raw read-modify-write: %.3f s; raw paged select: %.3f s\n", raw.write_seconds,
              raw.select_seconds);
  std::printf("sync push with merge: %.3f s, ratio to raw read-modify-write %.2f (target <= 3)\n",
              feed.push_seconds, feed.push_seconds / raw.write_seconds);
  std::printf("sync pull (pages of %zu): %.3f s, ratio to raw paged select %.2f (target <= %d)\n",
              kPageSize, feed.pull_seconds, feed.pull_seconds / raw.select_seconds,
              on_postgresql ? 2 : 3);
  if (on_postgresql) {
    std::printf(
        "after VACUUM ANALYZE (as autovacuum does): sync pull %.3f s, raw paged select %.3f s, "
        "ratio %.2f (target <= 2)\n",
        feed.vacuumed_pull_seconds, raw.vacuumed_select_seconds,
        feed.vacuumed_pull_seconds / raw.vacuumed_select_seconds);
  }
  if (!on_postgresql) http_round_trips();
  std::filesystem::remove_all(dir);
  return 0;
}
