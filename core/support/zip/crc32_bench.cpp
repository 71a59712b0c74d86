// Throughput of the ZIP CRC-32 against zlib's, over 64 MiB in 8 KiB pieces.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>
#include <string_view>

#include "support/zip/crc32.h"

namespace {

// 64 MiB in 8 KiB pieces is 8192 calls per iteration, and each piece is long enough for
// update_crc32 to fold wherever folding is usable.
constexpr std::size_t kInputSize = 64u << 20;
constexpr std::size_t kPiece = 8 * 1024;

const std::string& input() {
  // Built once with a fixed seed, so both benchmarks hash the same bytes.
  static const std::string bytes = [] {
    std::mt19937 random(1);
    std::string text(kInputSize, '\0');
    for (char& byte : text) byte = static_cast<char>(random());
    return text;
  }();
  return bytes;
}

template <class Update>
void run(benchmark::State& state, Update update) {
  const std::string_view bytes = input();
  for (auto _ : state) {
    std::uint32_t crc = 0;
    // The value is chained from piece to piece, as a caller feeding a stream would do.
    for (std::size_t offset = 0; offset < bytes.size(); offset += kPiece) crc = update(crc, bytes.substr(offset, kPiece));
    benchmark::DoNotOptimize(crc);
  }
  // Bytes per iteration times iterations, so the report shows throughput.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

void BM_ZlibCrc32(benchmark::State& state) {
  run(state, [](std::uint32_t crc, std::string_view piece) {
    return static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size()));
  });
}
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);

void BM_UpdateCrc32(benchmark::State& state) {
  run(state, [](std::uint32_t crc, std::string_view piece) { return korvane::zip::update_crc32(crc, piece); });
}
BENCHMARK(BM_UpdateCrc32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
