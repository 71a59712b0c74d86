// Event iteration over a generated worksheet of about 200 MB, from memory
// and as a stream, with the heap allocations made per event counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/xml/xml_attributes.h"
#include "support/xml/xml_reader.h"
#include "support/xml/xml_writer.h"
#include "testing/memory_stream.h"
#include "vocabulary/memory_account.h"

namespace {

using namespace korvane;
using namespace korvane::xml;

// Bijective base 26, built from the last letter backward. Column 27 gives (27 - 1) % 26 = 0, which
// is 'A'; the column then becomes 26 / 26 = 1, which adds a second 'A', giving "AA". Column 20
// gives "T", and 0 gives an empty string.
std::string column_letters(unsigned column) {
  std::string letters;
  for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), char('A' + (column - 1) % 26));
  return letters;
}

// Rows of 20 cells: numbers, shared strings, formulas, styled blanks.
const std::string& worksheet() {
  // Built once, on the first call, and shared by every benchmark afterwards. So the time to build
  // it is not counted, and neither are its allocations, because run() calls this before the
  // charged scope begins.
  static const std::string text = [] {
    constexpr std::size_t kTarget = 200u << 20;
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<dimension ref=\"A1:T100000\"/><sheetData>";
    xml.reserve(kTarget + 4096);
    // The size is checked only between rows, so the text ends past the 200 MiB target by at most
    // one row and the closing tags.
    for (unsigned row = 1; xml.size() < kTarget; ++row) {
      const std::string r = std::to_string(row);
      // Nothing declares the x14ac prefix. worksheet() options do not track namespaces, so the
      // prefix is read as part of a plain name.
      xml += "<row r=\"" + r + "\" spans=\"1:20\" x14ac:dyDescent=\"0.25\">";
      for (unsigned column = 1; column <= 20; ++column) {
        const std::string ref = column_letters(column) + r;
        // The four shapes cycle through the row's 20 cells. For example, column 2's formula holds
        // "&amp;", which the reader splits into text, reference and text events.
        switch (column % 4) {
          case 0: xml += "<c r=\"" + ref + "\" s=\"3\"><v>" + std::to_string(row * column) + ".5</v></c>"; break;
          case 1: xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(row % 977) + "</v></c>"; break;
          case 2: xml += "<c r=\"" + ref + "\"><f>SUM(A" + r + ":B" + r + ")&amp;1</f><v>7</v></c>"; break;
          default: xml += "<c r=\"" + ref + "\" s=\"5\"/>"; break;
        }
      }
      xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    return xml;
  }();
  return text;
}

// Throws the writer's output away. DoNotOptimize keeps the write itself from being optimised out.
class NullOutput : public OutputStream {
 public:
  IoStatus write_all(std::string_view bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return {};
  }
};

enum class Work { Events, CellAttributes, CopyThrough };

// Returns the number of events, EndOfInput included. Any error aborts, since the generated text
// must always read cleanly.
std::size_t drain(Reader& reader, Work work) {
  std::size_t events = 0;
  NullOutput output;
  Writer writer(output);
  for (;;) {
    auto event = reader.next();
    if (!event.ok()) std::abort();
    ++events;
    if (event->kind() == EventKind::EndOfInput) return events;
    // Only CellAttributes looks inside tags: it searches each c tag's raw text, after the name,
    // for three attributes.
    if (work == Work::CellAttributes && event->is_start_or_empty_tag() && event->name() == "c") {
      benchmark::DoNotOptimize(find_attribute(event->raw(), event->name_length(), "r"));
      benchmark::DoNotOptimize(find_attribute(event->raw(), event->name_length(), "s"));
      benchmark::DoNotOptimize(find_attribute(event->raw(), event->name_length(), "t"));
    } else if (work == Work::CopyThrough) {
      if (!writer.write(*event).ok()) std::abort();
    }
    benchmark::DoNotOptimize(event->raw().data());
  }
}

void run(benchmark::State& state, bool streamed, Work work) {
  const std::string& text = worksheet();
  std::size_t events = 0;
  // Counts every allocation: each is charged to the account.
  MemoryAccount account(std::uint64_t{1} << 40);
  // The account's limit is 2^40 bytes, so no charge is ever refused. Allocations are charged only
  // while this scope is alive, which covers all of the measured iterations.
  const ChargedScope charged(account);
  for (auto _ : state) {
    // Each iteration builds a new reader, and a new stream in stream mode, so their setup
    // allocations count toward allocs/event.
    if (streamed) {
      testing::MemoryInputStream stream(text);
      Reader reader(stream, ReaderOptions::worksheet());
      events += drain(reader, work);
    } else {
      Reader reader(text, ReaderOptions::worksheet());
      events += drain(reader, work);
    }
  }
  const std::uint64_t allocated = account.charges();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["events/s"] = benchmark::Counter(double(events), benchmark::Counter::kIsRate);
  // Both figures are totals over every iteration, so the ratio is an average per event.
  state.counters["allocs/event"] = double(allocated) / double(events);
}

void BM_SliceEvents(benchmark::State& state) { run(state, false, Work::Events); }
void BM_StreamEvents(benchmark::State& state) { run(state, true, Work::Events); }
void BM_StreamCellAttributes(benchmark::State& state) { run(state, true, Work::CellAttributes); }
void BM_StreamCopyThrough(benchmark::State& state) { run(state, true, Work::CopyThrough); }

BENCHMARK(BM_SliceEvents)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_StreamEvents)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_StreamCellAttributes)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_StreamCopyThrough)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
