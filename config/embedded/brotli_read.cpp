#include "config/embedded/brotli_read.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quoma::config {
namespace {

constexpr std::size_t kBufferSize = 4096;

// The blocks a decoder frees stay with the thread for the next decode: a decoder takes the same
// few sizes each time (its state, the ring buffer of the stream's window, the Huffman tables),
// and handing them back to the heap lets it trim them and fault them in again on every file.
class BlockCache {
 public:
  ~BlockCache() {
    for (const Block& block : blocks_) std::free(block.memory);
  }

  void* take(std::size_t size) {
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
      if (it->size != size) continue;
      void* memory = it->memory;
      kept_ -= size;
      blocks_.erase(it);
      return memory;
    }
    void* memory = std::malloc(size + sizeof(std::max_align_t));
    if (memory == nullptr) return nullptr;
    *static_cast<std::size_t*>(memory) = size;
    return memory;
  }

  void give(void* memory) {
    const std::size_t size = *static_cast<std::size_t*>(memory);
    if (blocks_.size() >= kMaxBlocks || kept_ + size > kMaxKeptBytes) {
      std::free(memory);
      return;
    }
    blocks_.push_back(Block{memory, size});
    kept_ += size;
  }

 private:
  struct Block {
    void* memory;  // a size header, then the caller's bytes
    std::size_t size;
  };
  static constexpr std::size_t kMaxBlocks = 64;
  static constexpr std::size_t kMaxKeptBytes = 48 * 1024 * 1024;

  std::vector<Block> blocks_;
  std::size_t kept_ = 0;
};

BlockCache& thread_blocks() {
  thread_local BlockCache cache;
  return cache;
}

void* cached_alloc(void*, std::size_t size) {
  void* memory = thread_blocks().take(size);
  return memory == nullptr ? nullptr : static_cast<std::max_align_t*>(memory) + 1;
}

void cached_free(void*, void* address) {
  if (address == nullptr) return;
  thread_blocks().give(static_cast<std::max_align_t*>(address) - 1);
}

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::string> brotli_decompress(std::span<const std::byte> stored) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(cached_alloc, cached_free, nullptr));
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
