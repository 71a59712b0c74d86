// Reading a large styles part: the many formats that workbooks pile up when
// formats are copied between them.
#include <benchmark/benchmark.h>

#include <string>

#include "styles/invisible_formats.h"

namespace {

// Builds a part with formats / 10 fills, borders and cell styles and `formats` cell formats;
// formats must be at least 10, or the modulo by of_ten below has no divisor.
std::string styles_part(int formats) {
  std::string part = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fills>";
  for (int i = 0; i < formats / 10; ++i) {
    // Even-numbered fills have the pattern none and odd ones a solid yellow, so half the fills
    // draw.
    part += i % 2 ? "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/><bgColor indexed=\"64\"/></patternFill></fill>"
                  : "<fill><patternFill patternType=\"none\"/></fill>";
  }
  part += "</fills><borders>";
  for (int i = 0; i < formats / 10; ++i) {
    // Borders whose index leaves 1 when divided by 3 (1, 4, 7, …) have a thin left line; the rest
    // have only empty sides.
    part += i % 3 != 1 ? "<border><left/><right/><top/><bottom/><diagonal/></border>"
                  : "<border><left style=\"thin\"><color indexed=\"64\"/></left><right/><top/><bottom/><diagonal/></border>";
  }
  part += "</borders><cellStyleXfs>";
  for (int i = 0; i < formats / 10; ++i) {
    part += "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"" + std::to_string(i) + "\" borderId=\"0\"/>";
  }
  part += "</cellStyleXfs><cellXfs>";
  // Fill, border and base style step at strides 1, 7 and 3, so the formats mix them. For formats =
  // 100, format 23 takes fill 3, border 3 and cell style 7. Plain centre alignment is not centring
  // across the selection.
  for (int i = 0; i < formats; ++i) {
    const int of_ten = formats / 10;
    part += "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"" + std::to_string(i % of_ten) + "\" borderId=\"" +
            std::to_string((i / 7) % of_ten) + "\" xfId=\"" + std::to_string((i / 3) % of_ten) +
            "\" applyFont=\"1\"><alignment horizontal=\"center\" vertical=\"top\" wrapText=\"1\"/></xf>";
  }
  part += "</cellXfs></styleSheet>";
  return part;
}

void BM_InvisibleCellFormats(benchmark::State& state) {
  const std::string part = styles_part(static_cast<int>(state.range(0)));
  std::size_t found = 0;
  for (auto _ : state) {
    const auto invisible = korvane::styles::invisible_cell_formats(part);
    found = invisible.size();
    benchmark::DoNotOptimize(found);
  }
  // Bytes count the whole part once per iteration, and the invisible counter keeps the size found
  // by the last run.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * part.size()));
  state.counters["part_bytes"] = static_cast<double>(part.size());
  state.counters["invisible"] = static_cast<double>(found);
}
BENCHMARK(BM_InvisibleCellFormats)->Arg(100)->Arg(64000);

}  // namespace

BENCHMARK_MAIN();
