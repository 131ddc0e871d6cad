// A 500 MiB backup through the full command path, as the desktop client sends it, in a real web
// view: the page sends pieces of 1,125,000 bytes (1.5 MB of base64) with backup_write, keeping up
// to a window of them on their way (the client's 4 unless told; 1 awaits each answer before the
// next), then calls backup_finish once all are answered; the host runs the bridge, the
// router, the dispatcher, the backup queue and the writer. Both channels of the page are timed the
// same way: the script message ("message", the arguments as one JSON text) and the request body
// ("body", the data as the body of a request to the local origin). Each is compared with
// `dd conv=fsync` of the same size to the same folder, run just before and just after it. The
// bridge sends a piece's canonical base64 as its bytes ("Quoma-Body-Form: base64"), which reach
// the writer as they are. The finished file is compared with the pieces the page sent, in
// order. While a backup runs, a 1 ms GLib timeout on the main thread records its own lateness, how
// long the main thread was kept from it, and the main thread's CPU time in each gap, the work that
// kept it. The same timeout over a few idle seconds first gives the machine's own lateness, the
// floor under which no lateness of the backup can be read (on a loaded machine, the scheduler's
// pauses).
//
// With "both" it also times the steps of reading one piece's arguments from a message: taking the
// text out of the message value (on the main thread, whatever reads it next), then a general JSON
// document (nlohmann), the fast string reader (simdjson), or JavaScriptCore's own JSON parser with
// the member read from the resulting value (which must run on the main thread).
//
// The page can also hand the bridge each piece's bytes ("bytes", as the client's save writer does),
// or encode each piece just before sending its text as a body ("body-encoding", as it did before).
//
// "bare" sends the same bytes with the same window to a scheme of the bench's own whose handler
// answers each request on the main thread at once, once after reading the body and dropping it
// and once without asking for it: the engine's own cost, with nothing of the host in the way.
// "bytes-no-flush-ahead" is "bytes" with the writer's flushes ahead of the commit turned off, and
// "body-no-writeback" is "body" with its early writeback and those flushes off. "bytes-and-bare"
// runs "bytes", "bytes-no-flush-ahead" and "bare" in the same process. Each run also names its
// longest gaps and where they fell: when, and after how many pieces.
//
// Needs a display (xvfb-run -a):
//   bench_host_backup_write [folder] [MiB]
//       [message|body|body-encoding|bytes|both|body-no-writeback|bytes-no-flush-ahead|bare|
//        bytes-and-bare] [window]
#include <gtk/gtk.h>
#include <jsc/jsc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/permissions/acl.hpp"
#include "src/backups/backup_service.hpp"
#include "src/framework/app.hpp"
#include "src/framework/bridge.hpp"
#include "src/framework/json_strings.hpp"
#include "src/lib/commands.hpp"
#include "src/util/base64.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kPieceBytes = 1125000;
constexpr int kDistinctPieces = 8;
// Pieces the client's save writer keeps on their way at once (client/core/platform/constants.ts).
constexpr int kClientWindow = 4;
constexpr char kWriterId[] = "0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class NoDialogs final : public quoma::platform::DialogProvider {
 public:
  std::optional<quoma::platform::ChosenLocation> save(
      const quoma::platform::SaveDialogOptions&) override {
    return std::nullopt;
  }
  std::optional<std::vector<quoma::platform::ChosenLocation>> open(
      const quoma::platform::OpenDialogOptions&) override {
    return std::nullopt;
  }
};

// The system's file calls, with the writer's early writeback and its flushes ahead of the commit
// that can each be turned off, to see what they give; each kind of call also adds up the wall time
// it took (on the backup queue, the flushes on the writer's own thread), and the time from the
// first write's start to the last write's end.
class SwitchableWriteback final : public quoma::backups::FileOps {
 public:
  bool enabled = true;
  bool flush_ahead = true;
  double write_ms = 0, writeback_ms = 0, sync_ms = 0;
  std::atomic<double> flush_ms = 0;
  std::atomic<int> flushes = 0;
  std::optional<Clock::time_point> first_write;
  Clock::time_point last_write_end;

