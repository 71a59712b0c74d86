/*
 * Appends JSON to text_ as each call comes. Two flags place the commas: first_in_container_ is set
 * by each begin and cleared by each value, and after_key_ is set by key so that the value after it
 * gets none. Nothing checks nesting or that keys appear only in objects; the caller's calls alone
 * make the text valid.
 */
#include "support/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>

namespace korvane {

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
  } else if (!first_in_container_) {
    text_ += ',';
  }
  first_in_container_ = false;
}

JsonWriter& JsonWriter::begin_object() {
  before_value();
  text_ += '{';
  first_in_container_ = true;
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  text_ += '}';
  // The closed container is itself a value, so a sibling after it gets a comma: in [[],1] the
  // comma follows the inner ']'.
  first_in_container_ = false;
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  before_value();
  text_ += '[';
  first_in_container_ = true;
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  text_ += ']';
  first_in_container_ = false;
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  // Through string(), before_value places any comma before the key; after_key_ then keeps a second
  // one from the value.
  string(name);
  text_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view value) {
  before_value();
  static constexpr char kHex[] = "0123456789abcdef";
  text_ += '"';
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': text_ += "\\\""; break;
      case '\\': text_ += "\\\\"; break;
      case '\b': text_ += "\\b"; break;
      case '\f': text_ += "\\f"; break;
      case '\n': text_ += "\\n"; break;
      case '\r': text_ += "\\r"; break;
      case '\t': text_ += "\\t"; break;
      default:
        if (byte < 0x20) {
          text_ += "\\u00";
          text_ += kHex[byte >> 4];
          text_ += kHex[byte & 0xF];
        } else {
          text_ += c;
        }
    }
  }
  text_ += '"';
  return *this;
}

JsonWriter& JsonWriter::number(std::uint64_t value) {
  before_value();
  // The largest uint64 has 20 digits, so the array never overflows.
  std::array<char, 24> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  text_.append(digits.data(), end);
  return *this;
}

JsonWriter& JsonWriter::number(double value) {
  // null() runs before_value itself, so returning here still places the comma.
  if (!std::isfinite(value)) return null();
  before_value();
  // Shortest round-trip form; JSON has no "-0" problem and accepts "1e-07".
  std::array<char, 32> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  text_.append(digits.data(), end);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  before_value();
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  text_ += "null";
  return *this;
}

}  // namespace korvane
