// A worksheet's typed attributes spelled every way a writer may spell them:
// the row readers of the passes take each as XML Schema does, and a whole
// copy never drops a cell that keeps a row or column from showing its
// format on it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/shrink_workbook.h"
#include "sheet/cell_tag.h"
#include "sheet/worksheet_tags.h"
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

// Every reading of a row's customFormat: the style that the fast reader
// (read_row_tag) and the slow one (row_style) give the row, and whether a
// plain blank B1 in it, which holds the row's yellow off that cell, stays
// in every copy.
TEST(AttributeSpellings, RowFormatFlagsReadAsTheSchemaReadsThem) {
  constexpr std::optional<std::uint32_t> kYellow = 1;
  constexpr std::optional<std::uint32_t> kUnsure = sheet::kUnreadableStyle;
  constexpr std::optional<std::uint32_t> kPlain = std::nullopt;
  const struct {
    const char* custom_format;  // as written in the row tag
    std::optional<std::uint32_t> style;
  } cases[] = {
      {"1", kYellow},       {"&#49;", kYellow},      {"true", kYellow},
      {" 1", kYellow},      {"1 ", kYellow},          {"\t1", kYellow},  // a tab as written is a space
      {"&#9;1", kYellow},   {"&#32;1", kYellow},     {"&#10;1&#13;", kYellow},
      // XML Schema's true; a reader that matches the words exactly reads
      // any other value as a number, which makes a spaced true false.
      {" true", kUnsure},   {"true ", kUnsure},      {"&#9;true", kUnsure},
      // Not a flag: some reader styles the row, another does not.
      {"yes", kUnsure},     {"2", kUnsure},          {"", kUnsure},
      {"TRUE", kUnsure},    {"01", kUnsure},         {"1.0", kUnsure},
      {"0", kPlain},        {" 0", kPlain},          {"false ", kPlain},
  };
  for (const auto& c : cases) {
    const std::string row = "row r=\"1\" s=\"1\" customFormat=\"" + std::string(c.custom_format) + "\"";
    const xml::Event tag(xml::EventKind::StartTag, row);
    EXPECT_EQ(sheet::read_row_tag(tag).style, c.style) << row;
    EXPECT_EQ(sheet::row_style(tag), c.style) << row;

    const std::string body = "<sheetData><" + row + "><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"0\"/></row></sheetData>";
    for (const std::string& words : kWords) {
      const std::string copy = copied_sheet(body, words);
      EXPECT_EQ(copy.find("<c r=\"B1\" s=\"0\"/>") != std::string::npos, c.style != kPlain)
          << row << " under " << words << ": " << copy;
    }
  }
}

// Numbers with white space around them: style indexes, row numbers and a
// column's bounds and style. Each copy keeps the cell that shows otherwise
// than what it inherits and drops the one that shows the same.
TEST(AttributeSpellings, SpacedNumbersPlaceAndStyleCells) {
  const std::string data = "<c r=\"A1\"><v>1</v></c>";
  const struct {
    const char* what;
    std::string body;
    std::string kept;     // in every copy
    std::string dropped;  // from every copy
  } cases[] = {
      {"a yellow row's spaced style",
       "<sheetData><row r=\"1\" s=\"&#32;1\" customFormat=\"1\">" + data +
           "<c r=\"B1\" s=\"0\"/><c r=\"C1\" s=\"1\"/></row></sheetData>",
       "<c r=\"B1\" s=\"0\"/>", "<c r=\"C1\""},
      {"a cell's spaced style in a yellow row",
       "<sheetData><row r=\"1\" s=\"1\" customFormat=\"1\">" + data +
           "<c r=\"B1\" s=\"0 \"/><c r=\"C1\" s=\" 1\"/></row></sheetData>",
       "<c r=\"B1\" s=\"0 \"/>", "<c r=\"C1\""},
      {"a spaced row number",
       "<sheetData><row r=\" 1\" s=\"1\" customFormat=\"1\">" + data +
           "<c r=\"B1\" s=\"0\"/><c r=\"C1\" s=\"1\"/></row></sheetData>",
       "<c r=\"B1\" s=\"0\"/>", "<c r=\"C1\""},
      {"a yellow column's spaced bounds",
       "<cols><col min=\" 2\" max=\"3&#9;\" width=\"9\" style=\"1\"/></cols><sheetData><row r=\"1\">" + data +
           "<c r=\"B1\" s=\"0\"/><c r=\"C1\" s=\"1\"/></row></sheetData>",
       "<c r=\"B1\" s=\"0\"/>", "<c r=\"C1\""},
      {"a column's spaced style",
       "<cols><col min=\"2\" max=\"3\" width=\"9\" style=\"1 \"/></cols><sheetData><row r=\"1\">" + data +
           "<c r=\"B1\" s=\"0\"/><c r=\"C1\" s=\"1\"/></row></sheetData>",
       "<c r=\"B1\" s=\"0\"/>", "<c r=\"C1\""},
  };
  for (const auto& c : cases) {
    for (const std::string& words : kWords) {
      const std::string copy = copied_sheet(c.body, words);
      EXPECT_NE(copy.find(c.kept), std::string::npos) << c.what << " under " << words << ": " << copy;
      EXPECT_EQ(copy.find(c.dropped), std::string::npos) << c.what << " under " << words << ": " << copy;
    }
  }
}

}  // namespace
}  // namespace korvane