  void reset_times() {
    write_ms = writeback_ms = sync_ms = 0;
    flush_ms = 0;
    flushes = 0;
    first_write.reset();
  }
  ssize_t write_at(int fd, const std::byte* data, size_t size, off_t offset) override {
    const auto start = Clock::now();
    if (!first_write) first_write = start;
    const ssize_t written = FileOps::write_at(fd, data, size, offset);
    write_ms += ms_since(start);
    last_write_end = Clock::now();
    return written;
  }
  int start_writeback(int fd, off_t offset, off_t size) override {
    const auto start = Clock::now();
    const int result = enabled ? FileOps::start_writeback(fd, offset, size) : 0;
    writeback_ms += ms_since(start);
    return result;
  }
  int sync(int fd) override {
    const auto start = Clock::now();
    const int result = FileOps::sync(fd);
    sync_ms += ms_since(start);
    return result;
  }
  int sync_data(int fd) override {
    if (!flush_ahead) return 0;
    const auto start = Clock::now();
    const int result = FileOps::sync_data(fd);
    flush_ms += ms_since(start);
    ++flushes;
    return result;
  }
};

struct Percentiles {
  double p50, p99, max;
};

Percentiles percentiles(std::vector<double> values) {
  if (values.empty()) return {0, 0, 0};
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values[values.size() * 99 / 100], values.back()};
}

// The text the bridge takes from a JavaScriptCore string value (the message's "args").
std::string text_of(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

// The message the bridge script posts: the JSON text of the arguments as a string.
JSCValue* message_of(JSCContext* context, const std::string& args) {
  JSCValue* message = jsc_value_new_object(context, nullptr, nullptr);
  GBytes* bytes = g_bytes_new(args.data(), args.size());
  JSCValue* text = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  jsc_value_object_set_property(message, "args", text);
  g_object_unref(text);
  return message;
}

std::string piece_args(const std::string& id, std::size_t bytes, char fill) {
  std::string data(bytes, fill);
  for (std::size_t i = 0; i < data.size(); i += 97) data[i] = static_cast<char>(i * 31);
  return R"({"id":")" + id + R"(","data":")" + quoma::util::base64_encode(data) + "\"}";
}

void time_argument_readers(JSCContext* context, const std::string& args) {
  constexpr int kRounds = 30;
  std::vector<double> general, fast, jsc, take;
  JSCValue* message = message_of(context, args);
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    auto document = nlohmann::json::parse(args);
    std::string data = document.at("data").get<std::string>();
    general.push_back(ms_since(start));

    start = Clock::now();
    const std::string_view keys[] = {"id", "data"};
    auto values = quoma::framework::string_members(args, keys);
    fast.push_back(ms_since(start));

    // The text as a JavaScriptCore string, as the message carries it, parsed there.
    GBytes* bytes = g_bytes_new_static(args.data(), args.size());
    JSCValue* text = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    start = Clock::now();
    const auto payload = quoma::framework::payload_of_message(message);
    take.push_back(ms_since(start));
    if (std::get<quoma::framework::JsonText>(*payload).text != args) {
      std::fprintf(stderr, "the texts differ\n");
      std::exit(1);
    }
    start = Clock::now();
    gchar* utf8 = jsc_value_to_string(text);
    JSCValue* parsed = jsc_value_new_from_json(context, utf8);
    g_free(utf8);
    JSCValue* member = jsc_value_object_get_property(parsed, "data");
    const std::string taken = text_of(member);
    jsc.push_back(ms_since(start));
    g_object_unref(member);
    g_object_unref(parsed);
    g_object_unref(text);
    if (!values || (*values)[1] != data || taken != data) {
      std::fprintf(stderr, "the readers disagree\n");
      std::exit(1);
    }
  }
  g_object_unref(message);
  std::printf("reading one piece's arguments (%zu bytes of text), median of %d:\n", args.size(),
              kRounds);
  std::printf("  the text out of the message value      %7.2f ms (main thread, every route)\n",
              percentiles(take).p50);
  std::printf("  general JSON document (nlohmann)        %7.2f ms\n", percentiles(general).p50);
  std::printf("  fast string reader (simdjson)           %7.2f ms\n", percentiles(fast).p50);
  std::printf("  JavaScriptCore JSON parse + member      %7.2f ms (main thread only)\n",
              percentiles(jsc).p50);
}

