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

// A styles part with three fills (none, gray125, solid yellow), two
// borders (none, thin all round) and the cell formats `cell_xfs`.
std::string styles_part(const std::string& cell_xfs) {
  return "<styleSheet xmlns=\"" + std::string(testing::kSpreadsheetMain) +
         "\"><fonts count=\"1\"><font><sz val=\"11\"/></font></fonts>"
         "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill>"
         "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
         "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
         "<border><left style=\"thin\"/><right style=\"thin\"/><top style=\"thin\"/><bottom style=\"thin\"/>"
         "<diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs>" + cell_xfs + "</cellXfs></styleSheet>";
}

// Two cell formats: 0 draws nothing, 1 fills the cell yellow.
const std::string kYellowStyles = styles_part(
    "<xf fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>");

std::string workbook(const std::string& body, const std::string& styles) {
  const std::string main = testing::kSpreadsheetMain;
  return testing::one_sheet_workbook("<worksheet xmlns=\"" + main + "\">" + body + "</worksheet>", styles).bytes();
}

// The worksheet of the copy that `words` make of the workbook with `body`.
// Unless `must_change`, a workbook left unchanged gives its own worksheet
// as written.
std::string copied_sheet(const std::string& body, const std::string& words,
                         const std::string& styles = kYellowStyles, bool must_change = true) {
  ScratchDir in;
  ScratchDir out;
  const auto source = in.write("book.xlsx", workbook(body, styles));
  BatchOptions options(out.path());
  options.selected = *transforms::parse_reduction_words({words});
  options.min_saving_fraction = 0;
  auto file = File::open_read(source);
  EXPECT_TRUE(file.ok());
  const FileReport report = shrink_workbook(source, std::move(*file), out / "book.xlsx", options,
                                            std::filesystem::file_size(source), EventSink());
  if (!must_change && report.outcome.name() == "unchanged") return body;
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

// A sheet that hides every row it does not write (zeroHeight) shows each
// row it writes, even one with nothing but its number, spans and a blank: every
// copy keeps them all, and its dimension reaches the last. A zeroHeight
// that every reader takes for false leaves such rows free to go.
TEST(AttributeSpellings, HiddenRowSheetsKeepEveryRowTheyWrite) {
  std::string rows = "<row r=\"1\" spans=\"1:2\"><c r=\"A1\"><v>1</v></c></row>";
  for (int r = 2; r <= 30; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\" spans=\"1:2\"><c r=\"A" + n + "\" s=\"0\"/></row>";
  }
  rows += "<row r=\"31\" hidden=\"1\"/>";
  for (const char* zero_height : {"1", "true", " 1", "01", "TRUE", "x"}) {
    const std::string body = "<dimension ref=\"A1:A31\"/><sheetFormatPr defaultRowHeight=\"15\" zeroHeight=\"" +
                             std::string(zero_height) + "\"/><sheetData>" + rows + "</sheetData>";
    for (const std::string& words : kWords) {
      const std::string copy = copied_sheet(body, words, kYellowStyles, /*must_change=*/false);
      EXPECT_NE(copy.find("<row r=\"30\""), std::string::npos) << zero_height << " under " << words << ": " << copy;
      EXPECT_EQ(copy.find("<dimension ref=\"A1:A1\""), std::string::npos) << zero_height << ": " << copy;
    }
  }
  for (const char* zero_height : {"0", " false"}) {
    const std::string body = "<sheetFormatPr defaultRowHeight=\"15\" zeroHeight=\"" + std::string(zero_height) +
                             "\"/><sheetData>" + rows + "</sheetData>";
    const std::string copy = copied_sheet(body, "used-range");
    EXPECT_EQ(copy.find("<row r=\"30\""), std::string::npos) << zero_height << ": " << copy;
  }
}

// Painted blanks past the data whose paint some reader shows and another
// does not, or whose protection readers read apart: every copy keeps them.
TEST(AttributeSpellings, BlanksThatSomeReaderPaintsOrProtectsStay) {
  const std::string plain = "<xf fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
  const auto blanks = [](const std::string& before) {
    return before + "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"3\"><c r=\"B3\" s=\"1\"/></row>"
                    "</sheetData>";
  };
  const struct {
    const char* what;
    std::string styles;
    std::string before;  // what stands before sheetData
    std::vector<std::string> words;
  } cases[] = {
      // LibreOffice reads "2.0" as 2 (yellow), "1.0" as border 1.
      {"a fill id with a point", styles_part(plain + "<xf fillId=\"2.0\" borderId=\"0\" xfId=\"0\"/>"), "",
       {"used-range", "lossless"}},
      {"a fill id with an exponent", styles_part(plain + "<xf fillId=\"2e0\" borderId=\"0\" xfId=\"0\"/>"), "",
       {"used-range", "lossless"}},
      {"a border id with a point", styles_part(plain + "<xf fillId=\"0\" borderId=\"1.0\" xfId=\"0\"/>"), "",
       {"used-range", "lossless"}},
      // Gnumeric fills it solid red; LibreOffice leaves it empty.
      {"a pattern fill without a type",
       "<styleSheet xmlns=\"" + std::string(testing::kSpreadsheetMain) +
           "\"><fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill><fill><patternFill><fgColor rgb=\"FFFF0000\"/>"
           "<bgColor rgb=\"FFFF0000\"/></patternFill></fill></fills><borders count=\"1\"><border/></borders>"
           "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellXfs>" + plain +
           "<xf fillId=\"2\" borderId=\"0\" xfId=\"0\"/></cellXfs></styleSheet>",
       "", {"used-range", "lossless"}},
      // On a protected sheet LibreOffice and Gnumeric unlock these, the
      // schema locks them.
      {"a locked flag with spaces",
       styles_part(plain + "<xf fillId=\"0\" borderId=\"0\" xfId=\"0\" applyProtection=\"1\">"
                           "<protection locked=\" true \"/></xf>"),
       "", {"used-range", "lossless", "all"}},
      {"a locked flag after a no-break space",
       styles_part(plain + "<xf fillId=\"0\" borderId=\"0\" xfId=\"0\" applyProtection=\"1\">"
                           "<protection locked=\"&#160;true\"/></xf>"),
       "", {"used-range", "lossless", "all"}},
  };
  for (const auto& c : cases) {
    const bool protection = std::string(c.what).find("locked") != std::string::npos;
    const std::string body = blanks(c.before) + (protection ? "<sheetProtection sheet=\"1\"/>" : "");
    for (const std::string& words : c.words) {
      const std::string copy = copied_sheet(body, words, c.styles, /*must_change=*/false);
      EXPECT_NE(copy.find("<c r=\"B3\" s=\"1\"/>"), std::string::npos) << c.what << " under " << words << ": " << copy;
    }
  }
}

// A merge written in lower case merges in LibreOffice and Gnumeric: the
// bordered blanks inside it stay. A range with a part that does not read
// keeps every cell of its worksheet, also where the parts that read cover
// none of the blanks.
TEST(AttributeSpellings, RangesAreReadAsReadersReadThem) {
  const std::string styles = styles_part("<xf fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf fillId=\"0\" borderId=\"1\" xfId=\"0\"/>");
  std::string bordered;
  for (const char column : std::string("BCDEFGH")) bordered += "<c r=\"" + std::string(1, column) + "1\" s=\"1\"/>";
  const std::string data = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>" + bordered + "</row></sheetData>";
  for (const char* ref : {"a1:h1", "A1:h1", "$a$1:$H$1"}) {
    const std::string body = data + "<mergeCells count=\"1\"><mergeCell ref=\"" + std::string(ref) + "\"/></mergeCells>";
    for (const std::string& words : kWords) {
      const std::string copy = copied_sheet(body, words, styles, /*must_change=*/false);
      EXPECT_NE(copy.find(bordered), std::string::npos) << ref << " under " << words << ": " << copy;
    }
  }
  const std::vector<std::string> unread_ranges = {
      "<mergeCells count=\"1\"><mergeCell ref=\"A1:Sheet2!H1\"/></mergeCells>",
      "<dataValidations count=\"1\"><dataValidation sqref=\"A1:H\"/></dataValidations>",
      "<hyperlinks><hyperlink ref=\"Sheet2!A1:H1\" display=\"x\"/></hyperlinks>",
      "<hyperlinks><hyperlink ref=\"Sheet2!H1\" display=\"x\"/></hyperlinks>",
  };
  for (const std::string& unread : unread_ranges) {
    for (const std::string& words : kWords) {
      const std::string copy = copied_sheet(data + unread, words, styles, /*must_change=*/false);
      EXPECT_NE(copy.find(bordered), std::string::npos) << unread << " under " << words << ": " << copy;
    }
  }
}

}  // namespace
}  // namespace korvane
