// Running the worksheet passes over texts in memory, for tests.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/sheet_op.h"
#include "sheet/sheet_scan.h"
#include "sheet/worksheet_scan.h"
#include "styles/format_set.h"
#include "support/streams.h"
#include "support/xml/xml_event.h"
#include "testing/memory_stream.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::testing {

inline constexpr std::string_view kSheetPart = "xl/worksheets/sheet1.xml";

// The bytes of one member of a workbook under core/testing/fixtures.
std::string fixture_member(std::string_view workbook, std::string_view member);

// The scan of one worksheet alone, with a budget of its own.
Result<SheetScan> scan_worksheet_alone(InputStream& stream, std::string_view part,
                                       const styles::FormatSet& invisible, const Limits& limits,
                                       ProgressCallback& progress,
                                       sheet::ConditionalFormatBlocks formats = sheet::ConditionalFormatBlocks::Held);

// The scan of one worksheet text; a failed scan fails the calling test.
SheetScan scan_text(std::string_view xml, const styles::FormatSet& invisible = {});

// The rewrite of a worksheet text, read and written in small pieces.
Result<std::string> rewrite_text(std::string_view xml, const SheetOp& op, const SheetScan& scan,
                                 const Limits& limits = {});
Status verify_text(std::string_view source, std::string_view candidate, const SheetOp& op, const SheetScan& scan,
                   const Limits& limits = {});

// The events of an XML text (without the end of input), and events written
// back as markup.
std::vector<xml::OwnedEvent> events_of(std::string_view xml);
std::string markup_of(const std::vector<xml::OwnedEvent>& events);

// The worksheet indented as pretty printers write it: every start, empty
// and end tag that follows markup on a line of its own, two spaces per
// level; element content with text in it is left alone.
std::string indented(std::string_view xml);

}  // namespace korvane::testing
