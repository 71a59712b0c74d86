// The strict read of a large workbook: throughput over the inflated bytes.
// The workbook is too large to keep in the repository; make one with
//   tools/bench/make_big_workbook.py /tmp/large.xlsx 500   (a 500 MB worksheet)
// and point KORVANE_LARGE_WORKBOOK at it. For peak memory, run this binary
// under /usr/bin/time -v.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "opc/open_source.h"

namespace korvane {
namespace {

void BM_OpenSourceLargeWorkbook(benchmark::State& state) {
  const char* path = std::getenv("KORVANE_LARGE_WORKBOOK");
  if (path == nullptr) {
    state.SkipWithError("set KORVANE_LARGE_WORKBOOK to a workbook from tools/bench/make_big_workbook.py");
    return;
  }
  std::uint64_t inflated = 0;
  for (auto _ : state) {
    auto file = File::open_read(path);
    if (!file) {
      state.SkipWithError(file.error().text.c_str());
      return;
    }
    FunctionProgress progress;
    const auto workbook = open_source(*file, Limits{}, progress);
    if (!workbook) {
      state.SkipWithError(workbook.error().display().c_str());
      return;
    }
    inflated += workbook->decompressed_bytes;
    state.counters["input_MB"] = static_cast<double>(workbook->size) / 1e6;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(inflated));
}
BENCHMARK(BM_OpenSourceLargeWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
