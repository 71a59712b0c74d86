// Throughput of the ZIP writer against zlib alone at the same level, and of
// the member stream against Info-ZIP's `unzip -p`, on worksheet-like XML.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file.h"
#include "support/zip/zip_reader.h"
#include "support/zip/zip_writer.h"

namespace {

using korvane::IoResult;
using korvane::IoStatus;
using korvane::zip::ZipReader;
using korvane::zip::ZipWriter;

// This is the chunk size for feeding the writer, for zlib input and output, and for each read of
// the member stream.
constexpr std::size_t kPiece = 64 * 1024;  // the engine's copy buffer

// About 16 MiB of rows with numbers, shared-string indexes and formulas.
const std::string& sheet_xml() {
  // The document is built once on first use and shared by every benchmark and iteration.
  static const std::string xml = [] {
    std::string text = "<worksheet><sheetData>";
    std::uint32_t seed = 12345;
    // Rows are appended until the text reaches 16 MiB, so the last row may push it slightly past
    // that.
    for (int row = 1; text.size() < (16u << 20); ++row) {
      text += "<row r=\"" + std::to_string(row) + "\" spans=\"1:6\">";
      for (char column = 'A'; column <= 'F'; ++column) {
        // A fixed seed makes the pseudo-random content identical on every run.
        seed = seed * 1103515245 + 12345;
        const std::string ref = std::string(1, column) + std::to_string(row);
        // The top three bits choose the cell kind: 0 and 1 give a shared-string index (2 in 8), 2
        // gives a formula (1 in 8), and 3 to 7 give a decimal number (5 in 8).
        switch (seed >> 29) {
          case 0:
          case 1:
            text += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string((seed >> 8) % 500) + "</v></c>";
            break;
          case 2:
            text += "<c r=\"" + ref + "\"><f>SUM(A" + std::to_string(row) + ":E" + std::to_string(row) +
                    ")</f><v>" + std::to_string((seed >> 4) % 100000) + "</v></c>";
            break;
          default:
            text += "<c r=\"" + ref + "\" s=\"3\"><v>" + std::to_string((seed >> 6) % 1000000) + "." +
                    std::to_string(seed % 100) + "</v></c>";
        }
      }
      text += "</row>";
    }
    return text + "</sheetData></worksheet>";
  }();
  return xml;
}

// Keeps only the position, so that the figures measure compression alone.
class DiscardingOutput final : public korvane::SeekableOutput {
 public:
  IoStatus write_all(std::string_view bytes) override {
    position_ += bytes.size();
    length_ = std::max(length_, position_);
    return {};
  }
  IoResult<std::uint64_t> seek_from_start(std::uint64_t offset) override { return position_ = offset; }
  // A negative offset is added to the length, so -10 on 100 bytes gives position 90.
  IoResult<std::uint64_t> seek_from_end(std::int64_t offset) override { return position_ = length_ + offset; }
  IoResult<std::uint64_t> stream_position() override { return position_; }

 private:
  std::uint64_t position_ = 0;
  std::uint64_t length_ = 0;
};

void BM_ZlibDeflateLevel9(benchmark::State& state) {
  const std::string& input = sheet_xml();
  std::vector<char> output(kPiece);
  for (auto _ : state) {
    z_stream stream{};
    // This is level 9 with raw deflate (negative window bits) and memory level 8. The return
    // status is not checked.
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The loop condition is <= so that, when the size is an exact multiple of kPiece, a last empty
    // piece still carries Z_FINISH. At 128 KiB the offsets are 0, 64 KiB and 128 KiB, and only the
    // last is final.
    for (std::size_t offset = 0; offset <= input.size(); offset += kPiece) {
      const bool last = offset + kPiece > input.size();
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + offset));
      stream.avail_in = static_cast<uInt>(std::min(kPiece, input.size() - offset));
      int status;
      // The loop repeats while the output buffer came back full, since more output may be pending,
      // and for the last piece until Z_STREAM_END.
      do {
        stream.next_out = reinterpret_cast<Bytef*>(output.data());
        stream.avail_out = static_cast<uInt>(output.size());
        status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        benchmark::DoNotOptimize(output.data());
      } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    // The ratio is compressed bytes over input bytes, taken from this iteration's total_out before
    // deflateEnd.
    state.counters["ratio"] = double(stream.total_out) / double(input.size());
    deflateEnd(&stream);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(input.size()));
}
BENCHMARK(BM_ZlibDeflateLevel9)->Unit(benchmark::kMillisecond);

