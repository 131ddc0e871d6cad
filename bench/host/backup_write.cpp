// A 500 MiB backup through the full command path, as the page sends it: for each piece of
// 1,125,000 bytes, the call's arguments taken from the JavaScriptCore message value as the
// bridge takes them, the router, the dispatcher, the backup queue, the writer; the next
// piece leaves when the previous one is answered, as the client awaits each piece. Compared with
// `dd conv=fsync` of the same size to the same folder. While the backup runs, a 1 ms GLib timeout
// records its own lateness: how long the main thread was kept from it.
//
// It also times the steps of reading one piece's arguments: taking the text out of the message
// (on the main thread, whatever reads it next), then a general JSON document (nlohmann), the fast
// string reader (simdjson), or JavaScriptCore's own JSON parser with the member read from the
// resulting value (which must run on the main thread).
//
//   bench_host_backup_write [folder] [MiB]
#include <jsc/jsc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/permissions/acl.hpp"
#include "src/backups/backup_service.hpp"
#include "src/framework/bridge.hpp"
#include "src/framework/json_strings.hpp"
#include "src/framework/router.hpp"
#include "src/lib/commands.hpp"
#include "src/util/base64.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kPieceBytes = 1125000;
constexpr int kDistinctPieces = 8;
constexpr char kInvokeKey[] = "00112233445566778899aabbccddeeff";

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

struct Run {
  quoma::framework::Router* router;
  std::vector<JSCValue*> pieces;
  std::size_t total_pieces = 0;
  std::size_t last_piece_bytes = 0;
  JSCValue* last_piece = nullptr;
  std::string id;
  std::size_t sent = 0;
  bool finished = false;
  bool failed = false;
  GMainLoop* loop = nullptr;
  std::vector<double> main_busy;  // per piece: taking the text and dispatching, on the main thread
  std::vector<double> lateness;   // of the 1 ms timeout, while the backup runs
  Clock::time_point last_tick;
};

void send_next(Run& run);

quoma::framework::Call call_of(const char* cmd, std::string args) {
  quoma::framework::Call call;
  call.cmd = cmd;
  call.payload = quoma::framework::JsonText{std::move(args)};
  call.window = "main";
  call.webview = "main";
  call.origin = quoma::config::Origin::local();
  call.key = kInvokeKey;
  return call;
}

void on_answer(Run& run, const quoma::framework::Answer& answer) {
  if (!answer.ok) {
    std::fprintf(stderr, "a call failed: %s\n", answer.as_json().dump().c_str());
    run.failed = true;
    g_main_loop_quit(run.loop);
    return;
  }
  // The next piece comes as a new message, after the answer has gone back to the page.
  g_idle_add(
      [](gpointer data) {
        send_next(*static_cast<Run*>(data));
        return G_SOURCE_REMOVE;
      },
      &run);
}

void send_next(Run& run) {
  auto queue = std::make_shared<quoma::platform::GlibMainQueue>();
  if (run.sent == run.total_pieces) {
    quoma::framework::Reply reply(
        [&run](quoma::framework::Answer answer) {
          run.finished = answer.ok;
          run.failed = !answer.ok;
          g_main_loop_quit(run.loop);
        },
        queue);
    run.router->dispatch(call_of("backup_finish", R"({"id":")" + run.id + "\"}"), reply);
    return;
  }
  const auto start = Clock::now();
  JSCValue* value = run.sent + 1 == run.total_pieces && run.last_piece != nullptr
                        ? run.last_piece
                        : run.pieces[run.sent % run.pieces.size()];
  ++run.sent;
  quoma::framework::Reply reply([&run](quoma::framework::Answer answer) { on_answer(run, answer); },
                                queue);
  auto payload = quoma::framework::payload_of_message(value);
  auto call = call_of("backup_write", "");
  call.payload = std::move(*payload);
  run.router->dispatch(std::move(call), reply);
  run.main_busy.push_back(ms_since(start));
}

