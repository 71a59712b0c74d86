/*
 * Streams JSON into a single string without building a tree. Every value, key and opening bracket
 * first calls before_value, which writes a comma if a value has already been written at this
 * level. key and open clear after_value_ so the next value takes no comma, and close sets it so a
 * following sibling does. The pairing of brackets and keys is left to the callers.
 */
#include "run/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>

#include "support/text.h"

namespace korvane::run {

namespace {

void append_escaped(std::string& out, std::string_view valid_utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t plain = 0;  // the start of the bytes not yet appended
  for (std::size_t i = 0; i < valid_utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(valid_utf8[i]);
    // Bytes from 0x80 up pass unchanged, so multibyte UTF-8 is copied whole; only control bytes,
    // '"' and '\\' break the plain run.
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(valid_utf8, plain, i - plain);
    plain = i + 1;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const std::array<char, 6> escape{'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xf]};
        out.append(escape.data(), escape.size());
      }
    }
  }
  // Appends the tail after the last escaped byte, or the whole text when nothing was escaped.
  out.append(valid_utf8, plain);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  if (text::is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    // Ill-formed sequences become U+FFFD first, so append_escaped only ever sees valid UTF-8.
    append_escaped(out, text::to_valid_utf8(text));
  }
  out += '"';
}

void append_json_double(std::string& out, double value) {
  // JSON has no NaN or infinity, so these become null.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  std::array<char, 32> digits;
  // to_chars with no format gives the shortest text that reads back as the same double, such as
  // 1e-07 or 0.25.
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out.append(digits.data(), end);
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_ += ':';
  after_value_ = false;  // the member's value follows without a comma
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
  return *this;
}

JsonWriter& JsonWriter::number(std::uint64_t value) {
  before_value();
  // 24 bytes hold the 20 digits of the largest uint64, and the sign and 19 digits of the smallest
  // int64.
  std::array<char, 24> digits;
  out_.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr);
  return *this;
}

JsonWriter& JsonWriter::number(std::int64_t value) {
  before_value();
  std::array<char, 24> digits;
  out_.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr);
  return *this;
}

JsonWriter& JsonWriter::number(double value) {
  before_value();
  append_json_double(out_, value);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) { return raw(value ? "true" : "false"); }

JsonWriter& JsonWriter::null() { return raw("null"); }

JsonWriter& JsonWriter::raw(std::string_view json) {
  before_value();
  out_ += json;
  return *this;
}

JsonWriter& JsonWriter::open(char bracket) {
  before_value();
  out_ += bracket;
  after_value_ = false;
  return *this;
}

// No before_value here: a closing bracket never takes a comma, and setting after_value_ makes a
// sibling after the container get one.
JsonWriter& JsonWriter::close(char bracket) {
  out_ += bracket;
  after_value_ = true;
  return *this;
}

void JsonWriter::before_value() {
  if (after_value_) out_ += ',';
  after_value_ = true;
}

}  // namespace korvane::run
