// Compact JSON text written straight into a string, for replies and events:
// no white space between tokens, keys in the order they are written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

class JsonWriter {
 public:
  // Commas are placed by the writer; callers only open, write and close.
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  // An object member's key; the value written next belongs to it.
  JsonWriter& key(std::string_view name);

  // The text escaped as JSON requires (quotation mark, reverse solidus and
  // control characters); other bytes pass unchanged, so callers hand in
  // valid UTF-8.
  JsonWriter& string(std::string_view text);
  JsonWriter& number(std::uint64_t value);
  // The shortest decimal form that reads back as the same double; null for
  // NaN and the infinities, which JSON cannot carry.
  JsonWriter& number(double value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();

  const std::string& text() const& { return text_; }
  std::string text() && { return std::move(text_); }

 private:
  void before_value();

  std::string text_;
  bool first_in_container_ = true;
  bool after_key_ = false;
};

}  // namespace korvane
