/*
 * Connects the page's updater commands to the release feed and to package downloads. A check
 * expands and validates the configured endpoints, asks them in turn and stores a found release in
 * the calling window's resource table; the page passes the resulting id back to download it.
 * Network work runs in blocking tasks, while window lookups for a found release and for channel
 * messages are posted to a queue. The Updater is shared as const between the commands, so what
 * changes after a download is the AvailableUpdate, which guards its package with a mutex.
 */
#include "src/framework/plugins/updater.hpp"

#include <algorithm>
#include <limits>

#include "src/framework/command_args.hpp"
#include "src/framework/plugins/minisign.hpp"
#include "src/net/https_url.hpp"

namespace quoma::framework {
namespace {

constexpr const char* kPlatform = "linux-x86_64";

// An absent, non-integer, zero or negative timeout gives nullopt, which leaves the configured
// transfer timeout in force. Larger values are capped at what `long` can hold.
std::optional<long> timeout_of(const ArgReader& args) {
  const nlohmann::json* root = args.object();
  if (root == nullptr || !root->contains("timeout")) return std::nullopt;
  const nlohmann::json& value = (*root)["timeout"];
  if (!value.is_number_integer() || value.get<std::int64_t>() <= 0) return std::nullopt;
  return static_cast<long>(
      std::min<std::int64_t>(value.get<std::int64_t>(), std::numeric_limits<long>::max()));
}

// Expects a payload such as {"onEvent":{"__channel__":7}}, which gives 7. Any other shape gives
// nullopt, and the download then runs without reporting progress.
std::optional<std::uint32_t> channel_of(const ArgReader& args) {
  const nlohmann::json* root = args.object();
  if (root == nullptr || !root->contains("onEvent")) return std::nullopt;
  const nlohmann::json& channel = (*root)["onEvent"];
  if (!channel.is_object() || !channel.contains("__channel__")) return std::nullopt;
  const nlohmann::json& id = channel["__channel__"];
  if (!id.is_number_unsigned() ||
      id.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return id.get<std::uint32_t>();
}

std::string transfer_failure(std::string_view what, ErrorCode code) {
  return "request " + std::string(what) + " failed: " + std::string(error_code_text(code));
}

// The range is checked before the narrowing cast, since 4294967297 would otherwise wrap to id 1.
// The cast to AvailableUpdate gives null for an id that belongs to another kind of resource, so
// callers treat both cases as not found.
std::shared_ptr<AvailableUpdate> update_of(const ResourcesOf& resources, const PluginCall& call,
                                           std::int64_t rid) {
  ResourceTable* table = resources(call);
  if (table == nullptr || rid <= 0 || rid > std::numeric_limits<std::uint32_t>::max())
    return nullptr;
  return std::dynamic_pointer_cast<AvailableUpdate>(table->get(static_cast<std::uint32_t>(rid)));
}

}  // namespace

// A facility that is not an object, or members of the wrong type, leave the matching settings
// empty instead of failing here. The error shows up later: check refuses an empty endpoint list,
// and download refuses a key it cannot parse.
UpdaterSettings updater_settings_of(const nlohmann::json& facility, const std::string& version) {
  UpdaterSettings settings;
  if (facility.is_object()) {
    if (auto endpoints = facility.find("endpoints");
        endpoints != facility.end() && endpoints->is_array()) {
      for (const auto& endpoint : *endpoints) {
        if (endpoint.is_string()) settings.endpoints.push_back(endpoint.get<std::string>());
      }
    }
    if (auto key = facility.find("pubkey"); key != facility.end() && key->is_string()) {
      settings.pubkey = key->get<std::string>();
    }
  }
  settings.current_version = version;
  settings.placeholders = {"linux", "x86_64", version, ""};
  settings.transfer = net::default_transfer_settings();
  return settings;
}

// Downloads run in blocking tasks, so two of them may finish for the same update at once. The lock
// serialises them and the later package replaces the earlier one.
void AvailableUpdate::keep_package(std::string bytes) {
  std::lock_guard lock(mutex_);
  package_ = std::move(bytes);
}

bool AvailableUpdate::has_package() const {
  std::lock_guard lock(mutex_);
  return package_.has_value();
}

// A missing date or note is written as an explicit null, so the record has the same keys for every
// release.
nlohmann::json update_record(std::uint32_t rid, const AvailableUpdate& update) {
  const auto& release = update.release;
  return {{"rid", rid},
          {"currentVersion", update.current_version},
          {"version", release.version},
          {"date", release.date ? nlohmann::json(*release.date) : nlohmann::json(nullptr)},
          {"body", release.notes ? nlohmann::json(*release.notes) : nlohmann::json(nullptr)},
          {"rawJson", release.raw}};
}

// Overwrites the placeholder's version, so the version sent in the URL and the one compared in
// check cannot differ.
Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {
  settings_.placeholders.current_version = settings_.current_version;
}

// Works on a copy, so one call's timeout does not carry over to the next.
net::TransferSettings Updater::transfer_settings(std::optional<long> timeout_ms) const {
  net::TransferSettings settings = settings_.transfer;
  if (timeout_ms) settings.timeout_ms = *timeout_ms;
  return settings;
}

std::variant<std::monostate, std::shared_ptr<AvailableUpdate>, FeedFailure> Updater::check(
    std::optional<long> timeout_ms) const {
  const auto current = config::parse_semver(settings_.current_version);
  if (!current) return FeedFailure{"the running version is not a semantic version"};
  if (settings_.endpoints.empty()) return FeedFailure{"no updater endpoint is configured"};
  // All endpoints are validated before the first request. One bad entry therefore fails the whole
  // check, even if an earlier endpoint would have answered.
  std::vector<net::HttpsUrl> urls;
  for (const auto& endpoint : settings_.endpoints) {
    const std::string expanded = expand_feed_url(endpoint, settings_.placeholders);
    auto url = net::parse_https_url(expanded);
    // The scheme is tested without regard to case and before the parse result is looked at, so an
    // http address gets the message about secure protocols and not the one about an invalid URL.
    // The size test keeps `begin() + 8` within the string.
    if (expanded.size() < 8 ||
        !std::equal(expanded.begin(), expanded.begin() + 8, "https://", [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return FeedFailure{std::string(kInsecureEndpointText)};
    }
    if (!url) return FeedFailure{"the updater endpoint is not a valid URL"};
    urls.push_back(std::move(*url));
  }
  auto client = net::TransferClient::make(transfer_settings(timeout_ms));
  if (!client.ok()) return FeedFailure{transfer_failure("to the update feed", client.error())};
  FeedFailure last{"the update feed could not be reached"};
  for (const auto& url : urls) {
    auto body = client.value().download(url);
    if (!body.ok()) {
      // Only a failed download moves on to the next endpoint. The first one that delivers a body
      // settles the check, even if that body is unusable or offers no update.
      last = FeedFailure{transfer_failure("to the update feed", body.error())};
      continue;
    }
    auto answer = read_feed_answer(body.value(), *current, kPlatform);
    if (auto* failure = std::get_if<FeedFailure>(&answer)) return *failure;
    if (auto* release = std::get_if<FeedRelease>(&answer)) {
      return std::make_shared<AvailableUpdate>(settings_.current_version, std::move(*release));
    }
    return std::monostate{};
  }
  return last;
}

std::optional<std::string> Updater::download(AvailableUpdate& update, const Progress& progress,
                                             std::optional<long> timeout_ms) const {
  // The key and the URL are checked before any traffic, so a misconfigured key costs no download.
  const auto key = parse_minisign_public_key(settings_.pubkey);
  if (!key) return "the updater's public key is not a minisign public key";
  const auto url = net::parse_https_url(update.release.url);
  if (!url || update.release.url.rfind("https://", 0) != 0)
    return "the update package's URL is not an https URL";
  auto client = net::TransferClient::make(transfer_settings(timeout_ms));
  if (!client.ok()) return transfer_failure("for the update package", client.error());
  // The callbacks hold `progress` by reference, which works because download blocks until the
  // transfer is over. `contentLength` is null when the length is not known.
  const net::DownloadProgress reports{
      [&progress](std::optional<std::uint64_t> length) {
        progress(
            {{"event", "Started"},
             {"data",
              {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json(nullptr)}}}});
      },
      [&progress](std::size_t chunk) {
        progress({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
      }};
  auto body = client.value().download(*url, reports);
  if (!body.ok()) return transfer_failure("for the update package", body.error());
  const std::string& bytes = body.value();
  // Finished marks the end of the transfer, not of the verification: the page can receive it and
  // still get a signature failure as the reply.
  progress({{"event", "Finished"}});
  if (auto failure = verify_minisign(*key, update.release.signature, bytes)) {
    return "signature verification failed: " + *failure;
  }
  // Reached only after the signature matched, so a kept package is a verified one. The move leaves
  // `bytes` referring to a moved-from string, so it must not be read after this.
  update.keep_package(std::move(body).value());
  return std::nullopt;
}

// For id 7 and {"event":"Finished"} the script is
// window.__QUOMA_HOST__.__dispatch(7,{"event":"Finished"}). Invalid UTF-8 is replaced, because
// dump would otherwise throw.
std::string channel_message_script(std::uint32_t id, const nlohmann::json& message) {
  return "window.__QUOMA_HOST__.__dispatch(" + std::to_string(id) + "," +
         message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
}

void register_updater_commands(PluginRegistry& plugins, std::shared_ptr<const Updater> updater,
                               std::shared_ptr<TaskRuntime> runtime, ResourcesOf resources,
                               ChannelSender channel) {
  plugins.add("updater", "check",
              [updater, runtime, resources](PluginCall& call, const Reply& reply) {
                ArgReader args(call.command, call.payload);
                const auto timeout = timeout_of(args);
                ResourceTable* table = resources(call);
                if (table == nullptr) return reply.send(Answer::failure("window not found"));
                reply.set_fallback(Answer::failure("the update check did not complete"));
                // The task can outlive the handler, so everything is captured by value, including
                // a copy of `call`, which the handler has only by reference.
                runtime->spawn_blocking([updater, timeout, reply, resources, call] {
                  auto outcome = updater->check(timeout);
                  if (auto* failure = std::get_if<FeedFailure>(&outcome))
                    return reply.send(Answer::failure(failure->text));
                  auto* update = std::get_if<std::shared_ptr<AvailableUpdate>>(&outcome);
                  if (update == nullptr) return reply.send(Answer::success());
                  // The release is added to the table on the reply's queue, not in the blocking
                  // task. The window is looked up again there because it may have closed while the
                  // check was running.
                  reply.queue().post([reply, resources, call, found = *update] {
                    ResourceTable* table = resources(call);
                    if (table == nullptr) return reply.send(Answer::failure("window not found"));
                    reply.send(Answer::success(update_record(table->add(found), *found)));
                  });
                });
              });

  // Builds the handler for both download commands; `install` changes only the final reply.
  auto download = [updater, runtime, resources, channel](bool install) {
    return [updater, runtime, resources, channel, install](PluginCall& call, const Reply& reply) {
      ArgReader args(call.command, call.payload);
      const std::int64_t rid = args.integer("rid");
      if (!args.ok()) return reply.send(Answer::failure(args.error()));
      const auto update = update_of(resources, call, rid);
      if (!update) return reply.send(Answer::failure(std::string(kResourceNotFound)));
      const auto channel_id = channel_of(args);
      const auto timeout = timeout_of(args);
      reply.set_fallback(Answer::failure("the update download did not complete"));
      // The captured shared pointer keeps the update alive for the whole transfer, even if the
      // page gives up its resource id meanwhile.
      runtime->spawn_blocking([updater, update, reply, channel, call, channel_id, timeout,
                               install] {
        auto progress = [&](const nlohmann::json& event) {
          if (channel_id) channel(call, *channel_id, event);
        };
        if (auto failure = updater->download(*update, progress, timeout)) {
          return reply.send(Answer::failure(*failure));
        }
        // With `install` set, even a successful download is answered with the Linux text as a
        // failure. The verified package has been kept in the update by then.
        reply.send(install ? Answer::failure(std::string(kLinuxInstallText)) : Answer::success());
      });
    };
  };
  plugins.add("updater", "download", download(false));
  plugins.add("updater", "download_and_install", download(true));

  plugins.add("updater", "install", [resources](PluginCall& call, const Reply& reply) {
    ArgReader args(call.command, call.payload);
    const std::int64_t rid = args.integer("rid");
    if (!args.ok()) return reply.send(Answer::failure(args.error()));
    // The id is checked first, so an unknown one is reported as not found and not as an
    // unsupported install.
    if (!update_of(resources, call, rid))
      return reply.send(Answer::failure(std::string(kResourceNotFound)));
    reply.send(Answer::failure(std::string(kLinuxInstallText)));
  });
}

Status UpdaterFacility::init(App& app) {
  const auto& facilities = app.settings().facilities;
  const auto own = facilities.find("updater");
  // Without an "updater" entry a null value is passed, which gives settings with no endpoints: the
  // commands are still registered, and check answers with a failure.
  auto updater = std::make_shared<const Updater>(updater_settings_of(
      own == facilities.end() ? nlohmann::json() : own->second, app.settings().version));
  // Finds the window by its label on each call and does not hold a pointer, so a closed window
  // gives null. `app` is captured by reference and must outlive the registered commands.
  auto resources = [&app](const PluginCall& call) -> ResourceTable* {
    Window* window = app.window(call.window);
    return window != nullptr ? &window->webview().resources() : nullptr;
  };
  // Called from the download task. The script is built there, but the window is looked up and the
  // script evaluated on the app's queue; a message for a window that has closed by then is
  // dropped.
  auto channel = [&app](const PluginCall& call, std::uint32_t id, const nlohmann::json& message) {
    app.queue()->post([&app, label = call.window, script = channel_message_script(id, message)] {
      if (Window* window = app.window(label)) window->webview().evaluate(script);
    });
  };
  register_updater_commands(app.plugins(), std::move(updater), app.runtime(), resources, channel);
  return std::nullopt;
}

}  // namespace quoma::framework