gboolean on_tick(gpointer data) {
  auto& run = *static_cast<Run*>(data);
  const auto now = Clock::now();
  run.lateness.push_back(
      std::max(0.0, std::chrono::duration<double, std::milli>(now - run.last_tick).count() - 1.0));
  run.last_tick = now;
  return G_SOURCE_CONTINUE;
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

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
  const std::size_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 500;
  const std::size_t total = mib * 1024 * 1024;
  std::filesystem::create_directories(folder);

  JSCContext* context = jsc_context_new();
  const std::string id_for_timing = "11111111-2222-4333-8444-555555555555";
  time_argument_readers(context, piece_args(id_for_timing, kPieceBytes, 'x'));

  // The reference: dd of the same size, flushed.
  const auto dd_out = folder / "bench-dd.bin";
  const std::string dd = "dd if=/dev/zero of='" + dd_out.string() +
                         "' bs=1M count=" + std::to_string(mib) + " conv=fsync status=none";
  auto start = Clock::now();
  if (std::system(dd.c_str()) != 0) {
    std::fprintf(stderr, "dd failed\n");
    return 1;
  }
  const double dd_ms = ms_since(start);
  std::filesystem::remove(dd_out);

  auto runtime = std::make_shared<quoma::framework::TaskRuntime>();
  quoma::backups::BackupTable table;
  NoDialogs dialogs;
  auto service = std::make_shared<quoma::backups::FileBackupService>(
      table, dialogs, [] { return std::string("0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d"); });
  const auto target = folder / "bench-backup.quomabackup";
  auto opened = service->open_chosen(quoma::platform::ChosenLocation{target.string(), ""});
  if (!opened || !opened.value()) {
    std::fprintf(stderr, "cannot open the backup writer in %s\n", folder.c_str());
    return 1;
  }

  quoma::CommandHost host;
  host.runtime = runtime;
  host.backups = service;
  host.backup_queue = std::make_shared<quoma::framework::Strand>(*runtime);
  quoma::framework::Router router(
      kInvokeKey, quoma::config::make_app_permission_authority(quoma::native_command_names()),
      std::make_shared<quoma::framework::PluginRegistry>(), quoma::native_dispatch(host));

  Run run;
  run.router = &router;
  run.id = *opened.value();
  for (int i = 0; i < kDistinctPieces; ++i) {
    run.pieces.push_back(
        message_of(context, piece_args(run.id, kPieceBytes, static_cast<char>('a' + i))));
  }
  run.total_pieces = (total + kPieceBytes - 1) / kPieceBytes;
  run.last_piece_bytes = total - (run.total_pieces - 1) * kPieceBytes;
  if (run.last_piece_bytes != kPieceBytes) {
    run.last_piece = message_of(context, piece_args(run.id, run.last_piece_bytes, 'z'));
  }
  run.loop = g_main_loop_new(nullptr, FALSE);

  start = Clock::now();
  run.last_tick = start;
  const guint tick = g_timeout_add(1, on_tick, &run);
  send_next(run);
  g_main_loop_run(run.loop);
  const double backup_ms = ms_since(start);
  g_source_remove(tick);

  const bool complete = run.finished && std::filesystem::file_size(target) == total;
  std::filesystem::remove(target);
  if (!complete) {
    std::fprintf(stderr, "the backup did not complete\n");
    return 1;
  }
  const Percentiles busy = percentiles(run.main_busy);
  const Percentiles late = percentiles(run.lateness);
  std::printf("%zu MiB in %zu pieces to %s\n", mib, run.total_pieces, folder.c_str());
  std::printf("dd conv=fsync                 %9.1f ms\n", dd_ms);
  std::printf("full command path             %9.1f ms\n", backup_ms);
  std::printf("ratio                         %9.2f  (goal <= 2.5)\n", backup_ms / dd_ms);
  std::printf("main thread per piece         p50 %.3f  p99 %.3f  max %.3f ms\n", busy.p50, busy.p99,
              busy.max);
  std::printf("1 ms timeout lateness         p50 %.3f  p99 %.3f  max %.3f ms (goal max <= 4)\n",
              late.p50, late.p99, late.max);
  for (JSCValue* value : run.pieces) g_object_unref(value);
  if (run.last_piece != nullptr) g_object_unref(run.last_piece);
  g_object_unref(context);
  g_main_loop_unref(run.loop);
  return 0;
}
