// The worksheet rewrite and its verification over a large generated
// worksheet (500 MB by default; KORVANE_SHEET_MB sets another size), and
// over crafted worksheets that try to make them hold much at once. The
// worksheet is made while it is read, so memory shows only what the passes
// hold; tools/bench/worksheet_passes_rss.sh runs each case alone and prints
// its peak resident memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sheet/sheet_passes.h"
#include "support/file.h"
#include "testing/generated_stream.h"

namespace korvane {
namespace {

using testing::GeneratedStream;

constexpr const char* kPart = "xl/worksheets/sheet1.xml";
constexpr std::uint64_t kRowBytes = 430;  // about, for the row count

std::uint64_t worksheet_mb() {
  const char* size = std::getenv("KORVANE_SHEET_MB");
  return size != nullptr ? std::strtoull(size, nullptr, 10) : 500;
}

// Ten value cells, two blanks and an empty string past column J per row.
GeneratedStream large_worksheet() {
  const std::uint64_t rows = worksheet_mb() * 1'000'000 / kRowBytes;
  return GeneratedStream(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<dimension ref=\"A1:N" + std::to_string(rows) + "\"/><sheetData>",
      [](std::uint64_t index, std::string& out) {
        const std::string r = std::to_string(index + 1);
        out += "<row r=\"" + r + "\">";
        for (int i = 0; i < 10; ++i) {
          const char column = static_cast<char>('A' + i);
          out += "<c r=\"";
          out += column;
          out += r + "\"><v>" + std::to_string((index * 31 + i * 7) % 100003) + "</v></c>";
        }
        out += "<c r=\"K" + r + "\" s=\"0\"/><c r=\"L" + r + "\"/><c r=\"N" + r + "\" t=\"str\"><v></v></c></row>";
      },
      rows, "</sheetData></worksheet>");
}

// Every lossless worksheet operation at once.
SheetOp lossless_op() {
  SheetOp op;
  op.last_col = 10;
  op.empty_cells = EmptyCellRule{EmptyCellRule::Kind::Invisible, {0}};
  op.drop_empty_strings = true;
  op.dimension = Dimension{10, 1};
  op.hoisted_styles = {{12, 0}};
  return op;
}

class FdOutput final : public OutputStream {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  IoStatus write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0) return IoError::from_errno(errno);
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }

 private:
  int fd_;
};

class FileInput final : public InputStream {
 public:
  explicit FileInput(const File& file) : file_(file) {}
  IoResult<std::size_t> read(std::span<char> buffer) override {
    auto read = file_.read_at(offset_, buffer);
    if (read) offset_ += *read;
    return read;
  }

 private:
  const File& file_;
  std::uint64_t offset_ = 0;
};