// Polls the main loop until `done` (the page's load, say); not for timed work.
bool wait_until(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(1000);
  }
  return true;
}

// Runs `body` as an async function in the page; its result as JSON, or {"error": text}.
nlohmann::json run_in_page(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::string json;
  } outcome;
  const std::string wrapped = "try { return JSON.stringify({value: await (async () => {" + body +
                              "})()}); } catch (e) { return JSON.stringify({error: String(e)}); }";
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value != nullptr && jsc_value_is_string(value)) {
          gchar* text = jsc_value_to_string(value);
          out->json = text;
          g_free(text);
        } else {
          out->json = R"({"error":"the script failed"})";
        }
        if (value != nullptr) g_object_unref(value);
        g_main_loop_quit(out->loop);
      },
      &outcome);
  g_main_loop_run(outcome.loop);
  g_main_loop_unref(outcome.loop);
  auto parsed = nlohmann::json::parse(outcome.json, nullptr, false);
  if (parsed.is_discarded() || parsed.contains("error")) return {{"error", outcome.json}};
  return parsed.value("value", nlohmann::json());
}

// Builds the page's pieces: kDistinctPieces full ones and, when the size asks for it, a shorter
// last one, each as its bytes and as their base64 text.
std::string make_pieces_script(std::size_t last_piece_bytes) {
  return R"(
      const piece = (size, fill) => {
        const bytes = new Uint8Array(size).fill(fill);
        for (let i = 0; i < size; i += 97) bytes[i] = (i * 31) & 0xff;
        return bytes;
      };
      window.pieceBytes = [];
      for (let i = 0; i < )" +
         std::to_string(kDistinctPieces) + R"(; i++) window.pieceBytes.push(piece()" +
         std::to_string(kPieceBytes) + R"(, 97 + i));
      window.lastPieceBytes = )" +
         std::to_string(last_piece_bytes) + R"( > 0 ? piece()" + std::to_string(last_piece_bytes) +
         R"(, 122) : null;
      window.pieces = window.pieceBytes.map((bytes) => bytes.toBase64());
      window.lastPiece = window.lastPieceBytes !== null ? window.lastPieceBytes.toBase64() : null;
      return window.pieces.length;)";
}

// The page's loop that sends pieces `0` to `total - 1` with `send(i)`, keeping up to `in_flight` of
// them on their way and stopping at the first failure, which it throws once the rest have settled;
// `started` is when the first went.
std::string windowed_sends_script(int in_flight) {
  return R"(
      const inFlight = new Set();
      let failure = null;
      const started = performance.now();
      for (let i = 0; i < total && failure === null; i++) {
        const settled = send(i).catch((e) => { failure ??= e; }).finally(() => inFlight.delete(settled));
        inFlight.add(settled);
        if (inFlight.size >= )" +
         std::to_string(in_flight) + R"() await Promise.race(inFlight);
      }
      await Promise.all(inFlight);
      if (failure !== null) throw failure;)";
}

