/*
 * Uploads and downloads base64 data over https without blocking the caller on the network. Both
 * methods check the address and make a client first, answering a refusal through `done` at once,
 * then move the client and address into a job for the blocking pool. The job's outcome comes back
 * to a second callback, which passes the result or an error to `done`.
 */
#include "src/transfers/transfer_service.hpp"

#include <memory>
#include <new>
#include <vector>

#include "src/util/base64.hpp"

namespace quoma::transfers {

Result<CheckedTransfer> check_transfer_url(const std::string& url,
                                           const net::TransferSettings& settings) {
  auto parsed = net::parse_https_url(url);
  if (!parsed || parsed->has_user_name || parsed->has_password) {
    return ErrorCode::invalid_transfer_url;
  }
  auto client = net::TransferClient::make(settings);
  if (!client) return client.error();
  return CheckedTransfer{std::move(client).value(), std::move(*parsed)};
}

void HttpsTransferService::upload(std::string url, util::Base64Text data, std::string mime,
                                  framework::TaskRuntime& runtime, Done<void> done) {
  try {
    auto checked = check_transfer_url(url, settings_);
    if (!checked) return done(checked.error());
    // Checked before decoding, so an oversized text costs no decoding. The longest padded text
    // that passes has 715827884 characters, at most 536870913 bytes.
    if (data.text_size() > kMaxUploadText) return done(ErrorCode::transfer_too_large);
    auto body = std::make_shared<util::Base64Text>(std::move(data));
    // The view points into `body`, so the job captures `body` as well to keep the bytes alive
    // during the exchange.
    const auto bytes = body->bytes();
    if (!bytes) return done(ErrorCode::invalid_transfer_data);
    // The blocking pool takes copyable jobs; the move-only parts travel behind one pointer.
    auto job = std::make_shared<std::pair<CheckedTransfer, std::string>>(std::move(checked).value(),
                                                                         std::move(mime));
    runtime.spawn_blocking<Result<void>>(
        [job, body, bytes = *bytes] {
          return job->first.client.upload(job->first.url, bytes, job->second);
        },
        [done = std::move(done)](std::optional<Result<void>> outcome) {
          // An empty outcome means the job gave no result, reported as a failed transfer.
          done(outcome ? *outcome : Result<void>(ErrorCode::transfer_failed));
        });
  } catch (const std::bad_alloc&) {
    done(ErrorCode::transfer_failed);
  }
}

void HttpsTransferService::download(std::string url, framework::TaskRuntime& runtime,
                                    Done<std::string> done) {
  auto checked = check_transfer_url(url, settings_);
  if (!checked) return done(checked.error());
  auto job = std::make_shared<CheckedTransfer>(std::move(checked).value());
  runtime.spawn_blocking<Result<std::string>>(
      [job] { return job->client.download(job->url); },
      [done = std::move(done)](std::optional<Result<std::string>> outcome) {
        // Two layers: an empty optional is a job without a result, an error inside it is the
        // exchange's own and is passed on unchanged.
        if (!outcome) return done(ErrorCode::transfer_failed);
        if (!*outcome) return done(outcome->error());
        try {
          std::string body = std::move(*outcome).value();
          std::string text = util::base64_encode(std::string_view(body));
          // Releases the raw bytes before the text is handed on; a 300 MB body has a 400 MB text.
          std::string().swap(body);
          done(std::move(text));
        } catch (const std::bad_alloc&) {
          done(ErrorCode::transfer_failed);
        }
      });
}

}  // namespace quoma::transfers
