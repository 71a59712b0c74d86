// How the spreadsheet programs that judge a copy read what a worksheet or
// a styles part spells loosely: flags, numbers and ids with white space or
// odd spellings, sheets that hide the rows they do not write, fills that
// give a colour without a pattern. They read these apart, so a copy must
// show the same to each of them (testing/sheet_view_diff.h).
//
// Every reading below was observed, not guessed: one small workbook per
// spelling, opened in LibreOffice 7.4 (`soffice --convert-to fods`, read
// back for each cell's background, border and protection, each row's and
// column's visibility, the merged ranges) and in Gnumeric 1.12
// (`ssconvert` to its own XML format, read back alike). Spellings given as
// "&#9;1" are character references, which reach the reader unfolded.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane::testing {

// How a reader takes a flag (true/false attribute).
enum class FlagReading : std::uint8_t {
  // True for the words "true", "t" and "on" as written; false for every
  // other word; otherwise a number read as NumberReading::LeadingDigits
  // that is not 0. Seen: "1", " 1", "1 ", "&#9;1", "&#10;1", "1&#10;",
  // "2", "-1", "+1", "01", "1.0", "1 1", "t", "on" true; " true ", "true ",
  // "TRUE", "True", "T", "On", "yes", "&#160;1", "0.5", "00", "x1", "" false.
  WordOrLeadingNumber,
  // True for "1" and "true" exactly, false for everything else: " 1",
  // "1 ", "2", "01", "+1", "TRUE", "on" all read false.
  Exact,
};

// How a reader takes a whole number (a row or column number, a style id).
enum class NumberReading : std::uint8_t {
  // White space before it (space, tab, line feed, carriage return; not
  // U+00A0) skipped, a sign, digits; whatever follows the digits is
  // ignored. Seen: " 1", "1 ", "&#10;1", "1&#10;", "+1", "001", "1.0",
  // "1e0", "1x" read 1; "&#160;1", "0x1" (0), "-1", "" and " " read as no
  // style or no bound.
  LeadingDigits,
  // White space before it skipped, a sign, digits, and nothing after
  // them, at most 2147483647; the empty text reads 0. Seen: " 1", "&#9;1",
  // "&#10;1", "+1", "001" read 1; "1 ", "1&#10;", "1.0", "1e0", "1x",
  // "&#160;1", " " do not read; as a column's max 2147483647 reads,
  // 2147483648 and 4294967295 do not.
  WholeText,
};

// One reader's readings, each as observed in it.
struct ReaderModel {
  std::string_view name;
  FlagReading flags;      // row customFormat and hidden, col hidden, protection locked and hidden
  NumberReading numbers;  // row r and s, col min, max and style, cell s, fillId, borderId, xfId
  // Whether sheetFormatPr zeroHeight, read as a flag, hides every row that
  // the worksheet does not write.
  bool zero_height_hides_unwritten_rows;
  // Whether a col whose min or max does not read covers its other bound
  // alone (else the col covers nothing).
  bool unread_column_bound_takes_the_other;
  // Whether a patternFill without patternType paints when it gives a
  // colour (fgColor or bgColor).
  bool colour_without_pattern_paints;
  // Whether a patternFill without patternType or colour fills a cell solid
  // white, hiding its grid lines. Where it does, a cell shows the fill of
  // its format alone (not that of the cell style the format is based on),
  // and the cells that the worksheet does not write show the fill of the
  // Normal cell style: that of the last cellStyle whose builtinId is
  // written "0" (" 0" is not taken), none without one.
  bool typeless_pattern_paints_white;
};

// The modelled readers. A row of each is one observed behaviour.
inline constexpr ReaderModel kReaders[] = {
    {
        .name = "LibreOffice",
        .flags = FlagReading::WordOrLeadingNumber,
        .numbers = NumberReading::LeadingDigits,  // fillId="2.0" and "2e0" paint fill 2, borderId="1.0" border 1
        // zeroHeight="1" (" 1", "2", "on"... as flags read): rows 2, 4, 5, 6
        // hidden beside written rows 1 and 3, which hold no height.
        .zero_height_hides_unwritten_rows = true,
        // max="&#160;3", "-3" or "": the col shows nowhere.
        .unread_column_bound_takes_the_other = false,
        // <patternFill><fgColor rgb="FFFF0000"/></patternFill>: no background.
        .colour_without_pattern_paints = false,
        // <patternFill/>: no background, printed or shown.
        .typeless_pattern_paints_white = false,
    },
    {
        .name = "Gnumeric",
        .flags = FlagReading::Exact,
        .numbers = NumberReading::WholeText,  // fillId="2 ", "2.0", "2e0": no fill; row s="1 ": no row style
        // zeroHeight="1": every row shown.
        .zero_height_hides_unwritten_rows = false,
        // min="2" max="3 ": column B alone; min="3 " max="4": column D alone.
        .unread_column_bound_takes_the_other = true,
        // The same: a solid red background.
        .colour_without_pattern_paints = true,
        // <patternFill/> as a format's fill 2: pattern 1, back FFFF:FFFF:FFFF
        // in its own file; as the cell style's, pattern 0; as the Normal
        // style's, pattern 1 on every cell not written.
        .typeless_pattern_paints_white = true,
    },
};
inline constexpr std::size_t kReaderCount = std::size(kReaders);

// The flag as the reading takes it: `text` is the attribute's value with
// its references resolved.
bool read_flag(std::string_view text, FlagReading reading);

// The number as the reading takes it; none where it does not read or its
// digits exceed what the reading holds (4294967295, or 2147483647 for
// the whole-text reading).
std::optional<std::int64_t> read_number(std::string_view text, NumberReading reading);

// A number that names something (a row or column, a style): nothing where
// it is negative, too large or does not read.
std::optional<std::uint32_t> read_index(std::string_view text, NumberReading reading);

}  // namespace korvane::testing
