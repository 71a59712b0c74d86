// BLAKE3 throughput, in memory and over a large file read in the engine's
// 64 KiB pieces. For the file figure, point KORVANE_BLAKE3_FILE at a file
// (about 1 GB) and compare with `b3sum --num-threads 1` on the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/blake3.h"
#include "support/file.h"

namespace korvane {
namespace {

constexpr std::size_t kPiece = 65536;

void BM_Blake3InMemory(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::string input(size, '\0');
  std::uint32_t seed = 1;
  for (char& c : input) {
    seed = seed * 1664525 + 1013904223;
    c = static_cast<char>(seed >> 24);
  }
  for (auto _ : state) {
    Blake3 hasher;
    for (std::size_t offset = 0; offset < size; offset += kPiece) {
      hasher.update(std::string_view(input).substr(offset, kPiece));
    }
    benchmark::DoNotOptimize(hasher.digest());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Blake3InMemory)->Arg(1024)->Arg(64 * 1024)->Arg(16 * 1024 * 1024);

void BM_Blake3File(benchmark::State& state) {
  const char* path = std::getenv("KORVANE_BLAKE3_FILE");
  if (path == nullptr) {
    state.SkipWithError("set KORVANE_BLAKE3_FILE to a large file");
    return;
  }
  auto file = File::open_read(path);
  if (!file) {
    state.SkipWithError(file.error().text.c_str());
    return;
  }
  std::vector<char> buffer(kPiece);
  std::uint64_t total = 0;
  for (auto _ : state) {
    Blake3 hasher;
    std::uint64_t offset = 0;
    for (;;) {
      auto count = file->read_at(offset, buffer);
      if (!count || *count == 0) break;
      hasher.update(std::string_view(buffer.data(), *count));
      offset += *count;
    }
    total += offset;
    state.SetLabel(hasher.hex_digest());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(BM_Blake3File)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
