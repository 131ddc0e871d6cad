#pragma once

#include <string>
#include <utility>

#include "src/lib/services.hpp"
#include "src/net/https_url.hpp"
#include "src/net/transfer_client.hpp"

namespace quoma::transfers {

// Longest upload text: the base64 of a little more than the 512 MiB transfer limit.
inline constexpr std::size_t kMaxUploadText = 715827886;

// A transfer address and the client that will send to it.
struct CheckedTransfer {
  net::TransferClient client;
  net::HttpsUrl url;
};

// "invalid-transfer-url" unless `url` is an https address without user name or password;
// "transfer-unavailable" when the client cannot be made.
Result<CheckedTransfer> check_transfer_url(const std::string& url,
                                           const net::TransferSettings& settings);

// upload_bytes and download_bytes: the checks and the base64 work on the worker, the exchange
// itself in the blocking pool.
class HttpsTransferService final : public TransferService {
 public:
  explicit HttpsTransferService(net::TransferSettings settings = net::default_transfer_settings())
      : settings_(std::move(settings)) {}

  void upload(std::string url, util::Base64Text data, std::string mime,
              framework::TaskRuntime& runtime, Done<void> done) override;
  void download(std::string url, framework::TaskRuntime& runtime, Done<std::string> done) override;

 private:
  net::TransferSettings settings_;
};

}  // namespace quoma::transfers
