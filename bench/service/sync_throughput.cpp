// Push and pull throughput of the sync feed (10,000 rows, merged and stored through the same code
// the service runs, in pushes of 500) against raw SQLite inserts of the same rows, each in a
// database file in WAL mode with synchronous=FULL. Prints the times and the ratios.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "database.h"
#include "sync_feed.h"
#include "workspaces.h"

using namespace quoma::service;

namespace {

constexpr int kRows = 10000;

Json make_change(int i) {
  const std::string id = "row" + std::to_string(i);
  const std::string at = "2025-01-01T00:00:00.000Z";
  Json data{{"id", id},
            {"title", "Task number " + std::to_string(i)},
            {"notes", std::string(200, 'n')},
            {"order", i},
            {"updatedAt", at}};
  data["_fieldTimes"] = {
      {"id", at}, {"title", at}, {"notes", at}, {"order", at}, {"updatedAt", at}};
  return Json{{"table", "items"}, {"id", id}, {"data", data}, {"updatedAt", at}};
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  const auto dir = std::filesystem::temp_directory_path() / "quoma-bench-service";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  std::vector<Json> changes;
  for (int i = 0; i < kRows; ++i) changes.push_back(make_change(i));

  Database raw((dir / "raw.sqlite").string());
  auto start = std::chrono::steady_clock::now();
  {
    raw.exec("CREATE TABLE plain(id TEXT PRIMARY KEY, data TEXT NOT NULL)");
    for (std::size_t batch = 0; batch < changes.size(); batch += kPageSize) {
      Transaction transaction(raw);
      for (std::size_t i = batch; i < std::min(changes.size(), batch + kPageSize); ++i) {
        raw.prepare("INSERT INTO plain(id, data) VALUES(?, ?)")
            .bind(1, changes[i]["id"].get<std::string>())
            .bind(2, compact_text(changes[i]["data"]))
            .run();
      }
      transaction.commit();
    }
  }
  const double raw_seconds = seconds_since(start);

  Database feed((dir / "feed.sqlite").string());
  {
    Transaction transaction(feed);
    feed.prepare("INSERT INTO users(id, email, created_at) VALUES('bench', 'bench@local', 0)")
        .run();
    create_personal_workspace(feed, "bench", 0);
    transaction.commit();
  }
  const std::string workspace = personal_workspace_id("bench");
  start = std::chrono::steady_clock::now();
  for (std::size_t batch = 0; batch < changes.size(); batch += kPageSize) {
    Json body = Json::array();
    for (std::size_t i = batch; i < std::min(changes.size(), batch + kPageSize); ++i) {
      body.push_back(changes[i]);
    }
    push_changes(feed, workspace, Json::parse(compact_text(body)));
  }
  const double push_seconds = seconds_since(start);

  start = std::chrono::steady_clock::now();
  std::size_t pulled = 0;
  std::int64_t since = 0;
  for (bool more = true; more;) {
    PullPage page = pull_changes(feed, workspace, since);
    pulled += page.changes.size();
    since = page.cursor;
    more = page.has_more;
    compact_text(page.changes);
  }
  const double pull_seconds = seconds_since(start);

  std::printf("rows: %d (pulled %zu)\n", kRows, pulled);
  std::printf("raw sqlite inserts: %.3f s\n", raw_seconds);
  std::printf("sync push (merge + store): %.3f s, ratio to raw %.2f\n", push_seconds,
              push_seconds / raw_seconds);
  std::printf("sync pull (pages of %zu): %.3f s, ratio to raw %.2f\n", kPageSize, pull_seconds,
              pull_seconds / raw_seconds);
  std::filesystem::remove_all(dir);
  return 0;
}
