// A batch run over many workbooks: how the worker count scales it, and the
// peak memory of large workbooks in flight at once. The workbooks are too
// large to keep in the repository; make them with
//   tools/bench/make_big_workbook.py /tmp/mid.xlsx 20     (about 3 MB)
//   tools/bench/make_big_workbook.py /tmp/large.xlsx 500  (a 500 MB worksheet)
// and point KORVANE_BATCH_WORKBOOK and KORVANE_LARGE_WORKBOOK at them.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "batch/run_batch_job.h"
#include "testing/scratch_dir.h"

namespace korvane::batch {
namespace {

namespace fs = std::filesystem;

// A folder of `count` copies of the workbook named by the environment
// variable, removed with everything in it at the end.
class CopiedWorkbooks {
 public:
  CopiedWorkbooks(const char* variable, int count) {
    const char* source = std::getenv(variable);
    if (source == nullptr) return;
    fs::create_directory(scratch_ / "in");
    for (int i = 0; i < count; ++i) fs::copy_file(source, in() / ("book" + std::to_string(i) + ".xlsx"));
    ready_ = true;
  }
  bool ready() const { return ready_; }
  fs::path in() const { return scratch_ / "in"; }
  fs::path out() const { return scratch_ / "out"; }

 private:
  testing::ScratchDir scratch_;
  bool ready_ = false;
};

// Runs the folder once into a fresh destination; false when a workbook failed.
bool run_once(const CopiedWorkbooks& books, unsigned workers) {
  std::error_code ignored;
  fs::remove_all(books.out(), ignored);
  BatchOptions options(books.out());
  options.min_saving_fraction = 0;
  const auto report = run_batch_job({books.in()}, options, {}, workers);
  return report.ok() && report->failed == 0;
}

// 16 workbooks of a few MB, on 1 worker and on 8: compare the two times for
// the speed-up.
void BM_SixteenWorkbooks(benchmark::State& state) {
  const CopiedWorkbooks books("KORVANE_BATCH_WORKBOOK", 16);
  if (!books.ready()) {
    state.SkipWithError("set KORVANE_BATCH_WORKBOOK to a workbook from tools/bench/make_big_workbook.py");
    return;
  }
  for (auto _ : state) {
    if (!run_once(books, static_cast<unsigned>(state.range(0)))) {
      state.SkipWithError("a workbook failed");
      return;
    }
  }
}
BENCHMARK(BM_SixteenWorkbooks)->ArgName("workers")->Arg(1)->Arg(8)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

std::uint64_t status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::strtoull(line.c_str() + std::string_view(field).size(), nullptr, 10);
  }
  return 0;
}

// Two large workbooks on 8 workers, in a child process so that its peak
// resident size is the run's alone: reports the peak above the child's
// starting size, in MiB, and that growth per workbook.
void BM_TwoLargeWorkbooksPeakMemory(benchmark::State& state) {
  const CopiedWorkbooks books("KORVANE_LARGE_WORKBOOK", 2);
  if (!books.ready()) {
    state.SkipWithError("set KORVANE_LARGE_WORKBOOK to a workbook from tools/bench/make_big_workbook.py");
    return;
  }
  for (auto _ : state) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return state.SkipWithError("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
      const std::uint64_t start[1] = {status_kib("VmRSS:")};
      const bool ok = run_once(books, 8);
      const std::uint64_t figures[2] = {start[0], ok ? status_kib("VmHWM:") : 0};
      (void)!::write(pipe_ends[1], figures, sizeof figures);
      ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::uint64_t figures[2] = {0, 0};
    const bool read = ::read(pipe_ends[0], figures, sizeof figures) == sizeof figures;
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!read || figures[1] == 0) return state.SkipWithError("the run in the child failed");
    const double growth_mib = static_cast<double>(figures[1] - figures[0]) / 1024.0;
    state.counters["peak_rss_MiB"] = static_cast<double>(figures[1]) / 1024.0;
    state.counters["growth_MiB"] = growth_mib;
    state.counters["growth_per_workbook_MiB"] = growth_mib / 2;
  }
}
BENCHMARK(BM_TwoLargeWorkbooksPeakMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace korvane::batch

BENCHMARK_MAIN();
