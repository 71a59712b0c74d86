/*
 * Checks the styles-part readings on parts built by hand: which cell formats draw nothing, which
 * centre across the selection, how each format protects, and how format 0 stands to positions that
 * nothing styles. It also checks malformed input, the attribute reader and fixture workbooks. Most
 * tests wrap their lists with styles_part, which puts them in schema order around one font and a
 * Normal cell style on cell style 0. Table-driven tests run rows of a description, a part and the
 * expected result, and print the description and part when a row fails.
 */
#include "styles/invisible_formats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "opc/open_source.h"
#include "support/file.h"
#include "support/typed_value_readings.h"
#include "vocabulary/progress_callback.h"

namespace korvane::styles {
namespace {

using Formats = FormatSet;

// A pattern of none draws nothing, while the gray125 pattern below draws, so the two give a pair
// of fills that differ only in drawing.
constexpr const char* kNoFill = "<fill><patternFill patternType=\"none\"/></fill>";
constexpr const char* kGrayFill = "<fill><patternFill patternType=\"gray125\"/></fill>";
constexpr const char* kNoBorder = "<border><left/><right/><top/><bottom/><diagonal/></border>";
// No xfId here, so the base style is cell style 0, as the "xfId missing" case shows.
constexpr const char* kPlainXf = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>";

// A styles part in schema order with the given contents of its four lists.
std::string styles_part(const std::string& fills, const std::string& borders, const std::string& style_xfs,
                        const std::string& cell_xfs) {
  // The single cellStyle makes cell style 0 the Normal style's format. Tests that need another
  // Normal cut this element out and splice in their own.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<fonts count=\"1\"><font><sz val=\"11\"/></font></fonts>"
         "<fills>" + fills + "</fills><borders>" + borders + "</borders>"
         "<cellStyleXfs>" + style_xfs + "</cellStyleXfs><cellXfs>" + cell_xfs + "</cellXfs>"
         "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "</styleSheet>";
}

// Cell formats over the plain fill 0 and border 0 with one cell style.
std::string with_cell_xfs(const std::string& cell_xfs) {
  // Fill 0 draws nothing and fill 1 (gray) draws, so fillId 1 marks a visible format and fillId 2
  // lies out of range.
  return styles_part(std::string(kNoFill) + kGrayFill, kNoBorder, kPlainXf, cell_xfs);
}

// One row of a table: `what` names the row in a failure message, and `expected` is the set of
// cellXfs indexes that draw nothing.
struct Case {
  const char* what;
  std::string part;
  Formats expected;
};

TEST(InvisibleCellFormatsTest, FillsBordersAndBaseStyles) {
  const std::string plain = kPlainXf;
  // Traced rows. "pick the right fill and border" gives {1, 2}: format 0 sits on the gray fill 1,
  // and format 2, with no ids at all, falls back to fill 0, border 0 and cell style 0. In "ids
  // that do not read draw" only the seventh format, index 6, has a fillId that reads as a sure
  // number. In "a section split in two appends" the second fills list adds a solid fill 1, so
  // format 1 draws and only format 0 stays.
  const Case cases[] = {
      {"plain format over a 'none' pattern and style-less sides", with_cell_xfs(plain), {0}},
      {"gray pattern on fill 0", styles_part(kGrayFill, kNoBorder, kPlainXf, plain), {}},
      {"solid pattern with only colours", styles_part("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill>", kNoBorder, kPlainXf, plain), {}},
      // One reader fills a pattern fill without a type solid with its
      // colours, another leaves it empty.
      {"colours without a pattern type draw", styles_part("<fill><patternFill><fgColor rgb=\"FFFF0000\"/><bgColor indexed=\"64\"/></patternFill></fill>", kNoBorder, kPlainXf, plain), {}},
      {"a background colour alone without a pattern type draws", styles_part("<fill><x:patternFill><x:bgColor rgb=\"FFFF0000\"/></x:patternFill></fill>", kNoBorder, kPlainXf, plain), {}},
      {"colours with the pattern none draw nothing", styles_part("<fill><patternFill patternType=\"none\"><fgColor rgb=\"FFFF0000\"/></patternFill></fill>", kNoBorder, kPlainXf, plain), {0}},
      {"no pattern type and no colour draws nothing", styles_part("<fill><patternFill></patternFill></fill>", kNoBorder, kPlainXf, plain), {0}},
      {"gradient fill", styles_part("<fill><gradientFill degree=\"90\"><stop position=\"0\"><color theme=\"0\"/></stop></gradientFill></fill>", kNoBorder, kPlainXf, plain), {}},
      {"self-closing fill", styles_part("<fill/>", kNoBorder, kPlainXf, plain), {0}},
      {"fill with no children", styles_part("<fill></fill>", kNoBorder, kPlainXf, plain), {0}},
      {"self-closing border", styles_part(kNoFill, "<border/>", kPlainXf, plain), {0}},
      {"border with explicit 'none' sides", styles_part(kNoFill, "<border><left style=\"none\"/><right style=\"none\"></right></border>", kPlainXf, plain), {0}},
      {"left side drawn", styles_part(kNoFill, "<border><left style=\"thin\"/><right/></border>", kPlainXf, plain), {}},
      {"bottom side drawn, given as a start tag", styles_part(kNoFill, "<border><left/><bottom style=\"medium\"><color auto=\"1\"/></bottom></border>", kPlainXf, plain), {}},
      {"diagonal drawn", styles_part(kNoFill, "<border><diagonal style=\"dashed\"/></border>", kPlainXf, plain), {}},
      {"a style on any element counts", styles_part(kNoFill, "<border><x:whatever style=\"thin\"/></border>", kPlainXf, plain), {}},
      {"a style on the border element itself is no line", styles_part(kNoFill, "<border style=\"thin\"></border>", kPlainXf, plain), {0}},
      {"pick the right fill and border", with_cell_xfs("<xf fillId=\"1\" borderId=\"0\"/><xf fillId=\"0\" borderId=\"0\"/><xf/>"), {1, 2}},
      {"xfId missing uses cell style 0", with_cell_xfs("<xf fillId=\"0\" borderId=\"0\"/>"), {0}},
      {"xfId beyond the cell styles", with_cell_xfs("<xf fillId=\"0\" borderId=\"0\" xfId=\"1\"/>"), {}},
      {"fill id out of range", with_cell_xfs("<xf fillId=\"2\"/>"), {}},
      {"border id out of range", with_cell_xfs("<xf borderId=\"1\"/>"), {}},
      {"base style with a visible fill", styles_part(std::string(kNoFill) + kGrayFill, kNoBorder, "<xf fillId=\"1\"/>", plain), {}},
      {"base style with an out-of-range border", styles_part(kNoFill, kNoBorder, "<xf borderId=\"3\"/>", plain), {}},
      {"no cell styles", styles_part(kNoFill, kNoBorder, "", plain), {}},
      // An id that is not a sure number may point at a fill or border
      // that draws for some reader (one reads "2.0" as 2): it draws.
      {"ids that do not read draw", with_cell_xfs("<xf fillId=\"0.0\"/><xf borderId=\"0 \"/><xf xfId=\"0e0\"/><xf fillId=\"-1\"/><xf fillId=\"4294967296\"/><xf borderId=\"\"/><xf fillId=\"0\"/>"), {6}},
      {"white space before an id is skipped", with_cell_xfs("<xf fillId=\" 1\"/><xf fillId=\"&#9;0\" borderId=\"&#10;0\"/>"), {1}},
      {"ids with '+' and leading zeros", with_cell_xfs("<xf fillId=\"+01\"/><xf fillId=\"00\" xfId=\"+0\"/>"), {1}},
      {"escaped attribute values are unescaped", styles_part("<fill><patternFill patternType=\"&#110;one\"/></fill>", kNoBorder, kPlainXf, "<xf fillId=\"&#48;\"/>"), {0}},
      {"pattern type compared exactly", styles_part("<fill><patternFill patternType=\"None\"/></fill>", kNoBorder, kPlainXf, plain), {}},
      {"prefixed elements, local name after the last colon", "<x:styleSheet xmlns:x=\"urn:x\"><a:b:fills><x:fill><x:patternFill/></x:fill></a:b:fills><x:borders><x:border/></x:borders><x:cellStyleXfs><x:xf/></x:cellStyleXfs><x:cellXfs><x:xf/><x:xf x:fillId=\"7\"/></x:cellXfs><x:cellStyles><x:cellStyle builtinId=\"0\" xfId=\"0\"/></x:cellStyles></x:styleSheet>", {0, 1}},
      {"prefixed attribute names do not count", with_cell_xfs("<xf x:fillId=\"1\"/>"), {0}},
      {"xf start tags and their children", with_cell_xfs("<xf fillId=\"1\"><alignment/></xf><xf><protection locked=\"1\"></protection></xf>"), {1}},
      {"centred across the selection", with_cell_xfs("<xf><alignment horizontal=\"centerContinuous\"/></xf><xf><alignment horizontal=\"center\" vertical=\"top\"/></xf>"), {1}},
      {"base style centred across the selection", styles_part(kNoFill, kNoBorder, std::string(kPlainXf) + "<xf><x:alignment horizontal=\"centerContinuous\"></x:alignment></xf>", "<xf/><xf xfId=\"1\"/>"), {0}},
      {"alignment value compared exactly", with_cell_xfs("<xf><alignment horizontal=\"CenterContinuous\"/></xf><xf><alignment x:horizontal=\"centerContinuous\"/></xf>"), {0, 1}},
      {"only the cellXfs list is numbered", styles_part(kNoFill, kNoBorder, std::string(kPlainXf) + kPlainXf, "<xf xfId=\"1\"/>"), {0}},
      {"fills self-closing, in schema order", "<styleSheet><fills/><borders>" + std::string(kNoBorder) + "</borders><cellStyleXfs>" + kPlainXf + "</cellStyleXfs><cellXfs>" + kPlainXf + "</cellXfs></styleSheet>", {}},
      {"borders self-closing hides the later sections", "<styleSheet><fills>" + std::string(kNoFill) + "</fills><borders/><cellStyleXfs>" + kPlainXf + "</cellStyleXfs><cellXfs>" + kPlainXf + "</cellXfs></styleSheet>", {}},
      {"a section split in two appends", "<styleSheet><fills><fill/></fills><borders><border/></borders><fills><fill><patternFill patternType=\"solid\"/></fill></fills><cellStyleXfs><xf/></cellStyleXfs><cellXfs><xf/><xf fillId=\"1\"/></cellXfs></styleSheet>", {0}},
      {"a fill cut short by its section's end is dropped", "<styleSheet><fills><fill><fills></fills></fill></fills><borders><border/></borders><cellStyleXfs><xf/></cellStyleXfs><cellXfs><xf/></cellXfs></styleSheet>", {}},
      {"malformed attributes are skipped", with_cell_xfs("<xf fillId=1/><xf fillId=\"0\" fillId=\"1\"/>"), {0, 1}},
      {"comments, instructions and text are ignored", "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- a -- b --><styleSheet>\n <fills><?pi x?><fill>text<![CDATA[<patternFill patternType=\"solid\"/>]]></fill></fills><borders><border/></borders><cellStyleXfs><xf/></cellStyleXfs><cellXfs><xf/></cellXfs></styleSheet>", {0}},
      {"empty part", "", {}},
  };
  // Printing the part with the description shows which of the many built parts went wrong.
  for (const Case& c : cases) {
    EXPECT_EQ(invisible_cell_formats(c.part), c.expected) << c.what << "\n" << c.part;
  }
}

// Format 0 over a fill of the trials of typeless fills, its cell style or
// the Normal cell style holding it as the trial did: a reader fills the
// cell solid white where the others show nothing.
TEST(InvisibleCellFormatsTest, FormatsPaintedAsTheCellsThatAreNotWritten) {
  using typed::FillHolder;
  // Each observed reading puts its trial fill at fill 1. The reading's holder then decides where
  // that fill goes: on format 0 itself, on the Normal style's format (cell style 0), on both, or
  // on cell style 1 as format 0's own base.
  for (const typed::ObservedFillReading& reading : typed::kTypelessFillReadings) {
    const bool own = reading.holder == FillHolder::Format || reading.holder == FillHolder::Both;
    const bool normal = reading.holder == FillHolder::Normal || reading.holder == FillHolder::Both;
    // Cell style 0 is the one styles_part names Normal, so it takes fill 1 only when the Normal
    // style holds the trial. Cell style 1 always has fill 1, but a format is based on it only for
    // the CellStyle holder.
    const std::string style_xfs = std::string("<xf fillId=\"") + (normal ? "1" : "0") + "\"/><xf fillId=\"1\"/>";
    const std::string format = std::string("<xf fillId=\"") + (own ? "1" : "0") + "\" xfId=\"" +
                               (reading.holder == FillHolder::CellStyle ? "1" : "0") + "\"/>";
    const std::string part = styles_part(kNoFill + std::string(reading.fill), kNoBorder, style_xfs, format);
    // Format 0 stays invisible unless the reading is flagged as one where a reader paints the cell
    // otherwise than the unwritten cells around it.
    EXPECT_EQ(invisible_cell_formats(part), reading.gnumeric_differs ? Formats{} : Formats{0}) << part;
  }
  // The cells that are not written take the fill of the last cell style
  // with builtinId "0", and are not painted without one; where another
  // builtinId may read as 0, they may be painted either way.
  const std::string typeless = "<fill><patternFill/></fill>";
  // Cell style 0 is plain and cell style 1 is typeless. Format 0 is plain and format 1 is
  // typeless, so which of the two counts depends only on which style is Normal.
  const std::string style_xfs = "<xf fillId=\"0\"/><xf fillId=\"1\"/>";
  const std::string formats = "<xf fillId=\"0\"/><xf fillId=\"1\"/>";
  const auto with_cell_styles = [&](const std::string& cell_styles) {
    std::string part = styles_part(kNoFill + typeless, kNoBorder, style_xfs, formats);
    const std::size_t from = part.find("<cellStyles");
    // 13 is the length of "</cellStyles>", so the replacement covers the end tag as well. An empty
    // string removes the element entirely.
    return part.replace(from, part.find("</cellStyles>") + 13 - from, cell_styles);
  };
  // Traced rows. With Normal on the typeless cell style 1, the unwritten cells are painted as
  // format 1 is, so format 1 counts and the plain format 0 no longer does. Where a builtinId of "
  // 0" may also name cell style 1, either style may be Normal; neither format matches both, so the
  // set is empty.
  const Case cases[] = {
      {"no cell styles", with_cell_styles(""), {0}},
      {"Normal on the typeless fill", with_cell_styles("<cellStyles><cellStyle name=\"Normal\" xfId=\"1\" builtinId=\"0\"/></cellStyles>"), {1}},
      {"named Normal without builtinId", with_cell_styles("<cellStyles><cellStyle name=\"Normal\" xfId=\"1\"/></cellStyles>"), {0}},
      {"the last builtinId 0 counts", with_cell_styles("<cellStyles><cellStyle xfId=\"1\" builtinId=\"0\"/><cellStyle xfId=\"0\" builtinId=\"0\"/></cellStyles>"), {0}},
      {"another builtin style", with_cell_styles("<cellStyles><cellStyle xfId=\"0\" builtinId=\"0\"/><cellStyle xfId=\"1\" builtinId=\"3\"/></cellStyles>"), {0}},
      {"a builtinId that may read as 0", with_cell_styles("<cellStyles><cellStyle xfId=\"0\" builtinId=\"0\"/><cellStyle xfId=\"1\" builtinId=\" 0\"/></cellStyles>"), {}},
      {"Normal on a cell style that is not there", with_cell_styles("<cellStyles><cellStyle xfId=\"2\" builtinId=\"0\"/></cellStyles>"), {}},
      {"Normal on a cell style with a drawn fill", styles_part(kNoFill + std::string(kGrayFill), kNoBorder, "<xf fillId=\"1\"/><xf/>", "<xf xfId=\"1\"/>"), {}},
      {"a cell style that holds other elements", with_cell_styles("<cellStyles><cellStyle xfId=\"1\" builtinId=\"0\"><extLst><alignment horizontal=\"centerContinuous\"/></extLst></cellStyle></cellStyles>"), {1}},
  };
  // Each row is a whole part with its own cellStyles element, run through the same reading.
  for (const Case& c : cases) {
    EXPECT_EQ(invisible_cell_formats(c.part), c.expected) << c.what << "\n" << c.part;
  }
}

TEST(InvisibleCellFormatsTest, ProtectionCodesCoverEveryReading) {
  // Readings: own protection | the cell style's unless applied | the cell
  // style's without a protection child; 1 unlocked, 2 hidden, in each.
  constexpr std::uint8_t kUnlocked = 0b01'01'01;
  // Cell style 1 in the rows that use this is unlocked; cell style 0 stays the plain kPlainXf.
  const std::string unlocked_style = "<xf><protection locked=\"0\"/></xf>";
  // Unlike Case, each row keeps the two xf lists apart, and its expected value maps format index
  // to protection code.
  const struct {
    const char* what;
    std::string style_xfs;
    std::string cell_xfs;
    std::map<std::uint32_t, std::uint8_t> expected;
  } cases[] = {
      {"no protection anywhere", kPlainXf, "<xf/><xf applyProtection=\"1\"/>", {}},
      {"locked and shown, said outright", kPlainXf,
       "<xf applyProtection=\"1\"><protection locked=\"1\" hidden=\"false\"/></xf>", {}},
      {"unlocked and applied", kPlainXf, "<xf applyProtection=\"true\"><protection locked=\"0\"/></xf>",
       {{0, kUnlocked}}},
      {"unlocked, not applied", kPlainXf, "<xf><protection locked=\" false \"/></xf>", {{0, 0b01'00'01}}},
      {"hidden", kPlainXf, "<xf applyProtection=\"1\"><x:protection hidden=\"1\"/></xf>", {{0, 0b10'10'10}}},
      {"unlocked cell style, no protection of its own", std::string(kPlainXf) + unlocked_style, "<xf xfId=\"1\"/>",
       {{0, 0b01'01'00}}},
      {"unlocked cell style, own protection applied", std::string(kPlainXf) + unlocked_style,
       "<xf xfId=\"1\" applyProtection=\"1\"><protection/></xf>", {}},
      {"unlocked cell style, own protection not applied", std::string(kPlainXf) + unlocked_style,
       "<xf xfId=\"1\"><protection/></xf>", {{0, 0b00'01'00}}},
      {"cell style out of range", kPlainXf, "<xf xfId=\"7\"/>", {}},
      // Flags that readers read apart (support/typed_value_readings.h).
      {"a locked that is not sure", kPlainXf,
       "<xf applyProtection=\"1\"><protection locked=\" true \"/></xf><xf><protection locked=\"TRUE\"/></xf>"
       "<xf><protection locked=\"&#160;true\"/></xf><xf><protection hidden=\"01\"/></xf>",
       {{0, kUnsureProtection}, {1, kUnsureProtection}, {2, kUnsureProtection}, {3, kUnsureProtection}}},
      {"an unsure flag of a cell style that counts", std::string(kPlainXf) + "<xf><protection locked=\"no\"/></xf>",
       "<xf xfId=\"1\"/><xf xfId=\"1\" applyProtection=\"1\"><protection/></xf>",
       {{0, kUnsureProtection}}},
      {"a cell style that does not read", std::string(kPlainXf) + unlocked_style,
       "<xf xfId=\"1.0\"/><xf xfId=\"1.0\" applyProtection=\"1\"><protection/></xf>", {{0, kUnsureProtection}}},
      {"an unsure applyProtection between protections that differ", std::string(kPlainXf) + unlocked_style,
       "<xf xfId=\"1\" applyProtection=\"yes\"><protection/></xf>"
       "<xf applyProtection=\"yes\"><protection locked=\"0\"/></xf><xf applyProtection=\"yes\"/>",
       {{0, kUnsureProtection}, {1, kUnsureProtection}}},
      {"protection deeper in the format does not count", kPlainXf,
       "<xf applyProtection=\"1\"><extLst><protection locked=\"0\"/></extLst></xf>", {}},
  };
  // Fills and borders stay plain, so only protection varies between rows.
  for (const auto& c : cases) {
    const std::string part = styles_part(kNoFill, kNoBorder, c.style_xfs, c.cell_xfs);
    EXPECT_EQ(cell_protections(part), c.expected) << c.what << "\n" << part;
  }
  // The stray </x> end tag makes the part malformed, so the map is empty even though the format is
  // unlocked.
  EXPECT_TRUE(cell_protections("<styleSheet><cellXfs><xf><protection locked=\"0\"/></xf></x></styleSheet>").empty())
      << "malformed";
}

// Format 0 against a position that nothing styles, which shows the Normal
// cell style's format: cell style format 0 plain, 1 yellow, 2 with a
// border, 3 unlocked, 4 typeless, as named by the cell styles.
TEST(InvisibleCellFormatsTest, Format0AgainstTheNormalCellStyle) {
  // Fill 0 is none, fill 1 gray, fill 2 solid yellow and fill 3 a typeless pattern.
  const std::string fills = std::string(kNoFill) + kGrayFill +
                            "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill>"
                            "<fill><patternFill/></fill>";
  // Border 1 has a thick bottom line; border 0 draws nothing.
  const std::string borders = std::string(kNoBorder) + "<border><bottom style=\"thick\"/></border>";
  const std::string style_xfs = "<xf/><xf fillId=\"2\"/><xf borderId=\"1\"/><xf><protection locked=\"0\"/></xf>"
                                "<xf fillId=\"3\"/>";
  // Splices the given cellStyles text over the one styles_part writes; 13 is again the length of
  // "</cellStyles>".
  const auto part = [&](const std::string& cell_xfs, const std::string& cell_styles) {
    std::string styles = styles_part(fills, borders, style_xfs, cell_xfs);
    const std::size_t from = styles.find("<cellStyles");
    return styles.replace(from, styles.find("</cellStyles>") + 13 - from, cell_styles);
  };
  const std::string normal = "<cellStyles><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
  // The xfId is written exactly as given, so rows can pass ids that do not read as numbers.
  const auto normal_on = [](const char* xf_id) {
    return std::string("<cellStyles><cellStyle name=\"Normal\" xfId=\"") + xf_id + "\" builtinId=\"0\"/></cellStyles>";
  };
  // Draws alike, protects alike, the unstyled position draws nothing.
  const struct {
    const char* what;
    std::string part;
    // Traced rows. "Normal yellow, format 0 its very fill" draws alike, because format 0 takes
    // fill 2 and is based on cell style 1, the one Normal names. "the same fill on another base"
    // has the same fill with xfId 0, which does not draw alike. For "a builtinId of x", cell style
    // 1 may be Normal, so drawing agrees for only one candidate, while protection agrees for both.
    Format0AsUnwritten expected;
  } cases[] = {
      {"both plain", part(kPlainXf, normal), {true, true, true}},
      {"no cell styles: a plain position", part(kPlainXf, ""), {true, true, true}},
      {"format 0 yellow, Normal plain", part("<xf fillId=\"2\"/>", normal), {false, true, true}},
      {"format 0 with a border, Normal without", part("<xf borderId=\"1\"/>", normal), {false, true, true}},
      {"format 0 unlocked and hidden, Normal locked",
       part("<xf applyProtection=\"1\"><protection locked=\"0\" hidden=\"1\"/></xf>", normal), {true, false, true}},
      {"Normal yellow, format 0 plain on it", part("<xf xfId=\"1\"/>", normal_on("1")), {false, true, false}},
      {"Normal yellow, format 0 its very fill", part("<xf fillId=\"2\" xfId=\"1\"/>", normal_on("1")),
       {true, true, false}},
      {"the same fill on another base", part("<xf fillId=\"2\"/>", normal_on("1")), {false, true, false}},
      {"Normal with a border", part("<xf/>", normal_on("2")), {false, true, false}},
      {"Normal unlocked, format 0 on it", part("<xf xfId=\"3\"/>", normal_on("3")), {true, false, true}},
      {"both unlocked, as every reading takes it",
       part("<xf xfId=\"3\" applyProtection=\"1\"><protection locked=\"0\"/></xf>", normal_on("3")),
       {true, true, true}},
      // One reader paints typeless patterns white: format 0's own, and the
      // unwritten cells' where the Normal style's fill is one.
      {"both typeless", part("<xf fillId=\"3\" xfId=\"4\"/>", normal_on("4")), {true, true, true}},
      {"format 0 typeless, Normal plain", part("<xf fillId=\"3\"/>", normal), {false, true, true}},
      {"Normal typeless, format 0 plain", part("<xf xfId=\"4\"/>", normal_on("4")), {false, true, true}},
      {"format 0 typeless without a Normal", part("<xf fillId=\"3\"/>", ""), {false, true, true}},
      // Which style is Normal.
      {"Normal without xfId", part(kPlainXf, "<cellStyles><cellStyle name=\"Normal\" builtinId=\"0\"/></cellStyles>"),
       {false, false, false}},
      {"an xfId with a space", part(kPlainXf, normal_on("0 ")), {false, false, false}},
      {"an xfId that is no number", part(kPlainXf, normal_on("x")), {false, false, false}},
      {"Normal on a format that is not there", part(kPlainXf, normal_on("9")), {false, false, false}},
      {"the last builtinId 0 counts",
       part(kPlainXf, "<cellStyles><cellStyle xfId=\"1\" builtinId=\"0\"/><cellStyle xfId=\"0\" builtinId=\"0\"/></cellStyles>"),
       {true, true, true}},
      {"a builtinId of x may be Normal",
       part(kPlainXf, "<cellStyles><cellStyle xfId=\"0\" builtinId=\"0\"/><cellStyle xfId=\"1\" builtinId=\"x\"/></cellStyles>"),
       {false, true, false}},
      {"an empty builtinId may be Normal",
       part(kPlainXf, "<cellStyles><cellStyle xfId=\"3\" builtinId=\"\"/><cellStyle xfId=\"0\" builtinId=\"0\"/></cellStyles>"),
       {true, false, true}},
      {"another builtin style",
       part(kPlainXf, "<cellStyles><cellStyle xfId=\"0\" builtinId=\"0\"/><cellStyle xfId=\"1\" builtinId=\"3\"/></cellStyles>"),
       {true, true, true}},
      {"a cellStyle nested in another is none",
       part(kPlainXf, "<cellStyles><cellStyle xfId=\"0\" builtinId=\"0\"/><cellStyle xfId=\"2\" builtinId=\"3\">"
                      "<cellStyle xfId=\"1\" builtinId=\"0\"/></cellStyle></cellStyles>"),
       {true, true, true}},
      {"a cellStyle's children are not a format's",
       part("<xf xfId=\"4\"/>", "<cellStyles><cellStyle xfId=\"0\" builtinId=\"0\"><protection locked=\"0\"/>"
                                 "<alignment horizontal=\"centerContinuous\"/></cellStyle></cellStyles>"),
       {true, true, true}},
      {"no cell formats", part("", normal), {false, false, false}},
      {"malformed", "<styleSheet><cellXfs><xf/></x></styleSheet>", {false, false, false}},
  };
  // Comparing the fields one by one names the flag that differs in a failure.
  for (const auto& c : cases) {
    const Format0AsUnwritten got = format0_as_unwritten(c.part);
    EXPECT_EQ(got.draws_alike, c.expected.draws_alike) << c.what;
    EXPECT_EQ(got.protects_alike, c.expected.protects_alike) << c.what;
    EXPECT_EQ(got.unstyled_draws_nothing, c.expected.unstyled_draws_nothing) << c.what;
  }
}

// A fill of several patterns: readers take one of them (one reader the
// last), so it may draw.
TEST(InvisibleCellFormatsTest, SeveralPatternsInOneFillMayDraw) {
  // Fill 0 holds a typeless pattern and then a pattern of none; fill 2 is a single typeless
  // pattern. Format 0 lies on fill 0, and fill 0 is also the Normal style's fill, so neither
  // format can be sure to draw nothing.
  const std::string normal_fill = "<fill><patternFill/><patternFill patternType=\"none\"/></fill>";
  const std::string part = styles_part(normal_fill + kGrayFill + "<fill><patternFill/></fill>", kNoBorder, kPlainXf,
                                       "<xf/><xf fillId=\"2\"/>");
  EXPECT_EQ(invisible_cell_formats(part), Formats{});
  // Even two patterns of none in one fill leave format 1 out; only format 0, on the single none
  // fill, stays.
  EXPECT_EQ(invisible_cell_formats(styles_part(std::string(kNoFill) + "<fill><patternFill patternType=\"none\"/>"
                                               "<patternFill patternType=\"none\"/></fill>",
                                               kNoBorder, kPlainXf, "<xf/><xf fillId=\"1\"/>")),
            Formats{0});
}

// A format whose cell style does not read may be based on any of them, the
// centred one included.
TEST(InvisibleCellFormatsTest, CentredFormatsByTheirOwnOrTheirCellStyle) {
  const std::string centred_style = "<xf><alignment horizontal=\"centerContinuous\"/></xf>";
  // Format 0 is plain, format 1 is based on the centred cell style 1, format 2's xfId does not
  // read, format 3's points nowhere, and format 4 is centred on its own. The expected set is {1,
  // 2, 4}, so the out-of-range base does not make format 3 centred.
  const std::string part = styles_part(kNoFill, kNoBorder, std::string(kPlainXf) + centred_style,
                                       "<xf/><xf xfId=\"1\"/><xf xfId=\"1.0\"/><xf xfId=\"7\"/>" + centred_style);
  EXPECT_EQ(centred_cell_formats(part), (FormatSet{1, 2, 4}));
  // Here the only cell style is plain, so an xfId that does not read can reach no centred style.
  EXPECT_EQ(centred_cell_formats(styles_part(kNoFill, kNoBorder, kPlainXf, "<xf xfId=\"x\"/>")), FormatSet{});
}

TEST(InvisibleCellFormatsTest, MalformedXmlGivesNothing) {
  // Establishes a part that reads as {0} before breaking it, so each empty result comes from the
  // fault alone.
  const std::string sound = with_cell_xfs(kPlainXf);
  ASSERT_EQ(invisible_cell_formats(sound), Formats{0});
  const Case cases[] = {
      {"mismatched end tag after the sections", sound.substr(0, sound.size() - 13) + "</wrong>", {}},
      {"unclosed tag at the end", sound + "<extLst", {}},
      {"stray end tag", sound + "</styleSheet>", {}},
      {"attribute value not closed", sound.substr(0, sound.size() - 13) + "<a b=\"1></styleSheet>", {}},
      {"fault before the sections", "<styleSheet><fonts></font>" + sound.substr(sound.find("<fills>")), {}},
      {"unclosed comment", sound + "<!-- ", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(invisible_cell_formats(c.part), c.expected) << c.what << "\n" << c.part;
  }
}

TEST(InvisibleCellFormatsTest, StylePartAttrReadsAsWorksheetAttributes) {
  // An empty tag given as its name followed by raw attribute text: a prefixed patternType, two
  // unprefixed ones and an entity that XML does not predefine.
  const xml::Event tag(xml::EventKind::EmptyTag,
                       "patternFill x:patternType=\"solid\" patternType=\"a&#10;\tb\" patternType=\"c\" "
                       "fgColor=\"&nbsp;\"");
  // The first of the duplicate attributes is taken. The character reference &#10; stays a line
  // feed, while the literal tab becomes a space.
  EXPECT_EQ(style_part_attr(tag, "patternType"), "a\n b");  // a referenced line feed stays
  EXPECT_EQ(style_part_attr(tag, "x:patternType"), "solid");
  // An entity that XML does not define is left exactly as written.
  EXPECT_EQ(style_part_attr(tag, "fgColor"), "&nbsp;");
  EXPECT_EQ(style_part_attr(tag, "bgColor"), std::nullopt);
}

// The styles parts that common producers write: every one has format 0
// plain, and a bold format (xlsxwriter's second) is as invisible as it.
TEST(InvisibleCellFormatsTest, StylesOfOtherProducers) {
  struct Fixture {
    const char* name;
    Formats expected;
  };
  // Expected sets per fixture: in one of them the second format, a bold one, draws nothing as
  // well, since fonts are not looked at.
  for (const Fixture& fixture : {Fixture{"openpyxl.xlsx", {0}}, Fixture{"xlsxwriter.xlsx", {0, 1}},
                                 Fixture{"libreoffice.xlsx", {0}}}) {
    SCOPED_TRACE(fixture.name);
    // Fixtures are found under the source directory compiled into the test, so the test does not
    // depend on the working directory.
    auto file = File::open_read(std::filesystem::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures" / fixture.name);
    ASSERT_TRUE(file.ok()) << file.error().text;
    FunctionProgress progress;
    // Opens the fixture as a whole workbook under default limits. Its metadata then holds the text
    // of each part, keyed by path.
    const auto workbook = open_source(*file, Limits{}, progress);
    ASSERT_TRUE(workbook.ok()) << workbook.error();
    const auto styles = workbook->metadata.find("xl/styles.xml");
    // ASSERT stops this fixture's check before the iterator is used if the workbook has no styles
    // part.
    ASSERT_NE(styles, workbook->metadata.end());
    EXPECT_EQ(invisible_cell_formats(styles->second), fixture.expected);
  }
}

}  // namespace
}  // namespace korvane::styles
