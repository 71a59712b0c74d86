// Throughput of the strict metadata reader and of the relationships parser
// on parts of the size that large workbooks carry.
#include <benchmark/benchmark.h>

#include <string>

#include "opc/metadata_xml.h"
#include "opc/relationships.h"

namespace korvane::opc {
namespace {

// Builds a part with `count` worksheet relationships, rId1 to rIdN, each targeting
// worksheets/sheetN.xml.
std::string relationships_part(int count) {
  std::string part =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (int i = 1; i <= count; ++i) {
    part += R"(<Relationship Id="rId)" + std::to_string(i) +
            R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet)" +
            std::to_string(i) + R"(.xml"/>)";
  }
  return part + "</Relationships>";
}

void BM_ReadMetadataXml(benchmark::State& state) {
  const std::string part = relationships_part(int(state.range(0)));
  // Default limits: at 10,000 relationships the part makes about 40,000 element and attribute
  // events, well inside the default 500,000-event metadata budget.
  const XmlBudget budget = XmlBudget::metadata(Limits{}, "[Content_Types].xml");
  FunctionProgress progress;
  std::size_t elements = 0;
  // The handler only counts, so the timing is the reader's own work.
  const ElementHandler count = [&](const XmlElement&) {
    ++elements;
    return Status();
  };
  for (auto _ : state) {
    // DoNotOptimize on the result keeps the read from being dropped.
    benchmark::DoNotOptimize(read_metadata_xml(part, budget, progress, count).ok());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(part.size()));
}
BENCHMARK(BM_ReadMetadataXml)->Arg(100)->Arg(10'000);

void BM_ParseRelationships(benchmark::State& state) {
  const int count = int(state.range(0));
  const std::string part = relationships_part(count);
  // Every sheet the part targets is listed, as key and stored name, beside the workbook part.
  NameMap names{{"xl/workbook.xml", "xl/workbook.xml"}};
  for (int i = 1; i <= count; ++i) {
    const std::string name = "xl/worksheets/sheet" + std::to_string(i) + ".xml";
    names[name] = name;
  }
  FunctionProgress progress;
  for (auto _ : state) {
    // A fresh zero counter each iteration, so every run starts alike.
    std::uint64_t counter = 0;
    benchmark::DoNotOptimize(
        parse_relationships("xl/_rels/workbook.xml.rels", part, names, Limits{}, progress, counter).ok());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(part.size()));
  // Items are relationships, so the report gives relationships per second beside bytes per second.
  state.SetItemsProcessed(std::int64_t(state.iterations()) * count);
}
BENCHMARK(BM_ParseRelationships)->Arg(100)->Arg(10'000);

}  // namespace
}  // namespace korvane::opc

BENCHMARK_MAIN();
