// Fuzz target: the request reader on any bytes a peer may send: request line, headers, chunked
// and gzip framing, multipart bodies. It must refuse or read them, never crash or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "request_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quoma::service;
  static const RequestLimits limits;
  Request req;
  read_request(std::string_view(reinterpret_cast<const char*>(data), size), limits, 64 * 1024, req);
  return 0;
}
