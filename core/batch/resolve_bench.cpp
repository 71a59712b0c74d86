// Expanding a large queued folder (listing, sorting, one identity per file)
// and finding the name collisions of a long file list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch/collisions.h"
#include "batch/resolve.h"

namespace korvane::batch {
namespace {

namespace fs = std::filesystem;

// A folder of `count` workbook files (and as many other files), made once.
class Folder {
 public:
  explicit Folder(int count) {
    std::string pattern = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    for (int i = 0; i < count; ++i) {
      std::ofstream(path_ / ("Book " + std::to_string(i) + ".xlsx")) << "x";
      std::ofstream(path_ / ("notes " + std::to_string(i) + ".txt")) << "x";
    }
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void BM_ResolveFolder(benchmark::State& state) {
  const Folder folder(static_cast<int>(state.range(0)));
  const std::vector<fs::path> inputs = {folder.path()};
  for (auto _ : state) benchmark::DoNotOptimize(resolve(inputs));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResolveFolder)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Collisions(benchmark::State& state) {
  std::vector<std::string> files;
  for (int i = 0; i < state.range(0); ++i) {
    files.push_back("/home/user/Documents/reports/" + std::to_string(i % 97) + "/Book " + std::to_string(i % 500) +
                    ".xlsx");
  }
  for (auto _ : state) benchmark::DoNotOptimize(collisions(files));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Collisions)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane::batch
BENCHMARK_MAIN();
