// Feeds arbitrary bytes to the strict metadata reader, the relationships
// parser and the workbook check: none may crash, leak or read out of bounds,
// whatever the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "opc/metadata_xml.h"
#include "opc/package.h"
#include "opc/relationships.h"
#include "opc/workbook_identity.h"

namespace {

// Reads every view and attribute the handler receives, so a sanitizer catches dangling or
// out-of-range data. The SIZE_MAX test keeps the sum in use.
korvane::Status touch_element(const korvane::opc::XmlElement& element) {
  std::size_t total = element.ns.size() + element.local.size() + element.open.size();
  for (const auto& [name, value] : element.attributes) total += name.ns.size() + name.local.size() + value.size();
  return total == SIZE_MAX ? korvane::Status(korvane::Error::invalid_package("impossible")) : korvane::Status();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  korvane::Limits limits;
  // Smaller limits keep the run for each input short.
  limits.metadata_xml_events = 20'000;
  limits.relationships = 1'000;
  korvane::FunctionProgress progress;

  (void)korvane::opc::read_metadata_xml(bytes, korvane::opc::XmlBudget::metadata(limits, "[Content_Types].xml"), progress, touch_element);

  // The same bytes then go to the relationships parser against a small name map, one entry of
  // which ends in a slash.
  const korvane::opc::NameMap names = {
      {"xl/workbook.xml", "xl/workbook.xml"},
      {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/media/", "xl/media/"},
  };
  std::uint64_t counter = 0;
  (void)korvane::opc::parse_relationships("xl/_rels/workbook.xml.rels", bytes, names, limits, progress, counter);

  // A package with one worksheet relationship and its content-type override gives check_workbook a
  // sheet to refer to.
  korvane::opc::Package package;
  package.workbook_relationships["rId1"] = {
      "rId1", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet",
      "xl/worksheets/sheet1.xml", false};
  package.content_types.overrides["xl/worksheets/sheet1.xml"] =
      "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
  // The workbook event budget is lowered as well before the workbook check.
  limits.workbook_xml_events = 20'000;
  (void)korvane::opc::check_workbook(package, bytes, limits, progress);
  // libFuzzer expects zero. Outcomes are ignored, and only crashes and sanitizer reports count.
  return 0;
}
