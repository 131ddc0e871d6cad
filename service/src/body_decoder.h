// Takes a request body as its bytes arrive: counts them against the route's limit and inflates a
// gzip body as it comes, counting the inflated bytes too, so that no limit is passed in memory
// before the answer says so.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quoma::service {

class BodyDecoder {
 public:
  enum class Status { kOk, kTooLarge, kMalformed };

  BodyDecoder(std::size_t limit, bool gzip);
  ~BodyDecoder();
  BodyDecoder(const BodyDecoder&) = delete;
  BodyDecoder& operator=(const BodyDecoder&) = delete;

  // The next bytes of the body as they arrived on the connection.
  Status feed(std::string_view bytes);
  // The body has ended; a gzip body must have ended with its stream.
  Status finish();
  std::string& text() { return text_; }

 private:
  Status inflate_some(std::string_view bytes);

  std::size_t limit_;  // for the bytes received and for the bytes they decode to
  std::size_t received_ = 0;
  std::string text_;
  std::unique_ptr<z_stream> stream_;  // only for a gzip body
  bool stream_ended_ = false;
};

}  // namespace quoma::service
