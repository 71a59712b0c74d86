/*
 * Finds signs that a part is not UTF-8 in two places: foreign_encoding_mark compares the first
 * bytes with a table of UTF-16 and UTF-32 marks, longest first, and foreign_declared_encoding
 * reads the encoding an XML declaration names. Both give an Encoding-kind error whose text names
 * the encoding when it can be shown.
 */
#include "support/xml/xml_encoding.h"

#include <array>
#include <string>

#include "support/text.h"
#include "support/xml/xml_declaration.h"

namespace korvane::xml {

namespace {

constexpr std::string_view kOtherThanUtf8 = "XML encoding other than UTF-8";

// The longest encoding name the text shows.
constexpr std::size_t kMaxShownName = 40;

struct EncodingMark {
  std::string_view bytes;
  std::string_view encoding;
};

using namespace std::string_view_literals;

// Longer marks first: a UTF-32 little-endian mark starts with the UTF-16 one.
constexpr std::array<EncodingMark, 8> kMarks{{
    {"\x00\x00\xFE\xFF"sv, "UTF-32"},
    {"\xFF\xFE\x00\x00"sv, "UTF-32"},
    {"\x00\x00\x00<"sv, "UTF-32"},
    {"<\x00\x00\x00"sv, "UTF-32"},
    {"\xFE\xFF"sv, "UTF-16"},
    {"\xFF\xFE"sv, "UTF-16"},
    {"\x00<"sv, "UTF-16"},
    {"<\x00"sv, "UTF-16"},
}};

XmlError encoding_error(std::string_view encoding) {
  std::string text(kOtherThanUtf8);
  if (!encoding.empty()) text += " (" + std::string(encoding) + ")";
  return XmlError{XmlError::Kind::Encoding, std::move(text)};
}

bool shows_as_name(std::string_view name) {
  // Names longer than 40 or holding other characters, such as a still-escaped "x&lt;y", are left
  // out of the text rather than echoed.
  if (name.empty() || name.size() > kMaxShownName) return false;
  for (const char c : name) {
    const bool letter_or_digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letter_or_digit && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace

std::optional<XmlError> foreign_encoding_mark(std::string_view head) {
  for (const EncodingMark& mark : kMarks) {
    if (head.starts_with(mark.bytes)) return encoding_error(mark.encoding);
  }
  return std::nullopt;
}

std::optional<XmlError> foreign_declared_encoding(const Event& declaration) {
  const std::optional<XmlResult<std::string_view>> encoding = declaration_encoding(declaration);
  // A declaration that names no encoding, or whose attributes do not read, gives nothing here.
  if (!encoding || !encoding->ok()) return std::nullopt;
  const std::string_view name = encoding->value();
  if (text::equals_ignore_ascii_case(name, "utf-8")) return std::nullopt;
  return encoding_error(shows_as_name(name) ? name : std::string_view());
}

}  // namespace korvane::xml
