// A worksheet's typed attributes spelled every way a writer may spell them:
// the passes take each as every reader takes it, or as unsure, and a whole
// copy never drops a cell that keeps a row or column from showing its
// format on it in any reader.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/shrink_workbook.h"
#include "sheet/cell_tag.h"
#include "sheet/worksheet_tags.h"
#include "support/typed_value_readings.h"
#include "support/zip/zip_reader.h"
#include "testing/one_sheet_workbook.h"
#include "testing/scratch_dir.h"
#include "testing/zip_checks.h"
#include "transforms/reduction_words.h"

namespace korvane {
namespace {

using korvane::testing::ScratchDir;

constexpr std::string_view kSheet = "xl/worksheets/sheet1.xml";
const std::vector<std::string> kWords = {"used-range", "lossless", "all"};

// A workbook of one worksheet with `body` in it and two cell formats: 0
// draws nothing, 1 fills the cell yellow.
std::string workbook(const std::string& body) {
  const std::string main = testing::kSpreadsheetMain;
  const std::string styles =
      "<styleSheet xmlns=\"" + main + "\"><fonts count=\"1\"><font><sz val=\"11\"/></font></fonts>"
      "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
      "<fill><patternFill patternType=\"gray125\"/></fill>"
      "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
      "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
      "<cellStyleXfs count=\"1\"><xf fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
      "<cellXfs count=\"2\"><xf fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
      "<xf fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/></cellXfs></styleSheet>";
  return testing::one_sheet_workbook("<worksheet xmlns=\"" + main + "\">" + body + "</worksheet>", styles).bytes();
}

// The worksheet of the copy that `words` make of the workbook with `body`.
std::string copied_sheet(const std::string& body, const std::string& words) {
  ScratchDir in;
  ScratchDir out;
  const auto source = in.write("book.xlsx", workbook(body));
  BatchOptions options(out.path());
  options.selected = *transforms::parse_reduction_words({words});
  options.min_saving_fraction = 0;
  auto file = File::open_read(source);
  EXPECT_TRUE(file.ok());
  const FileReport report = shrink_workbook(source, std::move(*file), out / "book.xlsx", options,
                                            std::filesystem::file_size(source), EventSink());
  EXPECT_EQ(report.outcome.name(), "shrunk") << words << ": " << report.outcome.text;
  if (report.outcome.name() != "shrunk") return "";
  auto copy = File::open_read(out / "book.xlsx");
  auto archive = zip::ZipReader::open(*copy);
  auto member = archive->member_by_name(kSheet);
  EXPECT_TRUE(member.ok());
  return member.ok() ? *testing::read_to_end(*member) : std::string();
}

// Every spelling of a row's customFormat that LibreOffice and Gnumeric
// were seen to read (support/typed_value_readings.h): the style that the
// fast reader (read_row_tag) and the slow one (row_style) give the row, and
// whether a plain blank B1 in it, which holds the row's yellow off that
// cell, stays in every copy. The row is yellow only where every reader and
// the schema take the flag for true, plain only where all take it for
// false; otherwise no cell matches it, and B1 stays.
TEST(AttributeSpellings, RowFormatFlagsAreSureOnlyWhereEveryReaderAgrees) {
  constexpr std::optional<std::uint32_t> kYellow = 1;
  constexpr std::optional<std::uint32_t> kUnsure = sheet::kUnreadableStyle;
  constexpr std::optional<std::uint32_t> kPlain = std::nullopt;
  for (const typed::ObservedReading& reading : typed::kFlagReadings) {
    const bool alike = reading.libreoffice == reading.gnumeric && reading.gnumeric == reading.schema;
    const std::optional<std::uint32_t> style = !alike ? kUnsure : reading.schema == 1 ? kYellow : kPlain;
    const std::string row = "row r=\"1\" s=\"1\" customFormat=\"" + std::string(reading.written) + "\"";
    const xml::Event tag(xml::EventKind::StartTag, row);
    EXPECT_EQ(sheet::read_row_tag(tag).style, style) << row;
    EXPECT_EQ(sheet::row_style(tag), style) << row;

    const std::string body = "<sheetData><" + row + "><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"0\"/></row></sheetData>";
    for (const std::string& words : kWords) {
      const std::string copy = copied_sheet(body, words);
      EXPECT_EQ(copy.find("<c r=\"B1\" s=\"0\"/>") != std::string::npos, style != kPlain)
          << row << " under " << words << ": " << copy;
    }
  }
}

// Numbers with white space around them: style indexes, row numbers and a
// column's bounds and style. White space before a number every reader
// skips: each copy keeps the cell that shows otherwise than what it
// inherits and drops the one that shows the same. White space after it
// Gnumeric refuses and LibreOffice does not: the blanks that either shows
// otherwise than the other (B1 plain under a yellow row or column, C1
// yellow) all stay.
TEST(AttributeSpellings, SpacedNumbersPlaceAndStyleCells) {
  const std::string data = "<c r=\"A1\"><v>1</v></c>";
  const std::string blanks = "<c r=\"B1\" s=\"0\"/><c r=\"C1\" s=\"1\"/>";
  const std::string b1 = "<c r=\"B1\" s=\"0\"/>";
  const std::string c1 = "<c r=\"C1\" s=\"1\"/>";
  const auto yellow_row = [&](const std::string& number, const std::string& style, const std::string& cells) {
    return "<sheetData><row r=\"" + number + "\" s=\"" + style + "\" customFormat=\"1\">" + data + cells +
           "</row></sheetData>";
  };
  const auto yellow_cols = [&](const std::string& min, const std::string& max, const std::string& style) {
    return "<cols><col min=\"" + min + "\" max=\"" + max + "\" width=\"9\" style=\"" + style +
           "\"/></cols><sheetData><row r=\"1\">" + data + blanks + "</row></sheetData>";
  };
  const struct {
    const char* what;
    std::string body;
    std::vector<std::string> kept;     // in every copy
    std::vector<std::string> dropped;  // from every copy
  } cases[] = {
      {"a yellow row's style after a space", yellow_row("1", "&#32;1", blanks), {b1}, {"<c r=\"C1\""}},
      {"a yellow row's style before a space", yellow_row("1", "1 ", blanks), {b1, c1}, {}},
      {"a yellow row's style before a line feed", yellow_row("1", "1&#10;", blanks), {b1, c1}, {}},
      {"a cell's spaced styles in a yellow row",
       yellow_row("1", "1", "<c r=\"B1\" s=\"0 \"/><c r=\"C1\" s=\" 1\"/>"), {"<c r=\"B1\" s=\"0 \"/>"},
       {"<c r=\"C1\""}},
      {"a row number after a space", yellow_row(" 1", "1", blanks), {b1}, {"<c r=\"C1\""}},
      {"a row number before a space", yellow_row("1 ", "1", blanks), {b1, c1}, {}},
      {"a yellow column's bounds after white space", yellow_cols(" 2", "&#9;3", "1"), {b1}, {"<c r=\"C1\""}},
      {"a yellow column's max before white space", yellow_cols("2", "3&#9;", "1"), {b1, c1}, {}},
      {"a yellow column's max before a space", yellow_cols("2", "3 ", "1"), {b1, c1}, {}},
      {"a column's style after a space", yellow_cols("2", "3", " 1"), {b1}, {"<c r=\"C1\""}},
      {"a column's style before a space", yellow_cols("2", "3", "1 "), {b1, c1}, {}},
  };
  for (const auto& c : cases) {
    for (const std::string& words : kWords) {
      const std::string copy = copied_sheet(c.body, words);
      for (const std::string& kept : c.kept) {
        EXPECT_NE(copy.find(kept), std::string::npos) << c.what << " under " << words << ": " << copy;
      }
      for (const std::string& dropped : c.dropped) {
        EXPECT_EQ(copy.find(dropped), std::string::npos) << c.what << " under " << words << ": " << copy;
      }
    }
  }
}

}  // namespace
}  // namespace korvane
