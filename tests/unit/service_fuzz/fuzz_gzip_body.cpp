// Fuzz target: a gzip body inflated as it arrives, in pieces of the sizes the first bytes give,
// under a 64 KiB limit on the bytes received and on the bytes they inflate to.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "body_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quoma::service::BodyDecoder;
  if (size < 2) return 0;
  const std::size_t piece = 1 + (static_cast<std::size_t>(data[0]) << 8 | data[1]);
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  BodyDecoder decoder(64 * 1024, true);
  while (!rest.empty()) {
    const std::size_t n = rest.size() < piece ? rest.size() : piece;
    if (decoder.feed(rest.substr(0, n)) != BodyDecoder::Status::kOk) return 0;
    rest.remove_prefix(n);
  }
  decoder.finish();
  return 0;
}
