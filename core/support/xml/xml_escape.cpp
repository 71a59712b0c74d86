/*
 * Resolves and writes XML escapes. unescape and normalize_attribute_value copy text and hand each
 * '&' to resolve_reference, which finds the closing ';' and expands a numeric character reference
 * to UTF-8 or one of five predefined entities; the first failure becomes an Escape-kind error and
 * ends the call. Normalizing also turns each tab, line feed, carriage return or CR LF pair into
 * one space, and append_escaped replaces those five characters by entities.
 */
#include "support/xml/xml_escape.h"

#include <cstdint>
#include <optional>

#include "support/text.h"

namespace korvane::xml {
namespace {

XmlError escape_error(std::string text) { return XmlError{XmlError::Kind::Escape, std::move(text)}; }

std::string range_text(std::size_t start, std::size_t end) {
  return std::to_string(start) + ".." + std::to_string(end);
}

XmlError invalid_char_ref(std::string_view detail) {
  return escape_error("invalid character reference: " + std::string(detail));
}

// Letters count from 10 in either case, so with radix 16 'f' and 'F' are 15 and 'g' is refused;
// with radix 10 every letter is.
int digit_value(char c, int radix) {
  int value;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'z') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'Z') {
    value = c - 'A' + 10;
  } else {
    return -1;
  }
  return value < radix ? value : -1;
}

// Digits left to right; the first problem met decides the message.
XmlResult<std::uint32_t> parse_number(std::string_view digits, int radix) {
  // The sign is checked before emptiness, so "&#-;" reports the sign and "&#;" an empty number.
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    return invalid_char_ref("unexpected number sign");
  }
  if (digits.empty()) return invalid_char_ref("empty number");
  std::uint64_t value = 0;
  for (char c : digits) {
    const int digit = digit_value(c, radix);
    if (digit < 0) return invalid_char_ref("invalid digit in number");
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Checking after each digit keeps the 64-bit sum from overflowing: before failing it is at
    // most UINT32_MAX times 16 plus 15.
    if (value > UINT32_MAX) return invalid_char_ref("number too large");
  }
  return static_cast<std::uint32_t>(value);
}

std::string to_hex(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

void append_utf8(std::string& out, char32_t c) {
  // Bytes grow with the code point: one below 0x80, two below 0x800, three below 0x10000, else
  // four; U+20AC gives 0xE2 0x82 0xAC.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

XmlStatus append_character_reference(std::string& out, std::string_view number) {
  // Only a lower-case 'x' selects hexadecimal, so "#x42" reads 0x42 and "#65" reads 65, while
  // "X42" reaches the decimal parser and fails as an invalid digit.
  const bool hex = !number.empty() && number[0] == 'x';
  auto code = parse_number(hex ? number.substr(1) : number, hex ? 16 : 10);
  if (!code.ok()) return code.take_error();
  const std::uint32_t value = *code;
  if (value == 0) {
    std::string detail = "0x";
    detail += to_hex(value);
    detail += " character is not permitted in XML";
    return invalid_char_ref(detail);
  }
  // Besides zero, only values above U+10FFFF and surrogates are refused.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    std::string detail = "`";
    detail += std::to_string(value);
    detail += "` is not a valid codepoint";
    return invalid_char_ref(detail);
  }
  append_utf8(out, value);
  return {};
}

std::optional<char> predefined_entity(std::string_view name) {
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "apos") return '\'';
  if (name == "quot") return '"';
  return std::nullopt;
}

// Resolves the reference whose '&' stands at text[amp]; on success appends
// its characters and returns the offset just past its ';'.
XmlResult<std::size_t> resolve_reference(std::string_view text, std::size_t amp, std::string& out) {
  // Searching for '&' as well as ';' makes a second '&' before any ';', as in "a & b &amp;", count
  // as a missing ';'.
  const std::size_t end = text.find_first_of("&;", amp + 1);
  if (end == std::string_view::npos || text[end] != ';') {
    return escape_error("Error while escaping character at range " + range_text(amp, text.size()) +
                        ": Cannot find ';' after '&'");
  }
  const std::string_view name = text.substr(amp + 1, end - amp - 1);
  if (!name.empty() && name[0] == '#') {
    KORVANE_TRY(append_character_reference(out, name.substr(1)));
  } else if (auto c = predefined_entity(name)) {
    out += *c;
  } else {
    // Unknown names such as nbsp fail here; the range covers the name between '&' and ';'.
    return escape_error("at " + range_text(amp + 1, end) + ": unrecognized entity `" + text::excerpt(name) +
                        "`");
  }
  return end + 1;
}

}  // namespace

XmlResult<std::string> unescape(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  // Each search starts at copied, just past the last reference, so expanded text is never searched
  // again.
  for (std::size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', copied)) {
    out.append(text, copied, amp - copied);
    auto next = resolve_reference(text, amp, out);
    if (!next.ok()) return next.take_error();
    copied = *next;
  }
  out.append(text, copied);
  return out;
}

XmlResult<std::string> normalize_attribute_value(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '&') {
      auto next = resolve_reference(raw, i, out);
      if (!next.ok()) return next.take_error();
      i = *next;
    } else if (c == '\r' || c == '\n' || c == '\t') {
      out += ' ';
      // A CR LF pair counts as one line end, so "A1\r\nC3" becomes "A1 C3" with a single space.
      i += (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ? 2u : 1u;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

}  // namespace korvane::xml