// The page's backup: each piece sent as soon as there is room for it on the way, as the
// client's save writer sends them: up to `in_flight` at once; the first failure stops the sending
// and fails the run. Through `channel`: "message" and "body" send each piece's base64 text, made
// beforehand, as a script message or a request body; "body-encoding" encodes each piece's bytes
// just before sending the text as a body (the save writer's road before it sent bytes); "bytes"
// hands the bridge the bytes themselves.
std::string backup_script(const std::string& channel, std::size_t total_pieces, int in_flight) {
  return R"(
      const host = window.__QUOMA_HOST__;
      const id = ')" +
         std::string(kWriterId) + R"(';
      const total = )" +
         std::to_string(total_pieces) + R"(;
      const channel = ')" +
         channel + R"(';
      const last = (i) => i === total - 1 && window.lastPiece !== null;
      const textOf = (i) => last(i) ? window.lastPiece : window.pieces[i % window.pieces.length];
      const bytesOf = (i) => last(i) ? window.lastPieceBytes
                                     : window.pieceBytes[i % window.pieceBytes.length];
      const send = (i) => {
        if (channel === 'message') return host.invoke('backup_write', {id, data: textOf(i)});
        if (channel === 'body') return host.invokeWithBody('backup_write', {id, data: textOf(i)}, 'data');
        if (channel === 'body-encoding') {
          return host.invokeWithBody('backup_write', {id, data: bytesOf(i).toBase64()}, 'data');
        }
        return host.invokeWithBody('backup_write', {id, data: bytesOf(i)}, 'data');
      };
)" + windowed_sends_script(in_flight) +
         R"(
      await host.invoke('backup_finish', {id});
      return performance.now() - started;)";
}

// The bytes the page's piece of `size` bytes made with `fill` stands for (see make_pieces_script).
std::string piece_bytes(std::size_t size, int fill) {
  std::string bytes(size, static_cast<char>(fill));
  for (std::size_t i = 0; i < size; i += 97) bytes[i] = static_cast<char>((i * 31) & 0xff);
  return bytes;
}

// Whether `path` holds the page's pieces in the order it sent them.
bool holds_pieces_in_order(const std::filesystem::path& path, std::size_t total_pieces,
                           std::size_t last_bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::string read(kPieceBytes, '\0');
  bool same = true;
  for (std::size_t i = 0; i < total_pieces && same; ++i) {
    const bool last = i == total_pieces - 1 && last_bytes != kPieceBytes;
    const std::string expected =
        last ? piece_bytes(last_bytes, 122)
             : piece_bytes(kPieceBytes, 97 + static_cast<int>(i % kDistinctPieces));
    same = std::fread(read.data(), 1, expected.size(), file) == expected.size() &&
           std::memcmp(read.data(), expected.data(), expected.size()) == 0;
  }
  std::fclose(file);
  return same;
}

double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Calls the host's dispatch has taken so far (main thread): which piece a gap fell on.
int dispatched_calls = 0;

// What a 1 ms timeout on the main thread sees between two of its runs: its lateness (wall time
// beyond the 1 ms), and the main thread's own CPU time in that gap, the work that held it. On a
// loaded machine the lateness also holds the scheduler's pauses; the CPU time does not. Each gap
// also keeps when it ended (from the start of the run) and how many calls the host had taken by
// then, to place the long ones in the run.
struct Lateness {
  std::vector<double> samples;
  std::vector<double> busy;
  std::vector<double> ended_at;
  std::vector<int> calls_by_then;
  Clock::time_point first_tick;
  Clock::time_point last_tick;
  double last_cpu = 0;
  int calls_at_start = 0;

  void start() {
    first_tick = last_tick = Clock::now();
    last_cpu = thread_cpu_ms();
    calls_at_start = dispatched_calls;
  }
};

gboolean on_tick(gpointer data) {
  auto& lateness = *static_cast<Lateness*>(data);
  const auto now = Clock::now();
  const double cpu = thread_cpu_ms();
  lateness.samples.push_back(std::max(
      0.0, std::chrono::duration<double, std::milli>(now - lateness.last_tick).count() - 1.0));
  lateness.busy.push_back(cpu - lateness.last_cpu);
  lateness.ended_at.push_back(
      std::chrono::duration<double, std::milli>(now - lateness.first_tick).count());
  lateness.calls_by_then.push_back(dispatched_calls - lateness.calls_at_start);
  lateness.last_tick = now;
  lateness.last_cpu = cpu;
  return G_SOURCE_CONTINUE;
}

