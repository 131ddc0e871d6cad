// 100 clients at once, each pushing 500 changes of its own (50 pushes of 10) to a service on a
// database file, each on its own kept connection. Then every change is looked for in the feed.
// Prints errors, changes missing or present more than once, the slowest single request and the
// p50 and p99 of all of them.
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "bench_support.h"

using namespace quoma::service;
using namespace quoma::service::bench;

namespace {

constexpr int kClients = 100;
constexpr int kChangesPerClient = 500;
// Must divide kChangesPerClient evenly, since a push is always full: 500 / 10 gives 50 pushes per
// client and 5,000 requests in all. With a remainder, the last push would send ids past the range
// that the final check looks up.
constexpr int kChangesPerPush = 10;

// Ids join client and index, so no two clients share one: batch_body(3, 20) makes c3-20 to c3-29.
// The check after the pull rebuilds the same strings, so both places must change together.
std::string batch_body(int client, int first) {
  Json changes = Json::array();
  for (int i = first; i < first + kChangesPerPush; ++i) {
    const std::string id = "c" + std::to_string(client) + "-" + std::to_string(i);
    const std::string at = "2025-03-01T00:00:00.000Z";
    changes.push_back({{"table", "items"},
                       {"id", id},
                       {"data",
                        {{"id", id},
                         {"title", "Change " + std::to_string(i)},
                         {"updatedAt", at},
                         {"_fieldTimes", {{"id", at}, {"title", at}}}}}});
  }
  return compact_text(Json{{"changes", changes}});
}

}  // namespace

int main() {
  const auto dir = std::filesystem::temp_directory_path() / "quoma-bench-many-clients";
  // A database left by an interrupted run would already hold these ids, so the directory starts
  // empty.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Service service(bench_options((dir / "service.sqlite").string()));
  if (!service.start()) {
    std::printf("cannot start the service: %s\n", service.error().c_str());
    return 1;
  }
  // One account for all clients: every change lands in one feed, where duplicates would show.
  const BenchSession session = bench_session(service.url(), "many@bench.local");

  std::mutex mutex;
  std::vector<double> all_ms;
  int errors = 0;
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    // The client number is copied because the loop variable moves on while the thread runs; what
    // is captured by reference outlives the joins below.
    clients.emplace_back([&, c] {
      httplib::Client client(service.url());
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(120);
      // Each thread collects its own times and failures and takes the lock once at the end, so
      // waiting for the mutex never enters a measured request.
      std::vector<double> ms;
      int failed = 0;
      for (int first = 0; first < kChangesPerClient; first += kChangesPerPush) {
        const auto start = std::chrono::steady_clock::now();
        const auto answer = client.Post("/v1/sync/push?protocol=2&build=b", session.headers,
                                        batch_body(c, first), "application/json");
        // Recorded before the answer is checked, so failed requests count in the percentiles too.
        ms.push_back(ms_since(start));
        if (!answer || answer->status != 200) ++failed;
      }
      std::lock_guard guard(mutex);
      all_ms.insert(all_ms.end(), ms.begin(), ms.end());
      errors += failed;
    });
  }
  // After the joins all_ms and errors are read without the lock.
  for (auto& client : clients) client.join();
  const double total_s = ms_since(started) / 1000;

  std::map<std::string, int> seen;
  httplib::Client reader(service.url());
  std::string epoch = "0";
  // Each page supplies the cursor and epoch for the next request, until hasMore is false.
  for (std::int64_t cursor = 0;;) {
    const auto page = reader.Get(
        "/v1/sync/pull?protocol=2&build=b&epoch=" + epoch + "&since=" + std::to_string(cursor),
        session.headers);
    if (!page || page->status != 200) {
      std::printf("pull failed\n");
      return 1;
    }
    const Json body = Json::parse(page->body);
    for (const auto& change : body["changes"]) ++seen[change["id"].get<std::string>()];
    cursor = body["cursor"];
    epoch = body["epoch"];
    if (!body["hasMore"]) break;
  }
  service.stop();
  int missing = 0;
  int twice = 0;
  for (int c = 0; c < kClients; ++c) {
    for (int i = 0; i < kChangesPerClient; ++i) {
      // Looks up every id that was sent, so changes of a failed push are counted as missing as
      // well.
      const auto it = seen.find("c" + std::to_string(c) + "-" + std::to_string(i));
      if (it == seen.end()) {
        ++missing;
      } else if (it->second > 1) {
        ++twice;
      }
    }
  }
  std::printf("%d clients x %d changes (%d requests) in %.1f s\n", kClients, kChangesPerClient,
              static_cast<int>(all_ms.size()), total_s);
  std::printf("errors %d, changes missing %d, present more than once %d\n", errors, missing, twice);
  // With 5,000 samples, percentile picks sorted index 2499 for p50, 4949 for p99 and 4999, the
  // maximum, for 1.0.
  std::printf("request p50 %.1f ms, p99 %.1f ms, slowest %.1f ms\n", percentile(all_ms, 0.5),
              percentile(all_ms, 0.99), percentile(all_ms, 1.0));
  std::filesystem::remove_all(dir);
  return 0;
}
