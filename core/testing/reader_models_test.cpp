#include "testing/reader_models.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace korvane::testing {
namespace {

// What each program showed for a spelling (see reader_models.h): a row's
// customFormat, a row's or column's hidden flag and a protection's locked
// flag all read alike in each.
TEST(ReaderModels, FlagsAsEachReaderShowedThem) {
  const struct {
    const char* text;  // references resolved
    bool libreoffice, gnumeric;
  } cases[] = {
      {"1", true, true},         {"true", true, true},      {" 1", true, false},      {"1 ", true, false},
      {"\t1", true, false},      {"\n1", true, false},      {"1\n", true, false},     {"\r1", true, false},
      {"2", true, false},        {"-1", true, false},       {"+1", true, false},      {"01", true, false},
      {"1.0", true, false},      {"1 1", true, false},      {"t", true, false},       {"on", true, false},
      {" true ", false, false},  {"true ", false, false},   {" true", false, false},  {"TRUE", false, false},
      {"True", false, false},    {"T", false, false},       {"On", false, false},     {"yes", false, false},
      {"\xC2\xA0true", false, false}, {"\xC2\xA0" "1", false, false}, {"0.5", false, false}, {"00", false, false},
      {"x1", false, false},      {"0x1", false, false},     {"", false, false},       {"0", false, false},
      {"false", false, false},   {" 0", false, false},      {"FALSE", false, false},  {"off", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_flag(c.text, kReaders[0].flags), c.libreoffice) << kReaders[0].name << " '" << c.text << "'";
    EXPECT_EQ(read_flag(c.text, kReaders[1].flags), c.gnumeric) << kReaders[1].name << " '" << c.text << "'";
  }
}

// What each program showed for a style id of 1 (a cell's or row's s, a
// column's style, a format's fillId or borderId) or a column bound of 3
// spelt otherwise; -1 where it showed no style, or no such bound.
TEST(ReaderModels, NumbersAsEachReaderShowedThem) {
  const struct {
    const char* text;
    std::int64_t libreoffice, gnumeric;
  } cases[] = {
      {"1", 1, 1},     {" 1", 1, 1},   {"\t1", 1, 1},  {"\n1", 1, 1},   {"+1", 1, 1},         {"001", 1, 1},
      {"1 ", 1, -1},   {"1\n", 1, -1}, {"1.0", 1, -1}, {"1e0", 1, -1},  {"1x", 1, -1},        {"3 ", 3, -1},
      {"-1", -1, -1},  {"0x1", 0, -1}, {" ", -1, -1},  {"\xC2\xA0" "1", -1, -1},
      {"", -1, 0},  // Gnumeric takes an empty min for column 0, so from A on
      {"2147483647", 2147483647, 2147483647}, {"2147483648", 2147483648, -1},
      {"4294967295", 4294967295, -1}, {"4294967296", -1, -1},
  };
  const auto index = [](std::string_view text, const ReaderModel& reader) {
    const auto read = read_index(text, reader.numbers);
    return read ? std::int64_t{*read} : -1;
  };
  for (const auto& c : cases) {
    EXPECT_EQ(index(c.text, kReaders[0]), c.libreoffice) << kReaders[0].name << " '" << c.text << "'";
    EXPECT_EQ(index(c.text, kReaders[1]), c.gnumeric) << kReaders[1].name << " '" << c.text << "'";
  }
  EXPECT_EQ(read_number("-3", kReaders[0].numbers), -3) << "a sign is read; it names nothing";
}

}  // namespace
}  // namespace korvane::testing
