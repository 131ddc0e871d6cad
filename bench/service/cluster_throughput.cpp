// The service on several instances, side by side with one, on one machine:
// - pushes per second from the same clients (each a user of its own, one-row pushes on a kept
//   connection) to one instance on a SQLite file (WAL, synchronous=FULL), and through HAProxy to
//   one and to three instances on PostgreSQL (scripts/service-cluster.sh: a throwaway server with
//   fsync off);
// - change-stream delivery: the time from sending a push to its "changed" event on a stream held
//   on the same instance, and on another instance of the cluster (p50, p95).
// Prints the figures and the ratio of three instances to one.
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "bench_support.h"
#include "cluster_process.h"

using namespace quoma::service;
using namespace quoma::service::bench;

namespace {

constexpr int kClients = 12;
constexpr int kPushesPerClient = 150;
constexpr int kDeliveryRounds = 200;

// Pushes per second from `kClients` clients on kept connections to `url`; the i-th client sends
// `pin(i)`'s headers besides its session's.
template <class Pin>
double pushes_per_second(const std::string& url, Pin pin) {
  std::vector<BenchSession> sessions;
  for (int c = 0; c < kClients; ++c) {
    sessions.push_back(bench_session(url, "pusher-" + std::to_string(c) + "@bench.local"));
  }
  std::atomic<int> failed{0};
  std::vector<std::thread> clients;
  const auto start = std::chrono::steady_clock::now();
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      httplib::Client client(url);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      httplib::Headers headers = sessions[static_cast<std::size_t>(c)].headers;
      for (const auto& [name, value] : pin(c)) headers.emplace(name, value);
      for (int p = 0; p < kPushesPerClient; ++p) {
        const auto pushed =
            client.Post("/v1/sync/push?protocol=2&build=b", headers,
                        push_body("row" + std::to_string(p), p), "application/json");
        if (!pushed || pushed->status != 200) ++failed;
      }
    });
  }
  for (auto& client : clients) client.join();
  const double seconds = ms_since(start) / 1000;
  if (failed > 0) std::printf("  %d pushes failed\n", failed.load());
  return kClients * kPushesPerClient / seconds;
}

httplib::Headers pinned_to(const std::string& instance) {
  return {{"Cookie", "quoma_instance=" + instance}};
}

// Reads one change stream and notes when each "changed" event arrives.
class TimedStream {
 public:
  TimedStream(const std::string& url, const BenchSession& session, const httplib::Headers& pin) {
    httplib::Headers headers = pin;
    headers.emplace("Accept", "text/event-stream");
    headers.emplace("Authorization", "QuomaSession " + session.token);
    thread_ = std::thread([this, url, headers] {
      httplib::Client client(url);
      client.set_read_timeout(120);
      client.Get("/v1/sync/stream", headers, [this](const char* data, std::size_t size) {
        std::lock_guard guard(mutex_);
        text_.append(data, size);
        for (auto at = text_.find("event: changed"); at != std::string::npos;
             at = text_.find("event: changed")) {
          text_.erase(0, at + 1);
          arrivals_.push_back(std::chrono::steady_clock::now());
        }
        arrived_.notify_all();
        return !stopping_;
      });
    });
  }
  ~TimedStream() {
    stopping_ = true;
    thread_.join();
  }

  // The arrival of the `count`-th event, waiting for it up to `patience`.
  std::optional<std::chrono::steady_clock::time_point> arrival(
      std::size_t count, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, patience, [&] { return arrivals_.size() >= count; })) {
      return std::nullopt;
    }
    return arrivals_[count - 1];
  }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string text_;
  std::vector<std::chrono::steady_clock::time_point> arrivals_;
  std::atomic<bool> stopping_{false};
};