void print_lateness(const char* label, const Lateness& lateness, const char* note) {
  const Percentiles late = percentiles(lateness.samples);
  const Percentiles busy = percentiles(lateness.busy);
  const auto over = std::ranges::count_if(lateness.busy, [](double ms) { return ms > 4; });
  const auto late_over = std::ranges::count_if(lateness.samples, [](double ms) { return ms > 4; });
  std::printf("%-17s 1 ms timeout lateness  p50 %.3f  p99 %.3f  max %.3f ms, %td over 4 ms%s\n",
              label, late.p50, late.p99, late.max, late_over, note);
  std::printf(
      "%-17s main thread busy between ticks  p50 %.3f  p99 %.3f  max %.3f ms CPU, %td of "
      "%zu over 4 ms%s\n",
      label, busy.p50, busy.p99, busy.max, over, lateness.busy.size(), note);
}

// The gaps that kept the main thread longest, by CPU time and by lateness, each placed in the
// run: when it ended and how many of the pieces the host had taken by then (a gap after the
// last piece holds the finish).
void print_longest_gaps(const char* label, const Lateness& lateness, std::size_t pieces) {
  constexpr std::size_t kShown = 5;
  // The clock is the system's monotonic one, which a profiler can be told to stamp with
  // (perf record -k CLOCK_MONOTONIC), to take the run's samples alone.
  const auto seconds = [](Clock::time_point at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
  };
  std::printf("%-17s ran from %.6f to %.6f s of the monotonic clock\n", label,
              seconds(lateness.first_tick), seconds(lateness.last_tick));
  const auto show = [&](const char* by, const std::vector<double>& values) {
    std::vector<std::size_t> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const std::size_t shown = std::min(kShown, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown),
                      order.end(),
                      [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });
    std::printf("%-17s longest gaps by %s:", label, by);
    for (std::size_t k = 0; k < shown; ++k) {
      const std::size_t i = order[k];
      std::printf("  [%.1f ms CPU, %.1f late at %.0f ms, piece %d/%zu]", lateness.busy[i],
                  lateness.samples[i], lateness.ended_at[i], lateness.calls_by_then[i], pieces);
    }
    std::printf("\n");
  };
  show("CPU", lateness.busy);
  show("lateness", lateness.samples);
  // Every gap, for a profile of the same run: QUOMA_BENCH_GAPS=<file> appends one line a gap
  // (run, end on the monotonic clock in s, lateness ms, CPU ms, pieces taken by then).
  if (const char* log = std::getenv("QUOMA_BENCH_GAPS")) {
    if (std::FILE* out = std::fopen(log, "a")) {
      const double first = seconds(lateness.first_tick);
      for (std::size_t i = 0; i < lateness.busy.size(); ++i) {
        std::fprintf(out, "%s\t%.6f\t%.3f\t%.3f\t%d\n", label, first + lateness.ended_at[i] / 1e3,
                     lateness.samples[i], lateness.busy[i], lateness.calls_by_then[i]);
      }
      std::fclose(out);
    }
  }
  // Where the gaps of more than 2 ms CPU fall: the first few pieces, the middle, the end.
  int early = 0, middle = 0, end = 0;
  for (std::size_t i = 0; i < lateness.busy.size(); ++i) {
    if (lateness.busy[i] <= 2) continue;
    const auto piece = static_cast<std::size_t>(lateness.calls_by_then[i]);
    (piece <= 8 ? early : piece + 8 >= pieces ? end : middle)++;
  }
  std::printf(
      "%-17s gaps over 2 ms CPU: %d in the first 8 pieces, %d in the middle, %d in the "
      "last 8 and the finish\n",
      label, early, middle, end);
}

// The 1 ms timeout while the main loop has nothing else to do.
Lateness idle_lateness(WebKitWebView* view) {
  Lateness lateness;
  lateness.start();
  const guint tick = g_timeout_add(1, on_tick, &lateness);
  run_in_page(view, "await new Promise((done) => setTimeout(done, 3000)); return true;");
  g_source_remove(tick);
  return lateness;
}

// A page script run while the main loop's 1 ms timeout watches it: what the page answered, when
// it started, how long it took, the timeout's ticks and the main thread's CPU time over the run.
struct WatchedRun {
  nlohmann::json page;
  Clock::time_point start;
  double ms = 0;
  Lateness lateness;
  double cpu_ms = 0;
};

