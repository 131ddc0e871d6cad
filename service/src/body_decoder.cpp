/*
 * Collects a request body that arrives in pieces, inflating it on the way if it is gzip, and holds
 * it to a size limit. Each piece goes through feed, and finish must follow the last one, as only
 * it notices a gzip stream cut short. Whether stream_ is set decides between the plain and the
 * gzip path.
 */
#include "body_decoder.h"

#include <array>
#include <new>

namespace quoma::service {

BodyDecoder::BodyDecoder(std::size_t limit, bool gzip) : limit_(limit) {
  if (!gzip) return;
  stream_ = std::make_unique<z_stream>();
  // 16 + the largest window: the gzip wrapper only, as "Content-Encoding: gzip" names it.
  if (inflateInit2(stream_.get(), 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
}

BodyDecoder::~BodyDecoder() {
  if (stream_) inflateEnd(stream_.get());
}

BodyDecoder::Status BodyDecoder::feed(std::string_view bytes) {
  // Counts the bytes as received, so the limit holds for the compressed size as well as for the
  // decoded text.
  received_ += bytes.size();
  if (received_ > limit_) return Status::kTooLarge;
  if (!stream_) {
    if (text_.size() + bytes.size() > limit_) return Status::kTooLarge;
    text_.append(bytes);
    return Status::kOk;
  }
  return inflate_some(bytes);
}

BodyDecoder::Status BodyDecoder::inflate_some(std::string_view bytes) {
  if (bytes.empty()) return Status::kOk;
  if (stream_ended_) return Status::kMalformed;  // bytes after the end of the gzip stream
  std::array<unsigned char, 16384> out{};
  stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream_->avail_in = static_cast<uInt>(bytes.size());
  // A full output buffer means inflate may still hold output although all input is used up, so the
  // loop goes on until the buffer is not filled.
  while (stream_->avail_in > 0 || stream_->avail_out == 0) {
    stream_->next_out = out.data();
    stream_->avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(stream_.get(), Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return Status::kMalformed;
    const std::size_t produced = out.size() - stream_->avail_out;
    // Tested for each buffer before it is appended, so a small body that inflates enormously is
    // stopped after at most 16 KiB beyond the limit.
    if (text_.size() + produced > limit_) return Status::kTooLarge;
    text_.append(reinterpret_cast<const char*>(out.data()), produced);
    if (rc == Z_STREAM_END) {
      stream_ended_ = true;
      return stream_->avail_in == 0 ? Status::kOk : Status::kMalformed;
    }
    if (rc == Z_BUF_ERROR && produced == 0) break;  // needs more input
  }
  return Status::kOk;
}

BodyDecoder::Status BodyDecoder::finish() {
  if (stream_ && !stream_ended_) return Status::kMalformed;
  return Status::kOk;
}

}  // namespace quoma::service
