// Scans arbitrary bytes as a worksheet and reads them as a table part: both
// must end in facts or an error, never a crash, whatever the bytes.
#include <cstdint>
#include <set>
#include <string_view>

#include "sheet/table_extent.h"
#include "sheet/worksheet_scan.h"
#include "testing/memory_stream.h"
#include "testing/worksheet_runs.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  testing::MemoryInputStream stream(bytes);
  const styles::FormatSet invisible = {0, 3};
  Limits limits;
  limits.metadata_xml_events = 100;  // 400,000 events at most per sheet
  FunctionProgress progress;
  (void)testing::scan_worksheet_alone(stream, "xl/worksheets/sheet1.xml", invisible, limits, progress);
  (void)sheet::table_extent(bytes, "xl/tables/table1.xml");
  return 0;
}