WatchedRun run_watched(WebKitWebView* view, const std::string& script) {
  WatchedRun run;
  run.lateness.start();
  const double cpu_start = run.lateness.last_cpu;
  run.start = Clock::now();
  const guint tick = g_timeout_add(1, on_tick, &run.lateness);
  run.page = run_in_page(view, script);
  run.ms = ms_since(run.start);
  g_source_remove(tick);
  run.cpu_ms = run.lateness.last_cpu - cpu_start;
  return run;
}

// dd of `mib` MiB to `folder`, flushed: the reference. Its time in milliseconds, or a negative
// number when it failed.
double dd_ms(const std::filesystem::path& folder, std::size_t mib) {
  const auto out = folder / "bench-dd.bin";
  const std::string dd = "dd if=/dev/zero of='" + out.string() +
                         "' bs=1M count=" + std::to_string(mib) + " conv=fsync status=none";
  const auto start = Clock::now();
  const bool ok = std::system(dd.c_str()) == 0;
  const double ms = ms_since(start);
  std::filesystem::remove(out);
  return ok ? ms : -1;
}

// One backup through `channel`, between two runs of dd of the same size, whose mean it is
// compared with; false when it did not complete.
bool run_backup(WebKitWebView* view, quoma::backups::FileBackupService& service,
                const std::filesystem::path& folder, const std::string& channel,
                SwitchableWriteback& ops, const std::string& label, std::size_t total_pieces,
                std::size_t total_bytes, int in_flight) {
  const double dd_before = dd_ms(folder, total_bytes >> 20);
  ops.reset_times();
  const auto target = folder / ("bench-backup-" + channel + ".quomabackup");
  auto opened = service.open_chosen(quoma::platform::ChosenLocation{target.string(), ""});
  if (!opened || !opened.value()) {
    std::fprintf(stderr, "cannot open the backup writer in %s\n", folder.c_str());
    return false;
  }
  const WatchedRun run = run_watched(view, backup_script(channel, total_pieces, in_flight));
  const nlohmann::json& page_ms = run.page;
  const double backup_ms = run.ms;
  const Lateness& lateness = run.lateness;
  const double dd_after = dd_ms(folder, total_bytes >> 20);

  const std::size_t last_bytes = total_bytes - (total_pieces - 1) * kPieceBytes;
  const bool complete = page_ms.is_number() && std::filesystem::exists(target) &&
                        std::filesystem::file_size(target) == total_bytes &&
                        holds_pieces_in_order(target, total_pieces, last_bytes);
  std::filesystem::remove(target);
  if (!complete) {
    std::fprintf(stderr, "the %s backup did not complete: %s\n", channel.c_str(),
                 page_ms.dump().c_str());
    return false;
  }
  if (dd_before < 0 || dd_after < 0) {
    std::fprintf(stderr, "dd failed\n");
    return false;
  }
  const double dd_mean = (dd_before + dd_after) / 2;
  std::printf("%-17s dd conv=fsync before %.1f ms, after %.1f ms\n", label.c_str(), dd_before,
              dd_after);
  std::printf("%-17s full command path  %9.1f ms  ratio %5.2f to their mean (goal <= 2.5)\n",
              label.c_str(), backup_ms, backup_ms / dd_mean);
  print_lateness(label.c_str(), lateness, " (goal max <= 4)");
  std::printf("%-17s main thread CPU per piece  %.3f ms\n", label.c_str(),
              run.cpu_ms / static_cast<double>(total_pieces));
  std::printf(
      "%-17s on the backup queue: pwrite %.1f ms, writeback start %.1f ms, final fsync %.1f ms; "
      "flushes ahead %d, %.1f ms on their thread; "
      "first write %.1f ms after the start, last one ended %.1f ms before the end\n",
      label.c_str(), ops.write_ms, ops.writeback_ms, ops.sync_ms, ops.flushes.load(),
      ops.flush_ms.load(),
      ops.first_write
          ? std::chrono::duration<double, std::milli>(*ops.first_write - run.start).count()
          : -1.0,
      std::chrono::duration<double, std::milli>(lateness.last_tick - ops.last_write_end).count());
  print_longest_gaps(label.c_str(), lateness, total_pieces);
  return true;
}

