// Every pass that streams an XML part refuses one in another encoding than
// UTF-8 with a text that names the encoding and the part.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/element_strip.h"
#include "sheet/table_extent.h"
#include "styles/invisible_formats.h"
#include "testing/memory_stream.h"
#include "testing/split_stream.h"
#include "testing/worksheet_runs.h"

namespace korvane {
namespace {

using namespace std::string_literals;

// Widens each char to two bytes, low byte first, after the FF FE byte-order mark: "<a" becomes FF
// FE 3C 00 61 00. This holds only for ASCII text, which every fixture here is.
std::string utf16le(std::string_view text) {
  std::string out = "\xFF\xFE";
  // Braces pick the initializer-list constructor and give the two bytes c and zero; parentheses
  // would pick the count-and-char constructor instead.
  for (const char c : text) out += std::string{c, '\0'};
  return out;
}

// The big-endian form with no mark, zero byte first: "<" becomes 00 3C, so the encoding has to be
// told from the bytes themselves.
std::string utf16be(std::string_view text) {
  std::string out;
  for (const char c : text) out += std::string{'\0', c};
  return out;
}

constexpr std::string_view kWorksheet =
    "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
constexpr std::string_view kExternalLink =
    "<externalLink><externalBook><sheetDataSet><sheetData sheetId=\"0\"/></sheetDataSet></externalBook>"
    "</externalLink>";
// kExternalLink with its sheetDataSet element removed, the candidate the strip proof compares with
// the source.
constexpr std::string_view kExternalLinkStripped = "<externalLink><externalBook></externalBook></externalLink>";
constexpr std::string_view kTable = "<table ref=\"A1:D20\"><autoFilter ref=\"A1:D20\"/></table>";

// A part's text in some encoding.
using Encode = std::function<std::string(std::string_view)>;
// One pass over a part in the given form of its text: the display of its
// error, or "read".
using Pass = std::function<std::string(const Encode& encode)>;

// Maps a result to the word read or to its error's display text, so each pass returns one
// comparable string.
template <class T>
std::string outcome(const Result<T>& result) {
  return result.ok() ? "read" : result.error().display();
}

TEST(PartEncodingTest, EveryStreamedPassNamesTheEncodingAndThePart) {
  FunctionProgress progress;
  const std::string in_sheet = " in xl/worksheets/sheet1.xml";
  // Each pass encodes its own fixture text and names the part its errors must mention.
  const struct {
    const char* pass;
    Pass run;
    std::string part;
  } passes[] = {
      {"worksheet scan",
       [&](const Encode& encode) {
         const std::string text = encode(kWorksheet);
         testing::MemoryInputStream stream(text);
         return outcome(testing::scan_worksheet_alone(stream, testing::kSheetPart, {}, Limits{}, progress));
       },
       "xl/worksheets/sheet1.xml"},
      {"worksheet rewrite",
       [&](const Encode& encode) { return outcome(testing::rewrite_text(encode(kWorksheet), SheetOp{}, SheetScan{})); },
       "xl/worksheets/sheet1.xml"},
      {"worksheet verification",
       [&](const Encode& encode) {
         // The same encoded text stands for both sides; in UTF-8 it reads, so any refusal here
         // comes from the encoding.
         return outcome(testing::verify_text(encode(kWorksheet), encode(kWorksheet), SheetOp{}, SheetScan{}));
       },
       "xl/worksheets/sheet1.xml"},
      {"element strip",
       [&](const Encode& encode) {
         const std::string text = encode(kExternalLink);
         testing::SplitStream source(text, 3);
         testing::StringOutput out;
         return outcome(engine::strip_elements(source, out, "sheetDataSet", "xl/externalLinks/externalLink1.xml",
                                               Limits{}, progress));
       },
       "xl/externalLinks/externalLink1.xml"},
      {"element strip proof",
       [&](const Encode& encode) {
         const std::string text = encode(kExternalLink);
         testing::SplitStream source(text, 3);
         const std::string stripped = encode(kExternalLinkStripped);
         // The candidate is encoded the same way as the source, so both sides of the proof are in
         // one encoding.
         testing::SplitStream candidate(stripped, 3);
         return outcome(engine::verify_stripped(source, candidate, "sheetDataSet", "xl/externalLinks/externalLink1.xml",
                                                Limits{}, progress));
       },
       "xl/externalLinks/externalLink1.xml"},
      {"table extent",
       [&](const Encode& encode) { return outcome(sheet::table_extent(encode(kTable), "xl/tables/table1.xml")); },
       "xl/tables/table1.xml"},
  };
  // The UTF-16BE row has no mark yet expects the same UTF-16 text as the marked row; the last row,
  // a UTF-8 mark then a lowercase utf-8 declaration, must read.
  const struct {
    const char* name;
    Encode encode;
    std::string text;  // before " in {part}"; empty: read
  } encodings[] = {
      {"UTF-16LE with its mark", utf16le, "unsupported input: XML encoding other than UTF-8 (UTF-16)"},
      {"UTF-16BE without a mark", utf16be, "unsupported input: XML encoding other than UTF-8 (UTF-16)"},
      {"ISO-8859-1 declared",
       [](std::string_view text) { return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + std::string(text); },
       "unsupported input: XML encoding other than UTF-8 (ISO-8859-1)"},
      {"UTF-8 declared after a UTF-8 mark",
       [](std::string_view text) { return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>" + std::string(text); },
       ""},
  };
  for (const auto& pass : passes) {
    for (const auto& encoding : encodings) {
      // For example, ISO-8859-1 under the table pass expects the display text followed by " in
      // xl/tables/table1.xml".
      const std::string expected = encoding.text.empty() ? "read" : encoding.text + " in " + pass.part;
      // Six passes times four encodings give twenty-four checks, each labelled with the pass and
      // the encoding.
      EXPECT_EQ(pass.run(encoding.encode), expected) << pass.pass << ", " << encoding.name;
    }
  }
}

// The styles part is read for what it can tell: one in another encoding
// tells nothing, so no cell format counts as drawing nothing.
TEST(PartEncodingTest, AStylesPartInAnotherEncodingFindsNoInvisibleFormats) {
  // One cell format on an empty font, a none pattern fill and an empty border.
  const std::string styles =
      "<styleSheet><fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill><patternFill patternType=\"none\"/>"
      "</fill></fills><borders count=\"1\"><border/></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" "
      "fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
      "fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs></styleSheet>";
  // ASSERT first that the UTF-8 text does find invisible formats, so the two empty results below
  // come from the encoding and not from the styles.
  ASSERT_FALSE(styles::invisible_cell_formats(styles).empty());
  EXPECT_TRUE(styles::invisible_cell_formats(utf16le(styles)).empty());
  // A declared windows-1252 counts as another encoding too, though the rest of the text is plain
  // ASCII.
  EXPECT_TRUE(
      styles::invisible_cell_formats("<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + styles).empty());
}

}  // namespace
}  // namespace korvane
