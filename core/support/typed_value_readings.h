// What LibreOffice (7.4) and Gnumeric (1.12.55) were seen to make of each
// spelling of a flag and a number in a workbook's attributes, beside what
// XML Schema makes of it. Each spelling was written into small workbooks
// and opened in both programs, and what they showed was read back from
// their own files (LibreOffice's flat ODS, Gnumeric's XML).
//
// Flags were tried as a row's customFormat (does the row's fill reach its
// cells), a row's hidden and a format's protection locked on a protected
// sheet; each program read every spelling alike in all three. Numbers were
// tried as the s of a row (with customFormat 1), a cell and a column's
// style, as a column's min and max, and as a format's fillId and borderId;
// again each program read each spelling alike everywhere, so one table
// holds them, spelled for the value 1.
//
// typed::read_flag and typed::read_number must give a sure value exactly
// where all three readings agree on one (typed_values_test.cpp holds them
// to it). A spelling added here is one tried in both programs:
// tools/interop/read_spellings.py repeats the trials of a row's
// customFormat and s.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvane::typed {

// A reading: the value taken (a flag as 0 or 1), or kNoValue where the
// value is refused (the schema) or taken as some other number than the one
// spelled (the programs: as no value, its default, or a value of its own).
inline constexpr std::int64_t kNoValue = -1;

struct ObservedReading {
  std::string_view written;  // as it stands between the quotes
  std::int64_t libreoffice;
  std::int64_t gnumeric;
  std::int64_t schema;
};

// A reading not tried: the program showed nothing that tells.
inline constexpr std::int64_t kNotTried = -2;

inline constexpr std::int64_t kNo = kNoValue;

// clang-format off
inline constexpr ObservedReading kFlagReadings[] = {
    {"1", 1, 1, 1},            {"true", 1, 1, 1},          {"0", 0, 0, 0},            {"false", 0, 0, 0},
    // White space around a 1: the schema and LibreOffice take it, Gnumeric
    // matches "1" and "true" exactly.
    {" 1", 1, 0, 1},           {"1 ", 1, 0, 1},            {"\t1", 1, 0, 1},          {"&#9;1", 1, 0, 1},
    {"&#10;1", 1, 0, 1},       {"1&#10;", 1, 0, 1},        {"&#13;1", 1, 0, 1},
    // LibreOffice takes "true" exactly too, else the number that starts
    // the value (after white space), true unless 0.
    {" true", 0, 0, 1},        {"true ", 0, 0, 1},         {" true ", 0, 0, 1},       {"&#9;true", 0, 0, 1},
    {"TRUE", 0, 0, kNo},       {"True", 0, 0, kNo},        {"&#160;true", 0, 0, kNo}, {"&#160;1", 0, 0, kNo},
    {"1&#160;", 1, 0, kNo},    {"01", 1, 0, kNo},          {"+1", 1, 0, kNo},         {"2", 1, 0, kNo},
    {"-1", 1, 0, kNo},         {"1.0", 1, 0, kNo},         {"1e0", 1, 0, kNo},        {"on", 1, 0, kNo},
    {"yes", 0, 0, kNo},        {"", 0, 0, kNo},            {"x", 0, 0, kNo},          {"FALSE", 0, 0, kNo},
    // Every reader takes these for false.
    {" 0", 0, 0, 0},           {"0 ", 0, 0, 0},            {"&#9;0", 0, 0, 0},        {" false", 0, 0, 0},
    {"false ", 0, 0, 0},
    {"00", 0, 0, kNo},         {"+0", 0, 0, kNo},          {"0.0", 0, 0, kNo},        {"-0", 0, 0, kNo},
};

inline constexpr ObservedReading kNumberReadings[] = {
    {"1", 1, 1, 1},            {"+1", 1, 1, 1},            {"01", 1, 1, 1},           {"001", 1, 1, 1},
    // White space before the digits: every reader skips it.
    {" 1", 1, 1, 1},           {"\t1", 1, 1, 1},           {"&#9;1", 1, 1, 1},        {"&#13;1", 1, 1, 1},
    {" +1", 1, 1, 1},
    // Anything after the digits: LibreOffice reads the digits that start
    // the value, Gnumeric refuses the value.
    {"1 ", 1, kNo, 1},         {"1&#10;", 1, kNo, 1},      {"1.0", 1, kNo, kNo},      {"1e0", 1, kNo, kNo},
    {"1E0", 1, kNo, kNo},      {"1.5", 1, kNo, kNo},       {"1.", 1, kNo, kNo},       {"1&#160;", 1, kNo, kNo},
    {"1x", 1, kNo, kNo},
    {"&#160;1", kNo, kNo, kNo}, {"-1", kNo, kNo, kNo},     {"", kNo, kNo, kNo},       {"x1", kNo, kNo, kNo},
    {"+ 1", kNo, kNo, kNo},    {"++1", kNo, kNo, kNo},     {"0x1", kNo, kNo, kNo},    {".1e1", kNo, kNo, kNo},
};
// clang-format on