// Any failure aborts, because a benchmark has no way to report an error. The input is fed in
// kPiece chunks.
void write_archive(korvane::SeekableOutput& output, const std::string& input) {
  auto writer = ZipWriter::create(output);
  if (!writer.ok() || !writer->start_file("xl/worksheets/sheet1.xml", {}).ok()) std::abort();
  for (std::size_t offset = 0; offset < input.size(); offset += kPiece) {
    if (!writer->write_all(std::string_view(input).substr(offset, kPiece)).ok()) std::abort();
  }
  if (!writer->finish().ok()) std::abort();
}

void BM_ZipWriterLevel9(benchmark::State& state) {
  const std::string& input = sheet_xml();
  for (auto _ : state) {
    // Each iteration gets a fresh output, so positions start at 0 every time.
    DiscardingOutput output;
    write_archive(output, input);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(input.size()));
}
BENCHMARK(BM_ZipWriterLevel9)->Unit(benchmark::kMillisecond);

// A file-backed output for the archive that the reading benchmarks use.
class FileOutput final : public korvane::SeekableOutput {
 public:
  explicit FileOutput(int fd) : fd_(fd) {}
  IoStatus write_all(std::string_view bytes) override {
    if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    return {};
  }
  IoResult<std::uint64_t> seek_from_start(std::uint64_t offset) override {
    return static_cast<std::uint64_t>(::lseek(fd_, static_cast<off_t>(offset), SEEK_SET));
  }
  IoResult<std::uint64_t> seek_from_end(std::int64_t offset) override {
    return static_cast<std::uint64_t>(::lseek(fd_, offset, SEEK_END));
  }
  IoResult<std::uint64_t> stream_position() override {
    return static_cast<std::uint64_t>(::lseek(fd_, 0, SEEK_CUR));
  }

 private:
  int fd_;
};

// The archive file is written once, on first use, and shared by both reading benchmarks.
const std::filesystem::path& archive_path() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
    // mkstemp replaces the X characters in pattern in place, so pattern becomes the real path that
    // is returned below.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) std::abort();
    FileOutput output(fd);
    write_archive(output, sheet_xml());
    ::close(fd);
    // The temporary archive is removed when the program exits.
    std::atexit([] { std::filesystem::remove(archive_path()); });
    return std::filesystem::path(pattern);
  }();
  return path;
}

void BM_MemberStreamInflate(benchmark::State& state) {
  // The file is opened once, but each iteration opens the reader again, so the timing includes
  // parsing the central directory, inflating, and the final CRC check.
  auto file = korvane::File::open_read(archive_path());
  if (!file.ok()) std::abort();
  std::vector<char> buffer(kPiece);
  for (auto _ : state) {
    auto reader = ZipReader::open(*file);
    auto stream = reader->member(0);
    if (!stream.ok()) std::abort();
    for (;;) {
      auto count = stream->read(buffer);
      if (!count.ok()) std::abort();
      if (*count == 0) break;
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(sheet_xml().size()));
}
BENCHMARK(BM_MemberStreamInflate)->Unit(benchmark::kMillisecond);

void BM_UnzipPipe(benchmark::State& state) {
  // Single quotes protect the temporary path from the shell.
  const std::string command = "unzip -p '" + archive_path().string() + "' > /dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) std::abort();
    // Manual time is used because the work happens in a child process. The figure includes
    // starting the shell and unzip.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(sheet_xml().size()));
}
BENCHMARK(BM_UnzipPipe)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
