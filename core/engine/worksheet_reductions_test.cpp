// The four worksheet reductions end to end on workbooks written by real
// producers: what each drops, what each keeps, and that every copy is
// rewritten, verified and read back strictly.
#include <gtest/gtest.h>

#include <regex>

#include "engine/shrink_workbook.h"
#include "support/zip/zip_reader.h"
#include "testing/scratch_dir.h"
#include "testing/zip_checks.h"
#include "transforms/reduction_words.h"

namespace korvane {
namespace {

using korvane::testing::ScratchDir;

constexpr std::string_view kSheet = "xl/worksheets/sheet1.xml";

std::filesystem::path fixture(std::string_view name) {
  return std::filesystem::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures" / name;
}

// One fixture shrunk under the given reduction words.
struct Shrunk {
  ScratchDir out;
  FileReport report;
  std::string sheet;  // the first worksheet of the published copy

  Shrunk(std::string_view name, const std::string& words) {
    BatchOptions options(out.path());
    options.selected = *transforms::parse_reduction_words({words});
    options.min_saving_fraction = 0;
    auto file = File::open_read(fixture(name));
    EXPECT_TRUE(file.ok());
    report = shrink_workbook(fixture(name), std::move(*file), out / name, options,
                             std::filesystem::file_size(fixture(name)), EventSink());
    EXPECT_EQ(report.outcome.name(), "shrunk") << name << " under " << words << ": " << report.outcome.text;
    if (report.outcome.name() == "shrunk") sheet = worksheet_of(out / name);
  }

  static std::string worksheet_of(const std::filesystem::path& path) {
    auto file = File::open_read(path);
    auto archive = zip::ZipReader::open(*file);
    auto member = archive->member_by_name(kSheet);
    EXPECT_TRUE(member.ok());
    return member.ok() ? *korvane::testing::read_to_end(*member) : std::string();
  }

  bool has_cell(std::string_view ref) const {
    return sheet.find("<c r=\"" + std::string(ref) + "\"") != std::string::npos;
  }
  // The cells of the copy below the given row.
  std::vector<std::string> cells_below(std::uint32_t row) const {
    std::vector<std::string> cells;
    static const std::regex cell(R"(<c r="([A-Z]+)(\d+)\")");
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), cell); it != std::sregex_iterator(); ++it) {
      if (std::stoul((*it)[2]) > row) cells.push_back((*it)[1].str() + (*it)[2].str());
    }
    return cells;
  }
  std::size_t count(std::string_view text) const {
    std::size_t n = 0;
    for (auto at = sheet.find(text); at != std::string::npos; at = sheet.find(text, at + 1)) ++n;
    return n;
  }
  bool saved_by(std::string_view key) const {
    return std::any_of(report.savings.begin(), report.savings.end(),
                       [&](const MeasuredSaving& saving) { return saving.id.key() == key && saving.bytes > 0; });
  }
};

using Cells = std::vector<std::string>;

TEST(WorksheetReductionsTest, UsedRangeDropsWhatShowsNothingAndKeepsWhatShows) {
  // Thirty rows of data; past them a number format and a font down to row
  // 100,000, five filled cells (H40:H44) and a filled row 60 whose two
  // styled cells would take the row's fill if they went.
  const Shrunk plain("styled_past_data.xlsx", "used-range");
  EXPECT_EQ(plain.cells_below(30), (Cells{"H40", "H41", "H42", "H43", "H44", "B60", "F60"}));
  EXPECT_NE(plain.sheet.find("<dimension ref=\"A1:H60\"/>"), std::string::npos);
  EXPECT_TRUE(plain.saved_by("used-range"));
  EXPECT_LT(plain.report.after_bytes * 3, plain.report.before_bytes);

  // Paint goes, but not the two unpainted cells of the filled row.
  const Shrunk aggressive("styled_past_data.xlsx", "used-range-aggressive");
  EXPECT_EQ(aggressive.cells_below(30), (Cells{"B60", "F60"}));
  EXPECT_NE(aggressive.sheet.find("<dimension ref=\"A1:F60\"/>"), std::string::npos);
  EXPECT_NE(aggressive.sheet.find("<row r=\"60\" customFormat=\"1\" s=\"5\">"), std::string::npos)
      << "a row with its own format stays";
}

