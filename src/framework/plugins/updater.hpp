#pragma once

// The self-update facility: "check" asks the configured feed for a newer release and hands the
// page a resource id for it; "download" fetches its package and verifies the minisign signature
// against the configured key, reporting Started, Progress and Finished on the page's channel;
// "install" cannot be done on Linux and answers kLinuxInstallText; "download_and_install" is the
// two in a row.

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "src/framework/app.hpp"
#include "src/framework/plugins/fs.hpp"
#include "src/framework/plugins/update_feed.hpp"
#include "src/framework/resources.hpp"
#include "src/framework/task_runtime.hpp"
#include "src/net/transfer_client.hpp"

namespace quoma::framework {

inline constexpr std::string_view kLinuxInstallText =
    "Installing updates is not supported on Linux: install the new version with the system's "
    "package manager.";

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // feed address templates, tried in order
  std::string pubkey;                  // standard base64 of a minisign public-key file
  std::string current_version;
  FeedPlaceholders placeholders;  // the current version is filled in from current_version
  net::TransferSettings transfer;
};

// The settings from the facility's configuration ({"endpoints":[…],"pubkey":"…"}) and the
// running version, for this system ("linux", "x86_64").
UpdaterSettings updater_settings_of(const nlohmann::json& facility, const std::string& version);

// One release found by check, held by the page through its resource id.
class AvailableUpdate final : public Resource {
 public:
  AvailableUpdate(std::string current_version, FeedRelease release)
      : current_version(std::move(current_version)), release(std::move(release)) {}
  const std::string current_version;
  const FeedRelease release;

  // The verified package, once downloaded.
  void keep_package(std::string bytes);
  bool has_package() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> package_;
};

// What check answers for a found release: {rid, currentVersion, version, date, body, rawJson}.
nlohmann::json update_record(std::uint32_t rid, const AvailableUpdate& update);

class Updater {
 public:
  using Progress = std::function<void(const nlohmann::json& event)>;

  explicit Updater(UpdaterSettings settings);

  // Blocking. No update (monostate), a newer release, or the failure's text.
  std::variant<std::monostate, std::shared_ptr<AvailableUpdate>, FeedFailure> check(
      std::optional<long> timeout_ms) const;
  // Blocking. Fetches the package, reporting Started once its head is in, Progress for each chunk
  // as it arrives and Finished once the whole body is in (on the calling thread); then verifies
  // the signature and keeps the package in `update`; nullopt, or the failure's text.
  std::optional<std::string> download(AvailableUpdate& update, const Progress& progress,
                                      std::optional<long> timeout_ms) const;

 private:
  net::TransferSettings transfer_settings(std::optional<long> timeout_ms) const;
  UpdaterSettings settings_;
};

// Hands one message to a channel of the calling page: (call, channel id, message).
using ChannelSender = std::function<void(const PluginCall&, std::uint32_t, const nlohmann::json&)>;

void register_updater_commands(PluginRegistry& plugins, std::shared_ptr<const Updater> updater,
                               std::shared_ptr<TaskRuntime> runtime, ResourcesOf resources,
                               ChannelSender channel);

// The script that hands `message` to the page's channel callback `id`.
std::string channel_message_script(std::uint32_t id, const nlohmann::json& message);

class UpdaterFacility final : public Facility {
 public:
  std::string_view name() const override { return "updater"; }
  Status init(App& app) override;
};

}  // namespace quoma::framework
