// Serving cost of the embedded client: a lookup and decode of every embedded file, through the
// same call the web view's scheme handler makes, against a raw one-shot BrotliDecoderDecompress
// of the same stored bytes into a buffer of the known size. Prints both medians and the ratio.
//
//   bench_host_embedded_decode [rounds]
#include <brotli/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/embedded/embedded_assets.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_of(const auto& body) {
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const quoma::config::EmbeddedAssets assets(quoma::config::embedded_client_tables());
  const auto listing = assets.listing();

  std::vector<std::size_t> sizes;
  std::size_t stored_total = 0;
  std::size_t decoded_total = 0;
  for (const auto& [path, stored] : listing) {
    const auto decoded = assets.lookup_embedded_file(path);
    if (!decoded) {
      std::fprintf(stderr, "cannot decode %.*s\n", static_cast<int>(path.size()), path.data());
      return 1;
    }
    sizes.push_back(decoded->size());
    stored_total += stored.size();
    decoded_total += decoded->size();
  }
  std::vector<std::uint8_t> buffer(*std::max_element(sizes.begin(), sizes.end()) + 1);

  std::size_t sink = 0;
  const auto serve_all = [&] {
    for (const auto& entry : listing) sink += assets.lookup_embedded_file(entry.first)->size();
  };
  const auto decode_all = [&] {
    for (std::size_t i = 0; i < listing.size(); ++i) {
      std::size_t size = buffer.size();
      const auto& stored = listing[i].second;
      if (BrotliDecoderDecompress(stored.size(),
                                  reinterpret_cast<const std::uint8_t*>(stored.data()), &size,
                                  buffer.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
          size != sizes[i]) {
        std::fprintf(stderr, "raw decode failed\n");
        std::exit(1);
      }
      sink += size;
    }
  };
  // The two take turns, round by round, so that a change in the machine's load falls on both.
  std::vector<double> served_times;
  std::vector<double> raw_times;
  for (int round = 0; round < rounds; ++round) {
    served_times.push_back(ms_of(serve_all));
    raw_times.push_back(ms_of(decode_all));
  }
  const double served = median(served_times);
  const double raw = median(raw_times);
  std::printf("files %zu, stored %zu bytes, decoded %zu bytes (median of %d rounds)\n",
              listing.size(), stored_total, decoded_total, rounds);
  std::printf("lookup + decode   %9.3f ms\n", served);
  std::printf("raw one-shot      %9.3f ms\n", raw);
  std::printf("ratio             %9.2f  (goal <= 1.20)\n", served / raw);
  return sink == 0 ? 1 : 0;
}