// 120 blanks past the data (B8:G27) over a pattern fill with no type and
// no colour, which one reader fills solid white: where it is the fill of
// the blanks' format alone they show, and stay; where the Normal cell
// style has it too (fill 0, as openpyxl writes it) every cell shows it
// alike, and they go. Plain blanks below them go in both.
TEST(WorksheetReductionsTest, UsedRangeKeepsBlanksThatAReaderFillsWhite) {
  const struct {
    const char* fixture;
    std::size_t kept;
  } cases[] = {{"typeless_fill.xlsx", 120}, {"typeless_fill_0.xlsx", 0}};
  for (const auto& c : cases) {
    const Shrunk plain(c.fixture, "used-range");
    EXPECT_EQ(plain.cells_below(5).size(), c.kept) << c.fixture;
  }
}

// Yellow rows (row 3; every tenth of 60) that write A to H as blanks of
// format 0, and plain blanks past the data (J1; J1:M200): LibreOffice paints
// the rows' yellow past H only while some blank written with an s reaches
// past H. The first blank of the furthest column stays, and no other plain
// one.
TEST(WorksheetReductionsTest, TheBlankThatCarriesARowsPaintPastItsCellsStays) {
  const struct {
    const char* fixture;
    const char* kept;
    Cells dropped;
  } cases[] = {{"row_paint.xlsx", "J1", {}}, {"row_paint_sheet.xlsx", "M1", {"J1", "L1", "M2", "J200", "M200"}}};
  for (const auto& c : cases) {
    for (const char* words : {"used-range", "used-range-aggressive", "all"}) {
      const Shrunk copy(c.fixture, words);
      EXPECT_TRUE(copy.has_cell(c.kept)) << c.fixture << " under " << words;
      for (const std::string& gone : c.dropped) EXPECT_FALSE(copy.has_cell(gone)) << c.fixture << " " << gone;
      EXPECT_TRUE(copy.cells_below(60).empty()) << c.fixture << " under " << words;
    }
  }
}

TEST(WorksheetReductionsTest, PastedConditionalFormatsFoldIntoOneElementPerRule) {
  const Shrunk merged("cf_copies.xlsx", "conditional-formats");
  EXPECT_EQ(merged.count("<conditionalFormatting "), 2u);
  EXPECT_EQ(merged.count("sqref=\"C1:C300\""), 1u);
  EXPECT_EQ(merged.count("sqref=\"A1:A300\""), 1u);
  EXPECT_TRUE(merged.saved_by("conditional-formats"));
}

TEST(WorksheetReductionsTest, EmptyStringCellsGoAndEverythingElseStays) {
  const std::string source = Shrunk::worksheet_of(fixture("empty_strings.xlsx"));
  const Shrunk dropped("empty_strings.xlsx", "empty-strings");
  for (const char* ref : {"B2", "B3", "B17", "B18"}) EXPECT_FALSE(dropped.has_cell(ref)) << ref;
  for (const char* ref : {"A2", "C2", "D3", "B4"}) EXPECT_TRUE(dropped.has_cell(ref)) << ref;
  // Two empty-string cells in each of six groups of three rows.
  EXPECT_EQ(std::count(source.begin(), source.end(), '<') - std::count(dropped.sheet.begin(), dropped.sheet.end(), '<'),
            6 * (6 + 4));
}

TEST(WorksheetReductionsTest, WholeColumnRulesAndCentredTitlesStay) {
  const Shrunk all("kept_formats.xlsx", "all");
  EXPECT_EQ(all.count("<conditionalFormatting "), 2u);
  EXPECT_EQ(all.count("sqref=\"A:A\""), 1u);
  EXPECT_EQ(all.count("sqref=\"C:C\""), 1u);
  // The title in A1 is centred across B1:H1, past the data's three columns.
  const Shrunk plain("kept_formats.xlsx", "used-range");
  for (const char* ref : {"B1", "D1", "H1"}) EXPECT_TRUE(plain.has_cell(ref)) << ref;
}

TEST(WorksheetReductionsTest, IndentedLibreOfficeWorksheetUnderEachReduction) {
  for (const char* words : {"conditional-formats", "used-range", "empty-strings", "used-range-aggressive", "all"}) {
    const Shrunk shrunk("libreoffice_indented.xlsx", words);
    EXPECT_NE(shrunk.sheet.find("\n  <row r=\"1\""), std::string::npos) << words;
  }
}

}  // namespace
}  // namespace korvane