// The engine's own floor: a scheme of the bench's whose handler answers each POST on the main
// thread at once with a fixed text, after reading its body through a stream and dropping it
// ("bare"), or without asking for the body at all ("bare-unread"). Nothing of the host runs.
constexpr char kBareScheme[] = "bench-bare";

void on_bare_request(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path != nullptr && std::string_view(path) == "/read") {
    static std::vector<char> sink(kPieceBytes + 1);
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
      while (g_input_stream_read(body, sink.data(), sink.size(), nullptr, nullptr) > 0) {
      }
      g_object_unref(body);
    }
  }
  static constexpr char kAnswer[] = "[true,null]";
  GInputStream* answer = g_memory_input_stream_new_from_data(kAnswer, sizeof kAnswer - 1, nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(answer, sizeof kAnswer - 1);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", "application/json");
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "quoma-app://localhost");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(answer);
}

void register_bare_scheme(WebKitWebView* view) {
  WebKitWebContext* context = webkit_web_view_get_context(view);
  webkit_web_context_register_uri_scheme(context, kBareScheme, on_bare_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kBareScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kBareScheme);
}

// The page POSTs the same bytes with the same window to the bare scheme, and reads each answer.
std::string bare_script(bool read_body, std::size_t total_pieces, int in_flight) {
  return R"(
      const total = )" +
         std::to_string(total_pieces) + R"(;
      const url = ')" +
         std::string(kBareScheme) + (read_body ? "://localhost/read" : "://localhost/unread") +
         R"(';
      const bytesOf = (i) => i === total - 1 && window.lastPieceBytes !== null
          ? window.lastPieceBytes : window.pieceBytes[i % window.pieceBytes.length];
      const send = (i) => fetch(url, {method: 'POST', body: bytesOf(i), cache: 'no-store'})
          .then((response) => response.json())
          .then((answer) => { if (answer[0] !== true) throw new Error('no answer'); });
)" + windowed_sends_script(in_flight) +
         R"(
      return performance.now() - started;)";
}

