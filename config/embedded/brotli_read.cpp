#include "config/embedded/brotli_read.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace quoma::config {
namespace {

constexpr std::size_t kBufferSize = 4096;
// The most a thread keeps for its next decode, of the decoder's memory and of decoded bytes each.
constexpr std::size_t kMaxKeptBytes = 48 * 1024 * 1024;

// The memory of one decode at a time, kept by its thread for the next. A decoder asks for its
// state, its window's ring buffer and its Huffman tables, sizes that differ from file to file;
// handing them back to the heap after each file lets the heap trim them and fault them in again.
// Here they come one after another out of one block that stays; a decode that needs more than the
// block holds takes the rest from the heap, and the block grows to its whole need for the next.
class DecoderArena {
 public:
  DecoderArena() = default;
  DecoderArena(const DecoderArena&) = delete;
  DecoderArena& operator=(const DecoderArena&) = delete;
  ~DecoderArena() { release_overflow(); }

  void* take(std::size_t size) {
    const std::size_t rounded = (size + kAlign - 1) / kAlign * kAlign;
    need_ += rounded;
    if (rounded <= capacity_ - used_) {
      void* memory = block_.get() + used_ / kAlign;
      used_ += rounded;
      return memory;
    }
    void* memory = std::malloc(size);
    if (memory != nullptr) overflow_.push_back(memory);
    return memory;
  }

  void give(void* memory) {
    const auto* first = reinterpret_cast<const std::byte*>(block_.get());
    const auto* address = static_cast<const std::byte*>(memory);
    if (first != nullptr && address >= first && address < first + capacity_) return;
    const auto found = std::ranges::find(overflow_, memory);
    if (found == overflow_.end()) return;
    std::free(memory);
    overflow_.erase(found);
  }

  // After the decoder is gone: the block is free again, and large enough for the decode just done.
  void reset() {
    release_overflow();
    if (need_ > capacity_ && need_ <= kMaxKeptBytes) {
      block_.reset();
      capacity_ = 0;
      block_.reset(new (std::nothrow) std::max_align_t[need_ / kAlign]);
      if (block_) capacity_ = need_;
    }
    used_ = 0;
    need_ = 0;
  }

 private:
  static constexpr std::size_t kAlign = sizeof(std::max_align_t);

  void release_overflow() {
    for (void* memory : overflow_) std::free(memory);
    overflow_.clear();
  }

  std::unique_ptr<std::max_align_t[]> block_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::size_t need_ = 0;  // everything asked for since the last reset
  std::vector<void*> overflow_;
};

// The decoded bytes of one decode at a time; the buffer's capacity stays with the thread.
class OutputBuffer {
 public:
  void clear(std::size_t expected) {
    size_ = 0;
    if (expected > capacity_) grow(expected);
  }
  // Room for the next step of output: at most `step` bytes, after what is there.
  std::span<std::uint8_t> room(std::size_t step) {
    if (size_ == capacity_) grow(std::max(capacity_ * 2, step));
    return {bytes_.get() + size_, std::min(step, capacity_ - size_)};
  }
  void add(std::size_t count) { size_ += count; }
  std::string text() const {
    return std::string(reinterpret_cast<const char*>(bytes_.get()), size_);
  }
  // Lets a buffer larger than a thread keeps go.
  void trim() {
    if (capacity_ <= kMaxKeptBytes) return;
    bytes_.reset();
    capacity_ = 0;
    size_ = 0;
  }

 private:
  void grow(std::size_t capacity) {
    auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    std::copy_n(bytes_.get(), size_, grown.get());
    bytes_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// What one thread keeps from decode to decode.
struct DecodeBuffers {
  DecoderArena arena;
  OutputBuffer decoded;
};

DecodeBuffers& thread_buffers() {
  thread_local DecodeBuffers buffers;
  return buffers;
}

void* arena_alloc(void* arena, std::size_t size) {
  return static_cast<DecoderArena*>(arena)->take(size);
}

void arena_free(void* arena, void* address) {
  if (address != nullptr) static_cast<DecoderArena*>(arena)->give(address);
}

// A decoder over the thread's arena; the arena is free again once it is gone.
class ArenaDecoder {
 public:
  explicit ArenaDecoder(DecoderArena& arena)
      : arena_(arena), state_(BrotliDecoderCreateInstance(arena_alloc, arena_free, &arena)) {}
  ~ArenaDecoder() {
    if (state_ != nullptr) BrotliDecoderDestroyInstance(state_);
    arena_.reset();
  }
  ArenaDecoder(const ArenaDecoder&) = delete;
  ArenaDecoder& operator=(const ArenaDecoder&) = delete;

  BrotliDecoderState* get() const { return state_; }

 private:
  DecoderArena& arena_;
  BrotliDecoderState* state_;
};

// Decodes `stored` into `out`; false for a damaged, truncated or extended stream.
bool decode_into(std::span<const std::byte> stored, DecoderArena& arena, OutputBuffer& out) {
  const ArenaDecoder decoder(arena);
  if (decoder.get() == nullptr) return false;
  out.clear(stored.size());
  std::array<std::uint8_t, kBufferSize> input{};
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
    const std::span<std::uint8_t> room = out.room(kBufferSize);
    std::size_t available_out = room.size();
    std::uint8_t* next_out = room.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.add(room.size() - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        return available_in == 0 && consumed == stored.size();
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (consumed == stored.size()) return false;
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return false;
    }
  }
}

}  // namespace

std::optional<std::string> brotli_decompress(std::span<const std::byte> stored) {
  DecodeBuffers& buffers = thread_buffers();
  std::optional<std::string> out;
  if (decode_into(stored, buffers.arena, buffers.decoded)) out = buffers.decoded.text();
  buffers.decoded.trim();
  return out;
}

}  // namespace quoma::config
