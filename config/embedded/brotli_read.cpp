#include "config/embedded/brotli_read.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace quoma::config {
namespace {

constexpr std::size_t kBufferSize = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::string> brotli_decompress(std::span<const std::byte> stored) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::string out;
  out.reserve(stored.size());
  std::array<std::uint8_t, kBufferSize> input{};
  std::array<std::uint8_t, kBufferSize> output{};
  std::size_t consumed = 0;
  std::size_t available_in = 0;
  const std::uint8_t* next_in = input.data();
  while (true) {
    if (available_in == 0 && consumed < stored.size()) {
      const std::size_t take = std::min(kBufferSize, stored.size() - consumed);
      std::copy_n(reinterpret_cast<const std::uint8_t*>(stored.data()) + consumed, take,
                  input.data());
      consumed += take;
      available_in = take;
      next_in = input.data();
    }
    std::size_t available_out = output.size();
    std::uint8_t* next_out = output.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(output.data()), output.size() - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0 || consumed != stored.size()) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (consumed == stored.size()) return std::nullopt;
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace quoma::config