void report_peak_memory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// What making the worksheet costs alone, to subtract from the passes' times.
void BM_GenerateLargeWorksheet(benchmark::State& state) {
  std::uint64_t bytes = 0;
  std::vector<char> buffer(8192);
  for (auto _ : state) {
    GeneratedStream source = large_worksheet();
    while (source.read(buffer).value() != 0) {
    }
    bytes += source.produced();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_GenerateLargeWorksheet)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RewriteLargeWorksheet(benchmark::State& state) {
  FunctionProgress progress;
  const SheetOp op = lossless_op();
  const SheetScan scan;
  std::uint64_t bytes = 0;
  std::uint64_t written = 0;
  for (auto _ : state) {
    GeneratedStream source = large_worksheet();
    testing::CountingOutput out;
    const Status rewritten = sheet::rewrite_sheet(source, out, op, scan, kPart, Limits{}, progress);
    if (!rewritten) {
      state.SkipWithError(rewritten.error().display().c_str());
      return;
    }
    bytes += source.produced();
    written = out.written;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["output_mb"] = static_cast<double>(written) / 1e6;
  report_peak_memory(state);
}
BENCHMARK(BM_RewriteLargeWorksheet)->Unit(benchmark::kMillisecond)->Iterations(1);


// Crafted worksheets, each about a million of something.
enum class Crafted { ConditionalFormats, CellChildren, ColumnDefinitions, CellsWithoutReferences };

GeneratedStream crafted(Crafted kind) {
  constexpr std::uint64_t kMillion = 1'000'000;
  switch (kind) {
    case Crafted::ConditionalFormats:
      return GeneratedStream(
          "<worksheet><sheetData/>",
          [](std::uint64_t i, std::string& out) {
            out += "<conditionalFormatting sqref=\"A" + std::to_string(i + 1) +
                   "\"><cfRule type=\"cellIs\" priority=\"1\" operator=\"equal\"><formula>1</formula></cfRule>"
                   "</conditionalFormatting>";
          },
          kMillion, "</worksheet>");
    case Crafted::CellChildren:
      return GeneratedStream("<worksheet><sheetData><row r=\"1\"><c r=\"B1\"><v></v>",
                             [](std::uint64_t, std::string& out) { out += "<x/>"; }, kMillion,
                             "</c></row></sheetData></worksheet>");
    case Crafted::ColumnDefinitions:
      return GeneratedStream("<worksheet><cols>",
                             [](std::uint64_t i, std::string& out) {
                               out += "<col min=\"" + std::to_string(i % 16384 + 1) + "\" max=\"16384\" style=\"1\"/>";
                             },
                             kMillion, "</cols><sheetData/></worksheet>");
    case Crafted::CellsWithoutReferences:
      return GeneratedStream("<worksheet><sheetData><row r=\"1\">",
                             [](std::uint64_t, std::string& out) { out += "<c s=\"1\"><v></v></c>"; }, kMillion,
                             "</row></sheetData></worksheet>");
  }
  return GeneratedStream("", {}, 0, "");
}

SheetOp crafted_op(Crafted kind) {
  SheetOp op;
  op.drop_empty_strings = true;
  op.hoisted_styles = {{3, 1}};
  op.last_row = 1;
  op.last_col = 1;
  op.empty_cells = EmptyCellRule{EmptyCellRule::Kind::All, {}};
  // No merge plan for the million conditional formats: the scan, which
  // holds every block, refuses such a worksheet before planning
  // ("conditional-format bytes held for {part}"); here the passes show that
  // they stream the blocks without holding them.
  (void)kind;
  return op;
}

// A worksheet whose facts say some positions are guesses, as the scan of
// cells without references does.
SheetScan crafted_scan(Crafted kind) {
  SheetScan scan;
  if (kind == Crafted::CellsWithoutReferences) scan.unreferenced_cells = 1'000'000;
  return scan;
}

// Writes the rewrite of `source` into a temporary file and verifies it
// against a second generation of the same source; the outcome as text.
template <class MakeSource>
std::string rewrite_and_verify(MakeSource make_source, const SheetOp& op, const SheetScan& scan,
                               std::uint64_t& bytes) {
  FunctionProgress progress;
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "korvane_sheet_bench.xml";
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0600);
  if (fd < 0) return "cannot create the candidate file";
  File candidate(fd);
  FdOutput out(fd);
  GeneratedStream source = make_source();
  const Status rewritten = sheet::rewrite_sheet(source, out, op, scan, kPart, Limits{}, progress);
  bytes += source.produced();
  if (!rewritten) {
    std::filesystem::remove(path);
    return rewritten.error().display();
  }
  GeneratedStream again = make_source();
  FileInput written(candidate);
  const Status verified = sheet::verify_sheet(again, written, op, scan, kPart, Limits{}, progress);
  std::filesystem::remove(path);
  return verified ? "rewritten and verified" : verified.error().display();
}

void BM_CraftedWorksheet(benchmark::State& state) {
  const auto kind = static_cast<Crafted>(state.range(0));
  const SheetOp op = crafted_op(kind);
  const SheetScan scan = crafted_scan(kind);
  std::string outcome;
  std::uint64_t bytes = 0;
  for (auto _ : state) outcome = rewrite_and_verify([&] { return crafted(kind); }, op, scan, bytes);
  state.SetLabel(outcome);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  report_peak_memory(state);
}
void BM_RewriteAndVerifyLargeWorksheet(benchmark::State& state) {
  const SheetOp op = lossless_op();
  const SheetScan scan;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    const std::string outcome = rewrite_and_verify(large_worksheet, op, scan, bytes);
    if (outcome != "rewritten and verified") {
      state.SkipWithError(outcome.c_str());
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  report_peak_memory(state);
}
BENCHMARK(BM_RewriteAndVerifyLargeWorksheet)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_CraftedWorksheet)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
