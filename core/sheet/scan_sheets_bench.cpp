// The worksheet scan over a large workbook: throughput over the inflated
// worksheet bytes. Make a workbook with
//   tools/bench/make_big_workbook.py /tmp/large.xlsx 500   (a 500 MB worksheet)
// and point KORVANE_LARGE_WORKBOOK at it.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "opc/category.h"
#include "opc/open_source.h"
#include "sheet/sheet_passes.h"

namespace korvane {
namespace {

void BM_ScanSheetsLargeWorkbook(benchmark::State& state) {
  // Without a workbook the benchmark is skipped rather than failed.
  const char* path = std::getenv("KORVANE_LARGE_WORKBOOK");
  if (path == nullptr) {
    state.SkipWithError("set KORVANE_LARGE_WORKBOOK to a workbook from tools/bench/make_big_workbook.py");
    return;
  }
  auto file = File::open_read(path);
  if (!file) {
    state.SkipWithError(file.error().text.c_str());
    return;
  }
  FunctionProgress progress;
  const Limits limits;
  // The strict read runs once, outside the timed loop, so only scan_sheets is measured.
  const auto workbook = open_source(*file, limits, progress);
  if (!workbook) {
    state.SkipWithError(workbook.error().display().c_str());
    return;
  }
  // Throughput counts the recorded size of each worksheet member.
  std::uint64_t worksheet_bytes = 0;
  for (const Member& member : workbook->members) {
    if (member.category == opc::labels::worksheet) worksheet_bytes += member.size;
  }
  // Format 0 is the only invisible format given to the scan.
  const styles::FormatSet invisible = {0};
  std::uint64_t cells = 0;
  for (auto _ : state) {
    const auto sheets = sheet::scan_sheets(*file, workbook->members, workbook->metadata, invisible, limits, progress);
    if (!sheets) {
      state.SkipWithError(sheets.error().display().c_str());
      return;
    }
    // cells sums over all iterations, and kIsRate divides it by the total time, giving cells per
    // second.
    for (const auto& [name, scan] : *sheets) cells += scan.cell_count;
  }
  // Every iteration scans all the worksheet bytes again, hence the product with the iteration
  // count.
  state.SetBytesProcessed(static_cast<std::int64_t>(worksheet_bytes * state.iterations()));
  state.counters["cells"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
}
// Three fixed iterations, since each one reads the whole workbook.
BENCHMARK(BM_ScanSheetsLargeWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