// Delivery times in milliseconds of pushes sent to `push_url` to a stream held at `stream_url`.
std::vector<double> delivery_ms(const std::string& push_url, const httplib::Headers& push_pin,
                                const std::string& stream_url, const httplib::Headers& stream_pin,
                                const std::string& email) {
  const BenchSession session = bench_session(push_url, email);
  TimedStream stream(stream_url, session, stream_pin);
  httplib::Client client(push_url);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  httplib::Headers headers = session.headers;
  for (const auto& [name, value] : push_pin) headers.emplace(name, value);
  const auto send = [&](int round) {
    return client.Post("/v1/sync/push?protocol=2&build=b", headers, push_body("d", round),
                       "application/json");
  };
  std::vector<double> samples;
  std::size_t seen = 0;
  // The stream is open once a change reaches it; changes sent before that are not heard.
  for (int warm = 0; warm < 50 && !seen; ++warm) {
    send(warm);
    if (stream.arrival(1, std::chrono::milliseconds(500))) seen = 1;
  }
  while (stream.arrival(seen + 1, std::chrono::milliseconds(500))) ++seen;  // late ones
  for (int round = 0; round < kDeliveryRounds && seen > 0; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const auto pushed = send(100 + round);
    const auto arrived = stream.arrival(++seen);
    if (!pushed || pushed->status != 200 || !arrived) {
      std::printf("  delivery round %d failed\n", round);
      break;
    }
    samples.push_back(std::chrono::duration<double, std::milli>(*arrived - start).count());
  }
  return samples;
}

void print_delivery(const char* name, const std::vector<double>& samples) {
  std::printf("stream delivery %s: p50 %.2f ms, p95 %.2f ms (%zu rounds)\n", name,
              percentile(samples, 0.5), percentile(samples, 0.95), samples.size());
}

}  // namespace

int main() {
  std::printf("machine: %u cores, load %s\n", std::thread::hardware_concurrency(), [] {
    static char load[64] = "";
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
      if (!std::fgets(load, sizeof load, file)) load[0] = 0;
      std::fclose(file);
    }
    return load;
  }());
  const std::vector<std::string> service_options = {"--test-control", "--no-sign-in-limits"};

  double sqlite = 0;
  {
    const auto dir = std::filesystem::temp_directory_path() / "quoma-bench-cluster";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Service service(bench_options((dir / "service.sqlite").string()));
    if (!service.start()) {
      std::printf("cannot start the SQLite service: %s\n", service.error().c_str());
      return 1;
    }
    sqlite = pushes_per_second(service.url(), [](int) { return httplib::Headers{}; });
    service.stop();
    std::filesystem::remove_all(dir);
  }
  double one = 0;
  {
    testing::ClusterProcess cluster(QUOMA_CLUSTER_SCRIPT, QUOMA_SERVICE_BINARY, 1, service_options);
    one = pushes_per_second(cluster.url(), [](int) { return pinned_to("i1"); });
  }
  double three = 0;
  std::vector<double> within;
  std::vector<double> across;
  {
    testing::ClusterProcess cluster(QUOMA_CLUSTER_SCRIPT, QUOMA_SERVICE_BINARY, 3, service_options);
    three = pushes_per_second(cluster.url(),
                              [](int c) { return pinned_to("i" + std::to_string(c % 3 + 1)); });
    within = delivery_ms(cluster.url(), pinned_to("i1"), cluster.url(), pinned_to("i1"),
                         "within@bench.local");
    across = delivery_ms(cluster.url(), pinned_to("i1"), cluster.url(), pinned_to("i2"),
                         "across@bench.local");
  }
  std::printf("pushes per second, %d clients of one-row pushes:\n", kClients);
  std::printf("  SQLite, one instance:       %8.0f\n", sqlite);
  std::printf("  PostgreSQL, one instance:   %8.0f\n", one);
  std::printf("  PostgreSQL, three instances:%8.0f  (%.2fx one; target >= 2x where cores allow)\n",
              three, three / one);
  print_delivery("within one instance", within);
  print_delivery("across instances", across);
  return 0;
}
