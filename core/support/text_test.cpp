/*
 * Table-driven tests for the text helpers: each case pairs an input with its expected result, and
 * a failure prints the input or a label. They pin down strict UTF-8 acceptance, one replacement
 * per maximal ill-formed subsequence, excerpt cuts on character boundaries, the White_Space set,
 * ASCII-only case folding and the decimal parser's limits.
 */
#include "support/text.h"

#include <gtest/gtest.h>

namespace korvane::text {
namespace {

TEST(Utf8Test, AcceptsWellFormedAndRefusesMalformed) {
  // An embedded NUL is valid UTF-8; the std::string constructor with a length keeps it in the
  // input.
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xA9t\xC3\xA9", true},              // été
      {"\xE2\x82\xAC", true},                   // euro sign
      {"\xF0\x9F\x98\x80", true},               // emoji
      {"\xF4\x8F\xBF\xBF", true},               // U+10FFFF
      {"\xC3", false},                          // truncated
      {"\xC0\xAF", false},                      // overlong
      {"\xE0\x80\xAF", false},                  // overlong
      {"\xED\xA0\x80", false},                  // surrogate
      {"\xF4\x90\x80\x80", false},              // above U+10FFFF
      {"\x80", false},                          // lone continuation
      {"\xFF", false},
      {std::string("a\0b", 3), true},
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(is_valid_utf8(bytes), valid) << bytes;
}

TEST(Utf8Test, LossyDecodingReplacesMaximalIllFormedSubsequences) {
  // ED A0 80 gives three marks because after ED only 80-9F may follow, so each byte stands alone.
  // E2 82 is a prefix that could have completed, so it gives one.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"abc", "abc"},
      {"a\xC3\xA9", "a\xC3\xA9"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                       // one truncated sequence, one mark
      {"\xE2\x82x", "\xEF\xBF\xBDx"},
      {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},         // stray continuation bytes, one each
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},         // overlong lead
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(to_valid_utf8(bytes), expected);
}

// Concatenates `times` copies of piece, for the multi-byte excerpt cases.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The cap is 200 bytes. One hundred two-byte characters fill it exactly, and a 101st starts at
// byte 200 and is dropped whole. 300 invalid lead bytes have no continuation bytes to step over,
// so they are cut at 200.
TEST(ExcerptTest, KeepsUsualValuesAndCutsLongOnesOnACharacterBoundary) {
  const std::string a199(199, 'a');
  const std::string a200(200, 'a');
  const std::string euro = "\xE2\x82\xAC";
  const std::string mark(kExcerptMark);
  const struct {
    const char* what;
    std::string value;
    std::string shown;
  } cases[] = {
      {"short", "rId7", "rId7"},
      {"empty", "", ""},
      {"exactly at the cap", a200, a200},
      {"one past the cap", a200 + "b", a200 + mark},
      {"long ASCII", std::string(100'000, 'x'), std::string(200, 'x') + mark},
      {"a character across the cap", a199 + euro + "tail", a199 + mark},
      {"a character ending at the cap", std::string(197, 'a') + euro + "tail", std::string(197, 'a') + euro + mark},
      {"a four-byte character across the cap", std::string(198, 'a') + "\xF0\x9F\x98\x80", std::string(198, 'a') + mark},
      {"two-byte characters filling the cap", repeated("\xC3\xA9", 100), repeated("\xC3\xA9", 100)},
      {"two-byte characters past the cap", repeated("\xC3\xA9", 101), repeated("\xC3\xA9", 100) + mark},
      {"stray continuation bytes", std::string(300, '\x80'), std::string(197, '\x80') + mark},
      {"invalid lead bytes", std::string(300, '\xFF'), std::string(200, '\xFF') + mark},
  };
  for (const auto& c : cases) EXPECT_EQ(excerpt(c.value), c.shown) << c.what;
}

TEST(WhiteSpaceTest, FollowsTheUnicodeProperty) {
  // Every listed White_Space code point, including both ends of the 0x2000-0x200A range.
  for (char32_t c : std::initializer_list<char32_t>{0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                     0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(is_white_space(c)) << std::hex << std::uint32_t(c);
  }
  // Near misses: controls just outside the 09-0D range, and format characters such as zero-width
  // space and the byte-order mark, which are not White_Space.
  for (char32_t c : std::initializer_list<char32_t>{0x08, 0x0E, 0x1F, 0x41, 0x200B, 0x180E, 0xFEFF, 0x2060}) {
    EXPECT_FALSE(is_white_space(c)) << std::hex << std::uint32_t(c);
  }
}

TEST(WhiteSpaceTest, MeasuresAndTrimsMultiByteCharacters) {
  // Byte offsets: no-break space 0-1, space 2, a 3, ideographic space 4-6, tab 7. So the
  // ideographic space ends at 7, and the character before 4 is a.
  const std::string text = "\xC2\xA0 a\xE3\x80\x80\t";  // no-break space, space, a, ideographic space, tab
  EXPECT_EQ(white_space_length(text, 0), 2u);
  EXPECT_EQ(white_space_length(text, 3), 0u);
  EXPECT_EQ(white_space_length_before(text, 7), 3u);
  EXPECT_EQ(white_space_length_before(text, 4), 0u);
  EXPECT_EQ(white_space_length_before(text, 0), 0u);
  EXPECT_EQ(skip_white_space(text, 0), 3u);
  EXPECT_EQ(trim_white_space(text), "a");
  EXPECT_EQ(trim_white_space(" \n "), "");
  EXPECT_EQ(trim_white_space("\xA0x"), "\xA0x") << "a stray continuation byte is not white space";
}

TEST(AsciiCaseTest, FoldsOnlyAsciiLetters) {
  // É is C3 89 and stays as it is; only ASCII letters change.
  EXPECT_EQ(ascii_lowercase("XL/Work\xC3\x89" "BOOK.xml"), "xl/work\xC3\x89" "book.xml");
  EXPECT_TRUE(equals_ignore_ascii_case("[Content_Types].xml", "[content_types].XML"));
  EXPECT_FALSE(equals_ignore_ascii_case("\xC3\x89", "\xC3\xA9"));
  EXPECT_TRUE(starts_with_ignore_ascii_case("XL/ExternalLinks/a.xml", "xl/externallinks/"));
  EXPECT_TRUE(ends_with_ignore_ascii_case("a/_rels/B.XML.RELS", ".rels"));
}

TEST(UnsignedDecimalTest, Rules) {
  // 4294967296 is refused as soon as its last digit pushes the value past the limit; the
  // twenty-digit input is refused the same way, long before the 64-bit accumulator could overflow.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"0", 0u},           {"42", 42u},          {"+7", 7u},
      {"007", 7u},         {"4294967295", 4294967295u},
      {"4294967296", std::nullopt}, {"99999999999999999999", std::nullopt},
      {"", std::nullopt},  {"+", std::nullopt},  {"++1", std::nullopt},
      {"-1", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1.0", std::nullopt},
      {"\xD9\xA1", std::nullopt},  // Arabic-Indic digit one
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(parse_unsigned_decimal(input), expected) << input;
}

}  // namespace
}  // namespace korvane::text