// Beyond the signed 32-bit range Gnumeric reads no number (a column's max
// of 2147483648 is refused, 2147483647 taken); the schema takes up to
// 4294967295. LibreOffice showed no column of either width.
inline constexpr ObservedReading kLargeNumberReadings[] = {
    {"2147483648", kNotTried, kNo, 2'147'483'648},
    {"4294967295", kNotTried, kNo, 4'294'967'295},
};

// Fills that give no pattern type and no colour, as Gnumeric (1.12.55)
// paints a blank cell with them: a pattern fill without a type fills it
// solid white (its own file records pattern 1, colour FFFF:FFFF:FFFF),
// which hides the grid lines, but only where it is the fill of the cell's
// format itself; the fill of the cell style that the format is based on
// shows nowhere on the cell. The cells that the worksheet does not write
// take the fill of the Normal cell style (the last cellStyle with builtinId
// "0"; none without one). A fill with the pattern "none", or none at all,
// paints nothing anywhere. LibreOffice (7.4) showed no fill for
// <patternFill/> as a format's fill 2 or as the Normal style's fill 0.
//
// Each fill was tried as fill 0, 1 and 2 of the part, on a format with
// applyFill 1, 0 and without it, and read alike in each:
// tools/interop/read_typeless_fills.py repeats the trials.
enum class FillHolder : std::uint8_t {
  Format,     // the cell's format's own fillId; the Normal cell style's fill is "none"
  CellStyle,  // the cell style the format is based on; the format's own fill and Normal's are "none"
  Normal,     // the Normal cell style; the cell's format's own fill is "none"
  Both,       // the cell's format's own fillId and the Normal cell style
};

struct ObservedFillReading {
  std::string_view fill;  // the fill element as written
  FillHolder holder;
  // Gnumeric paints the blank cell otherwise than a cell that the worksheet
  // does not write.
  bool gnumeric_differs;
};

// clang-format off
inline constexpr ObservedFillReading kTypelessFillReadings[] = {
    {"<fill><patternFill/></fill>", FillHolder::Format, true},
    {"<fill><patternFill/></fill>", FillHolder::CellStyle, false},
    {"<fill><patternFill/></fill>", FillHolder::Normal, true},
    {"<fill><patternFill/></fill>", FillHolder::Both, false},
    {"<fill><patternFill></patternFill></fill>", FillHolder::Format, true},
    {"<fill><patternFill></patternFill></fill>", FillHolder::CellStyle, false},
    {"<fill><patternFill></patternFill></fill>", FillHolder::Normal, true},
    {"<fill><patternFill></patternFill></fill>", FillHolder::Both, false},
    {"<fill><patternFill patternType=\"none\"/></fill>", FillHolder::Format, false},
    {"<fill><patternFill patternType=\"none\"/></fill>", FillHolder::CellStyle, false},
    {"<fill><patternFill patternType=\"none\"/></fill>", FillHolder::Normal, false},
    {"<fill/>", FillHolder::Format, false},
    {"<fill/>", FillHolder::CellStyle, false},
    {"<fill/>", FillHolder::Normal, false},
    {"<fill></fill>", FillHolder::Format, false},
    {"<fill></fill>", FillHolder::Normal, false},
};
// clang-format on

// How far LibreOffice (7.4) paints a row's format (customFormat 1) past
// the row's last written cell. It reaches over the worksheet's columns as
// far as the furthest of: a cell written with an s (a blank of format 0
// too), a cell with a value, a col element with a style, a merge, a
// conditional format, a data validation. A hyperlink, the dimension, a col
// element with a width only, and a cell without s and without a value (an
// empty inline string too) reach nowhere, nor does a cell whose s is its
// row's own format. A row's format then paints every column of its row up
// to that reach that the row does not write with another s (a cell without
// s, or with the row's s, takes the row's format), and all the columns past
// the reach only where it painted at least one up to it: a yellow row writing
// A to H with blanks of format 0 shows no yellow past H while nothing
// reaches past H, and yellow from I to the last column once a blank of
// format 0 stands at I1, J1, Z1 or J20. The row writing A to H and a
// blank of its own yellow format at K shows no yellow at all, not even at
// K: that blank reaches nowhere. The same shows in what it prints without
// a print area (and in the flat ODS it saves); a print area past H prints
// the yellow past H in every case. Gnumeric paints the row past its cells
// either way.
//
// The worksheets tried: numbers in A to H of rows 1, 2, 4 and 5, row 3
// yellow with blanks of format 0 in A to H, and one change each:
// tools/interop/read_row_paint.py repeats them. The changes that are cells
// in row 1 past H, with the yellow row format as format 1, are these.
struct ObservedRowPaint {
  std::string_view beyond;  // the cells written in row 1 past column H
  bool paints_past;         // LibreOffice paints row 3 from I on
};

// clang-format off
inline constexpr ObservedRowPaint kRowPaintReadings[] = {
    {"", false},
    {"<c r=\"J1\" s=\"0\"/>", true},
    {"<c r=\"I1\" s=\"0\"/>", true},
    {"<c r=\"Z1\" s=\"0\"/>", true},
    {"<c r=\"J1\" s=\"1\"/>", true},
    {"<c r=\"J1\"><v>7</v></c>", true},
    {"<c r=\"J1\"/>", false},
    {"<c r=\"J1\" t=\"n\"/>", false},
    {"<c r=\"J1\" t=\"inlineStr\"><is><t></t></is></c>", false},
};
// clang-format on

}  // namespace korvane::typed