// The same pieces to the bare scheme, timed and watched as a backup is, beside dd of the same
// size.
bool run_bare(WebKitWebView* view, const std::filesystem::path& folder, bool read_body,
              std::size_t total_pieces, std::size_t total_bytes, int in_flight) {
  const char* label = read_body ? "bare" : "bare-unread";
  const double dd_before = dd_ms(folder, total_bytes >> 20);
  const WatchedRun run = run_watched(view, bare_script(read_body, total_pieces, in_flight));
  const nlohmann::json& page_ms = run.page;
  const double bare_ms = run.ms;
  const Lateness& lateness = run.lateness;
  const double dd_after = dd_ms(folder, total_bytes >> 20);
  if (!page_ms.is_number() || dd_before < 0 || dd_after < 0) {
    std::fprintf(stderr, "the %s run did not complete: %s\n", label, page_ms.dump().c_str());
    return false;
  }
  std::printf("%-17s dd conv=fsync before %.1f ms, after %.1f ms\n", label, dd_before, dd_after);
  std::printf("%-17s engine alone       %9.1f ms  ratio %5.2f to their mean\n", label, bare_ms,
              bare_ms / ((dd_before + dd_after) / 2));
  print_lateness(label, lateness, "");
  std::printf("%-17s main thread CPU per piece  %.3f ms\n", label,
              run.cpu_ms / static_cast<double>(total_pieces));
  print_longest_gaps(label, lateness, total_pieces);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
  const std::size_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 500;
  const std::string which = argc > 3 ? argv[3] : "both";
  const int in_flight = argc > 4 ? std::max(1, std::atoi(argv[4])) : kClientWindow;
  const std::size_t total = mib * 1024 * 1024;
  std::filesystem::create_directories(folder);

  quoma::backups::BackupTable table;
  NoDialogs dialogs;
  SwitchableWriteback ops;
  auto service = std::make_shared<quoma::backups::FileBackupService>(
      table, dialogs, [] { return std::string(kWriterId); }, ops);
  quoma::CommandHost commands;
  commands.runtime = std::make_shared<quoma::framework::TaskRuntime>();
  commands.backups = service;
  commands.backup_queue = std::make_shared<quoma::framework::Strand>(*commands.runtime);

  quoma::framework::AppSettings settings;
  settings.identifier = "com.corvane.bench";
  settings.authority = quoma::config::make_app_permission_authority(quoma::native_command_names());
  settings.serve = [](const quoma::config::ServeRequest&) {
    return quoma::config::ServeResponse{
        200, "text/html", {}, "<!doctype html><html><head><title>bench</title></head></html>"};
  };
  quoma::framework::WindowSpec spec;
  spec.label = "main";
  spec.url = "index.html";
  spec.title = "bench";
  settings.windows.push_back(spec);
  quoma::framework::AppBuilder builder;
  builder.runtime(commands.runtime);
  builder.commands([dispatch = quoma::native_dispatch(commands)](
                       quoma::framework::Call& call, const quoma::framework::Reply& reply) {
    ++dispatched_calls;
    return dispatch(call, reply);
  });
  auto built = builder.build(std::move(settings));
  if (auto* error = std::get_if<std::string>(&built)) {
    std::fprintf(stderr, "the application did not build: %s\n", error->c_str());
    return 1;
  }
  auto app = std::move(std::get<std::unique_ptr<quoma::framework::App>>(built));
  const auto data_dir = std::filesystem::absolute(folder / "bench-web-data");
  auto& window = app->build_window(spec, data_dir);
  WebKitWebView* view = window.webview().widget();
  register_bare_scheme(view);
  if (!wait_until([view] { return !webkit_web_view_is_loading(view); })) {
    std::fprintf(stderr, "the page did not load\n");
    return 1;
  }

  const std::size_t total_pieces = (total + kPieceBytes - 1) / kPieceBytes;
  const std::size_t last_bytes = total - (total_pieces - 1) * kPieceBytes;
  if (!run_in_page(view, make_pieces_script(last_bytes == kPieceBytes ? 0 : last_bytes))
           .is_number()) {
    std::fprintf(stderr, "the page could not make its pieces\n");
    return 1;
  }
  std::printf("%zu MiB in %zu pieces to %s, up to %d on their way at once\n", mib, total_pieces,
              folder.c_str(), in_flight);
  print_lateness("idle", idle_lateness(view), " (the machine)");
  bool ok = true;
  for (const std::string run :
       {"message", "body", "body-encoding", "bytes", "bytes-no-flush-ahead", "body-no-writeback"}) {
    if (which != run && !(which == "both" && (run == "message" || run == "body")) &&
        !(which == "bytes-and-bare" && (run == "bytes" || run == "bytes-no-flush-ahead"))) {
      continue;
    }
    ops.enabled = run != "body-no-writeback";
    ops.flush_ahead = run != "body-no-writeback" && run != "bytes-no-flush-ahead";
    const std::string channel = run == "body-no-writeback"      ? "body"
                                : run == "bytes-no-flush-ahead" ? "bytes"
                                                                : run;
    ok =
        run_backup(view, *service, folder, channel, ops, run, total_pieces, total, in_flight) && ok;
  }
  if (which == "bare" || which == "bytes-and-bare") {
    ok = run_bare(view, folder, true, total_pieces, total, in_flight) && ok;
    ok = run_bare(view, folder, false, total_pieces, total, in_flight) && ok;
  }
  app.reset();
  std::filesystem::remove_all(data_dir);
  // After the web views: a JavaScriptCore context made in this process before WebKit's own
  // keeps the web view from loading.
  if (which == "both") {
    JSCContext* context = jsc_context_new();
    const std::string id_for_timing = "11111111-2222-4333-8444-555555555555";
    time_argument_readers(context, piece_args(id_for_timing, kPieceBytes, 'x'));
    g_object_unref(context);
  }
  return ok ? 0 : 1;
}
