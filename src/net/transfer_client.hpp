#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/net/https_url.hpp"
#include "src/platform/result.hpp"

namespace quoma::net {

// Longest download body, 512 MiB.
inline constexpr std::uint64_t kMaxTransferBytes = 536870912;

// Reads one variable of the process environment; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

std::optional<std::string> process_environment(const char* name);

// The proxy a transfer goes through, as named by the environment when the client is made:
// HTTPS_PROXY, else https_proxy, else ALL_PROXY, else all_proxy; NO_PROXY, else no_proxy, lists
// the hosts reached directly. Empty texts mean none.
struct ProxySettings {
  std::string proxy;
  std::string no_proxy;

  static ProxySettings from_environment(const EnvironmentLookup& lookup);
};

struct TransferSettings {
  std::string_view trusted_roots;  // PEM certificates; the compiled-in roots by default
  long timeout_ms = 300000;        // the whole exchange, connection to last body byte
  std::uint64_t max_body_bytes = kMaxTransferBytes;
  EnvironmentLookup environment = process_environment;
};

// The settings of every real transfer: the compiled-in roots, 300 s, 512 MiB.
TransferSettings default_transfer_settings();

// What a download reports while it runs, on the thread that called download; either may be
// empty. `started` runs once the final head of a 2xx answer is in and its announced length has
// passed the size limit, with that length (nothing when the answer announces none); `received`
// runs with the size of each body chunk as it arrives, after the chunk has passed the limit.
struct DownloadProgress {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> received;
};

// Whether `value` may be sent as a header value: tab, visible ASCII, space and bytes from 0x80.
bool is_valid_header_value(std::string_view value);

// One HTTPS exchange at a time with no redirects, HTTP/1.1 only and no reuse across clients.
// Failures come back as "transfer-failed" or "transfer-too-large".
class TransferClient {
 public:
  // "transfer-unavailable" when the HTTP client cannot be made.
  static Result<TransferClient> make(TransferSettings settings);

  // PUT with the bytes as a body of declared length and `mime` as its content type.
  Result<void> upload(const HttpsUrl& url, std::span<const std::byte> body, std::string_view mime);

  // GET; the body when the status is 2xx and it fits in the limit. A hook that throws ends the
  // transfer as "transfer-failed".
  Result<std::string> download(const HttpsUrl& url, const DownloadProgress& progress = {});

 private:
  struct Handle;
  explicit TransferClient(std::unique_ptr<Handle> handle, TransferSettings settings);

  std::unique_ptr<Handle> handle_;
  TransferSettings settings_;

 public:
  TransferClient(TransferClient&&) noexcept;
  TransferClient& operator=(TransferClient&&) noexcept;
  ~TransferClient();
};

}  // namespace quoma::net
