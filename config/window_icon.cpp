#include "config/window_icon.hpp"

#include <array>

namespace quoma::config {
namespace {

constexpr std::uint32_t kSize = 16;

// A rounded square in the brand's indigo with a light check bar, drawn once at compile time.
constexpr std::array<std::uint8_t, kSize * kSize * 4> draw_icon() {
  std::array<std::uint8_t, kSize * kSize * 4> pixels{};
  for (std::uint32_t y = 0; y < kSize; ++y) {
    for (std::uint32_t x = 0; x < kSize; ++x) {
      const bool corner = (x == 0 || x == kSize - 1) && (y == 0 || y == kSize - 1);
      const bool mark = y >= 7 && y <= 8 && x >= 4 && x <= 11;
      std::uint8_t* pixel = &pixels[(y * kSize + x) * 4];
      pixel[0] = mark ? 0xF2 : 0x4B;
      pixel[1] = mark ? 0xF0 : 0x3F;
      pixel[2] = mark ? 0xFF : 0xB8;
      pixel[3] = corner ? 0x00 : 0xFF;
    }
  }
  return pixels;
}

constexpr std::array<std::uint8_t, kSize* kSize* 4> kPixels = draw_icon();

}  // namespace

WindowIcon default_window_icon() { return {kPixels, kSize, kSize}; }

}  // namespace quoma::config
