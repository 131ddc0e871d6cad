#include "src/net/transfer_client.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "src/net/ca_roots.hpp"

namespace quoma::net {
namespace {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

bool append_header(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  list.release();
  list.reset(grown);
  return true;
}

// What the callbacks learn about one exchange. They never throw: a fault is recorded here and the
// transfer is ended by returning a short count.
struct Exchange {
  CURL* curl = nullptr;
  bool keep_body = false;
  std::uint64_t max_body = 0;
  bool head_done = false;
  long status = 0;
  bool too_large = false;
  bool failed = false;
  std::string body;
  const DownloadProgress* progress = nullptr;
  std::span<const std::byte> upload;
  std::size_t uploaded = 0;
};

bool is_success(long status) { return status >= 200 && status <= 299; }

// Runs one of the download's progress hooks; one that throws fails the exchange.
template <class Hook, class... Args>
bool report(Exchange& ex, const Hook& hook, Args&&... args) {
  if (!hook) return true;
  try {
    hook(std::forward<Args>(args)...);
    return true;
  } catch (...) {
    ex.failed = true;
    std::string().swap(ex.body);
    return false;
  }
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  const std::string_view line(data, length);
  if (line != "\r\n" && line != "\n") return length;
  long status = 0;
  curl_easy_getinfo(ex.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return length;  // an interim answer; the final one follows
  ex.head_done = true;
  ex.status = status;
  if (!ex.keep_body || !is_success(status)) return 0;  // nothing more is read
  curl_off_t announced = -1;
  curl_easy_getinfo(ex.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  if (announced > 0 && static_cast<std::uint64_t>(announced) > ex.max_body) {
    ex.too_large = true;
    return 0;
  }
  if (ex.progress != nullptr) {
    const auto length_known =
        announced >= 0 ? std::optional<std::uint64_t>(announced) : std::nullopt;
    if (!report(ex, ex.progress->started, length_known)) return 0;
  }
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  if (!ex.keep_body) return 0;
  if (ex.body.size() + length > ex.max_body) {
    ex.too_large = true;
    std::string().swap(ex.body);
    return 0;
  }
  try {
    ex.body.append(data, length);
  } catch (const std::bad_alloc&) {
    ex.failed = true;
    std::string().swap(ex.body);
    return 0;
  }
  if (ex.progress != nullptr && !report(ex, ex.progress->received, length)) return 0;
  return length;
}

size_t on_read(char* buffer, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const size_t n = std::min(size * count, ex.upload.size() - ex.uploaded);
  std::memcpy(buffer, ex.upload.data() + ex.uploaded, n);
  ex.uploaded += n;
  return n;
}

}  // namespace

struct TransferClient::Handle {
  struct Cleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  };
  std::unique_ptr<CURL, Cleanup> curl;
  ProxySettings proxy;
};

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

ProxySettings ProxySettings::from_environment(const EnvironmentLookup& lookup) {
  ProxySettings settings;
  for (const char* name : {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    if (auto value = lookup(name); value && !value->empty()) {
      settings.proxy = std::move(*value);
      break;
    }
  }
  for (const char* name : {"NO_PROXY", "no_proxy"}) {
    if (auto value = lookup(name); value && !value->empty()) {
      settings.no_proxy = std::move(*value);
      break;
    }
  }
  return settings;
}

TransferSettings default_transfer_settings() {
  TransferSettings settings;
  settings.trusted_roots = compiled_in_roots();
  return settings;
}

bool is_valid_header_value(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte == 0x7F)) return false;
  }
  return true;
}

TransferClient::TransferClient(std::unique_ptr<Handle> handle, TransferSettings settings)
    : handle_(std::move(handle)), settings_(std::move(settings)) {}
TransferClient::TransferClient(TransferClient&&) noexcept = default;
TransferClient& TransferClient::operator=(TransferClient&&) noexcept = default;
TransferClient::~TransferClient() = default;

Result<TransferClient> TransferClient::make(TransferSettings settings) {
  init_curl_once();
  auto handle = std::make_unique<Handle>();
  handle->curl.reset(curl_easy_init());
  CURL* curl = handle->curl.get();
  if (curl == nullptr) return ErrorCode::transfer_unavailable;
  handle->proxy = ProxySettings::from_environment(settings.environment);

  curl_blob roots{const_cast<char*>(settings.trusted_roots.data()), settings.trusted_roots.size(),
                  CURL_BLOB_COPY};
  const bool configured =
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings.timeout_ms) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &roots) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_PROXY_CAINFO, nullptr) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_PROXY_CAPATH, nullptr) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_PROXY_CAINFO_BLOB, &roots) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, 0L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_PROXY, handle->proxy.proxy.c_str()) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_NOPROXY, handle->proxy.no_proxy.c_str()) == CURLE_OK &&
      // The proxy's answer to CONNECT is not the server's head.
      curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_COOKIEFILE, nullptr) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_NETRC, CURL_NETRC_IGNORED) == CURLE_OK;
  if (!configured) return ErrorCode::transfer_unavailable;
  return TransferClient(std::move(handle), std::move(settings));
}

namespace {

// Runs one exchange on a configured handle; the caller has set the method and its body.
Result<void> perform(CURL* curl, const std::string& url, const HeaderList& headers, Exchange& ex) {
  ex.curl = curl;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
  const CURLcode code = curl_easy_perform(curl);
  if (ex.too_large) return ErrorCode::transfer_too_large;
  if (ex.failed || !ex.head_done || !is_success(ex.status)) return ErrorCode::transfer_failed;
  // An upload ends on purpose once the head is in; a download must have read its whole body.
  if (code != CURLE_OK && (ex.keep_body || code != CURLE_WRITE_ERROR)) {
    return ErrorCode::transfer_failed;
  }
  return {};
}

HeaderList base_headers() {
  HeaderList headers;
  append_header(headers, "Accept: */*");
  append_header(headers, "Expect:");
  return headers;
}

}  // namespace

Result<void> TransferClient::upload(const HttpsUrl& url, std::span<const std::byte> body,
                                    std::string_view mime) {
  try {
    if (!is_valid_header_value(mime)) return ErrorCode::transfer_failed;
    HeaderList headers = base_headers();
    const std::string content_type =
        mime.empty() ? std::string("Content-Type;") : "Content-Type: " + std::string(mime);
    if (!headers || !append_header(headers, content_type)) return ErrorCode::transfer_failed;
    CURL* curl = handle_->curl.get();
    Exchange ex;
    ex.upload = body;
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, on_read);
    curl_easy_setopt(curl, CURLOPT_READDATA, &ex);
    return perform(curl, url.href(), headers, ex);
  } catch (const std::bad_alloc&) {
    return ErrorCode::transfer_failed;
  }
}

Result<std::string> TransferClient::download(const HttpsUrl& url,
                                             const DownloadProgress& progress) {
  try {
    HeaderList headers = base_headers();
    if (!headers) return ErrorCode::transfer_failed;
    CURL* curl = handle_->curl.get();
    Exchange ex;
    ex.keep_body = true;
    ex.max_body = settings_.max_body_bytes;
    ex.progress = &progress;
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    const Result<void> outcome = perform(curl, url.href(), headers, ex);
    if (!outcome) return outcome.error();
    return std::move(ex.body);
  } catch (const std::bad_alloc&) {
    return ErrorCode::transfer_failed;
  }
}

}  // namespace quoma::net
