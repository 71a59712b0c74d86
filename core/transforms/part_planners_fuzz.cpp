// Feeds arbitrary bytes, as the workbook part, a drawing, a pivot cache
// definition and a relationships part all at once, to the three planners
// that read part text: none may crash or read out of bounds, every cut must
// stay inside the part, and when the bytes read as XML with the XML reader,
// every part a planner rewrites must read as XML too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/xml/xml_reader.h"
#include "transforms/reductions.h"

namespace {

// Whether the whole text reads without an error, attributes included.
bool reads_as_xml(std::string_view text) {
  korvane::xml::Reader reader(text, korvane::xml::ReaderOptions::metadata());
  for (;;) {
    auto event = reader.next();
    if (!event.ok()) return false;
    if (event->kind() == korvane::xml::EventKind::EndOfInput) return true;
    if (!event->is_start_or_empty_tag()) continue;
    auto attributes = event->attributes();
    while (auto attribute = attributes.next()) {
      if (!attribute->ok()) return false;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  korvane::SourceWorkbook workbook;
  workbook.workbook_part = "xl/workbook.xml";
  for (const char* name : {"xl/workbook.xml", "xl/drawings/drawing1.xml", "xl/pivotCache/pivotCacheDefinition1.xml",
                           "xl/pivotCache/pivotCacheRecords1.xml"}) {
    korvane::Member member;
    member.name = name;
    member.size = size;
    workbook.members.push_back(member);
  }
  workbook.members[2].category = "pivot_cache_definition";
  workbook.members[3].category = "pivot_cache_records";
  const korvane::PartMap parts = {{"xl/workbook.xml", bytes},
                                  {"xl/drawings/drawing1.xml", bytes},
                                  {"xl/pivotcache/pivotcachedefinition1.xml", bytes},
                                  {"xl/pivotcache/_rels/pivotcachedefinition1.xml.rels", bytes},
                                  {"xl/worksheets/_rels/sheet1.xml.rels", bytes}};
  const korvane::Limits limits;
  const korvane::SheetScans sheets;
  const korvane::styles::FormatSet invisible;
  const korvane::PlanContext context{workbook, parts, limits, sheets, invisible};
  const bool well_formed = reads_as_xml(bytes);

  const korvane::transforms::DefinedNames names;
  const korvane::transforms::Shapes shapes;
  const korvane::transforms::PivotCacheRecords pivot;
  for (const korvane::Transform* transform : {static_cast<const korvane::Transform*>(&names),
                                              static_cast<const korvane::Transform*>(&shapes),
                                              static_cast<const korvane::Transform*>(&pivot)}) {
    const auto edits = transform->plan(context);
    if (!edits.ok()) continue;
    for (const korvane::Edit& edit : *edits) {
      const auto* replace = std::get_if<korvane::Edit::Replace>(&edit.action);
      if (replace && replace->bytes.size() > size) std::abort();
      if (replace && well_formed && !reads_as_xml(replace->bytes)) std::abort();
    }
    (void)transform->estimated_rewrite_savings(context, *edits);
  }
  return 0;
}
