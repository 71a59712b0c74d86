/*
 * Checks that a Reader with worksheet options refuses parts that show or declare an encoding other
 * than UTF-8, naming it, and reads the rest to the end. Inputs go through a SplitStream, each case
 * once a byte at a time and once in 4096-byte pieces, so a mark or declaration split across reads
 * must still be caught. The last test shows metadata options passing a declared foreign encoding
 * through.
 */
#include "support/xml/xml_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/xml/xml_reader.h"
#include "testing/split_stream.h"

namespace korvane::xml {
namespace {

using namespace std::string_literals;

// The text as UTF-16 code units, little- or big-endian (ASCII only).
std::string utf16(std::string_view text, bool big_endian) {
  std::string out;
  // Each byte gets a zero byte after it (little-endian) or before it (big-endian); the s literal
  // keeps the leading zero that would otherwise end a C string.
  for (const char c : text) out += big_endian ? "\0"s + c : std::string(1, c) + '\0';
  return out;
}

// What the streamed passes' reader says about the input: the encoding error
// when it refuses it, "read" when it reads to the end, else "other".
std::string reading(std::string_view input, std::size_t piece) {
  testing::SplitStream stream(input, piece);
  Reader reader(stream, ReaderOptions::worksheet());
  // Loops until the reader fails or reaches EndOfInput; any failure other than Encoding becomes
  // "other".
  for (;;) {
    const auto event = reader.next();
    if (!event.ok()) return event.error().kind == XmlError::Kind::Encoding ? event.error().text : "other";
    if (event->kind() == EventKind::EndOfInput) return "read";
  }
}

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
constexpr std::string_view kRoot = "<worksheet><sheetData/></worksheet>";

TEST(XmlEncodingTest, PassesRefuseAnyEncodingButUtf8AndNameIt) {
  // The declaration itself claims UTF-16, so in ASCII form it is caught by the declared name and
  // in UTF-16 form by the first bytes.
  const std::string utf16_document = std::string(kDeclaration) + std::string(kRoot);
  // Each case pairs an input with its outcome: a lone '<' fails with some other error, while a
  // declaration after a comment or with unreadable attributes is read through.
  const struct {
    const char* name;
    std::string input;
    std::string expected;
  } cases[] = {
      {"UTF-16LE with its mark", "\xFF\xFE"s + utf16(utf16_document, false), "XML encoding other than UTF-8 (UTF-16)"},
      {"UTF-16BE with its mark", "\xFE\xFF"s + utf16(utf16_document, true), "XML encoding other than UTF-8 (UTF-16)"},
      {"UTF-16LE without a mark", utf16(utf16_document, false), "XML encoding other than UTF-8 (UTF-16)"},
      {"UTF-16BE without a mark", utf16(utf16_document, true), "XML encoding other than UTF-8 (UTF-16)"},
      {"UTF-32LE with its mark", "\xFF\xFE\0\0"s + "<\0\0\0"s, "XML encoding other than UTF-8 (UTF-32)"},
      {"UTF-32BE with its mark", "\0\0\xFE\xFF"s + "\0\0\0<"s, "XML encoding other than UTF-8 (UTF-32)"},
      {"UTF-32BE without a mark", "\0\0\0<\0\0\0a"s, "XML encoding other than UTF-8 (UTF-32)"},
      {"declared in ASCII as UTF-16", utf16_document, "XML encoding other than UTF-8 (UTF-16)"},
      {"declared ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?>" + std::string(kRoot),
       "XML encoding other than UTF-8 (ISO-8859-1)"},
      {"declared UTF8 without the hyphen", "<?xml version=\"1.0\" encoding=\"UTF8\"?><a/>",
       "XML encoding other than UTF-8 (UTF8)"},
      {"a UTF-8 mark, then another encoding declared",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>",
       "XML encoding other than UTF-8 (windows-1252)"},
      {"a name that is not shown", "<?xml version=\"1.0\" encoding=\"x&lt;y\"?><a/>", "XML encoding other than UTF-8"},
      {"a name too long to show", "<?xml version=\"1.0\" encoding=\"" + std::string(41, 'x') + "\"?><a/>",
       "XML encoding other than UTF-8"},
      {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>" + std::string(kRoot), "read"},
      {"declared utf-8 in lower case", "<?xml version='1.0' encoding='utf-8'?><a/>", "read"},
      {"declared Utf-8 in mixed case", "<?xml version='1.0' encoding='Utf-8'?><a/>", "read"},
      {"a UTF-8 mark and UTF-8 declared", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "read"},
      {"a UTF-8 mark alone", "\xEF\xBB\xBF<a/>", "read"},
      {"a UTF-8 mark before text", "\xEF\xBB\xBFtext<a/>", "read"},
      {"no declaration", std::string(kRoot), "read"},
      {"a declaration without an encoding", "<?xml version=\"1.0\"?><a/>", "read"},
      {"an empty part", "", "read"},
      {"one byte", "<", "other"},
      // Only a declaration at the very start says what the part is; one
      // further on is not the passes' concern.
      {"a declaration after a comment", "<!-- x --><?xml version='1.0' encoding='UTF-16'?><a/>", "read"},
      {"a declaration whose attributes do not read", "<?xml version=\"1.0\" encoding=UTF-16?><a/>", "read"},
  };
  for (const auto& c : cases) {
    // One-byte pieces make the reader see the head and the declaration over many separate reads.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
      EXPECT_EQ(reading(c.input, piece), c.expected) << c.name << ", read " << piece << " bytes at a time";
    }
  }
}

TEST(XmlEncodingTest, OnlyTheStreamedPassesRefuse) {
  // The strict read of metadata checks encodings itself, with its own texts.
  const std::string declared = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>";
  // With metadata options the declaration comes back as an ordinary Declaration event, not an
  // Encoding error.
  Reader reader(declared, ReaderOptions::metadata());
  const auto event = reader.next();
  ASSERT_TRUE(event.ok());
  EXPECT_EQ(event->kind(), EventKind::Declaration);
}

}  // namespace
}  // namespace korvane::xml
