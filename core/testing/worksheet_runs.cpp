/*
 * Runs the worksheet scan, rewrite and verify passes over texts held in memory, and turns XML into
 * events and back for tests. A step that fails records a gtest failure and then answers an empty
 * value, so a bad fixture fails the test without stopping it. The rewrite and verify passes read
 * through SplitStream in small pieces of differing sizes, so tags and text fall across read
 * boundaries.
 */
#include "testing/worksheet_runs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "sheet/sheet_passes.h"
#include "sheet/worksheet_scan.h"
#include "support/file.h"
#include "support/xml/xml_reader.h"
#include "support/xml/xml_writer.h"
#include "support/zip/zip_reader.h"
#include "testing/memory_stream.h"
#include "testing/split_stream.h"
#include "vocabulary/progress_callback.h"

namespace korvane::testing {

std::string fixture_member(std::string_view workbook, std::string_view member) {
  // Fixtures are found under the source tree, so the tests do not depend on the working directory.
  const auto path = std::filesystem::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures" / workbook;
  auto file = File::open_read(path);
  EXPECT_TRUE(file.ok()) << path;
  if (!file) return {};
  auto archive = zip::ZipReader::open(*file);
  EXPECT_TRUE(archive.ok());
  if (!archive) return {};
  auto stream = archive->member_by_name(member);
  EXPECT_TRUE(stream.ok()) << member;
  if (!stream) return {};
  std::string bytes;
  std::vector<char> buffer(8192);
  for (;;) {
    auto read = stream->read(buffer);
    EXPECT_TRUE(read.ok());
    // A read of 0 bytes ends the member; a failed read returns only what came before it.
    if (!read || *read == 0) return bytes;
    bytes.append(buffer.data(), *read);
  }
}

Result<SheetScan> scan_worksheet_alone(InputStream& stream, std::string_view part,
                                       const styles::FormatSet& invisible, const Limits& limits,
                                       ProgressCallback& progress, sheet::ConditionalFormatBlocks formats) {
  sheet::ScanBudget budget(limits);
  return sheet::scan_worksheet(stream, part, invisible, limits, budget, progress, formats);
}

SheetScan scan_text(std::string_view xml, const styles::FormatSet& invisible) {
  MemoryInputStream stream(xml);
  FunctionProgress progress;
  auto scan = scan_worksheet_alone(stream, kSheetPart, invisible, Limits{}, progress);
  // On failure the error is shown, and an empty scan is returned so the test goes on with nothing
  // found.
  EXPECT_TRUE(scan.ok()) << scan.error().display();
  return scan.ok() ? std::move(scan).value() : SheetScan{};
}

Result<std::string> rewrite_text(std::string_view xml, const SheetOp& op, const SheetScan& scan,
                                 const Limits& limits) {
  // Pieces of 13 bytes cut tags and text at many points, so the rewrite is exercised on markup
  // split across reads.
  SplitStream stream(xml, 13);
  StringOutput out;
  FunctionProgress progress;
  KORVANE_TRY(sheet::rewrite_sheet(stream, out, op, scan, kSheetPart, limits, progress));
  return std::move(out.text);
}

Status verify_text(std::string_view source, std::string_view candidate, const SheetOp& op, const SheetScan& scan,
                   const Limits& limits) {
  // The two sizes differ, so the source and candidate streams do not break at the same offsets.
  SplitStream source_stream(source, 11);
  SplitStream candidate_stream(candidate, 17);
  FunctionProgress progress;
  return sheet::verify_sheet(source_stream, candidate_stream, op, scan, kSheetPart, limits, progress);
}

std::vector<xml::OwnedEvent> events_of(std::string_view xml) {
  xml::Reader reader(xml, xml::ReaderOptions::worksheet());
  std::vector<xml::OwnedEvent> events;
  for (;;) {
    auto event = reader.next();
    EXPECT_TRUE(event.ok()) << xml;
    // End of input is not stored, so markup_of writes back only real events; a reader error ends
    // the list early after failing the test.
    if (!event || event->kind() == xml::EventKind::EndOfInput) return events;
    events.emplace_back(*event);
  }
}

std::string markup_of(const std::vector<xml::OwnedEvent>& events) {
  std::string out;
  for (const xml::OwnedEvent& event : events) xml::append_event(out, event.view());
  return out;
}

std::string indented(std::string_view xml) {
  xml::Reader reader(xml, xml::ReaderOptions::worksheet());
  std::string out;
  // depth counts open start tags; last is the previous event's kind, EndOfInput before any event.
  std::size_t depth = 0;
  auto last = xml::EventKind::EndOfInput;
  const auto new_line = [&](std::size_t level) {
    out += '\n';
    out.append(2 * level, ' ');
  };
  const auto is_tag = [](xml::EventKind kind) {
    return kind == xml::EventKind::StartTag || kind == xml::EventKind::EmptyTag || kind == xml::EventKind::EndTag;
  };
  for (;;) {
    auto event = reader.next();
    if (!event || event->kind() == xml::EventKind::EndOfInput) return out;
    const xml::EventKind kind = event->kind();
    if (kind == xml::EventKind::StartTag || kind == xml::EventKind::EmptyTag) {
      // A nested start or empty tag goes on a new line only right after another tag, so one after
      // text stays in place; e.g. <a><b/></a> becomes <a>, then a new line with two spaces and
      // <b/>, then a new line with </a>.
      if (depth > 0 && is_tag(last)) new_line(depth);
      if (kind == xml::EventKind::StartTag) ++depth;
    } else if (kind == xml::EventKind::EndTag) {
      // An end tag gets its own line only after another element closed, so <v>1</v> and <a></a>
      // stay on one line.
      --depth;
      if (last == xml::EventKind::EndTag || last == xml::EventKind::EmptyTag) new_line(depth);
    }
    xml::append_event(out, *event);
    last = kind;
  }
}

}  // namespace korvane::testing
