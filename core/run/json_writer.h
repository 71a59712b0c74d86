// A JSON text written piece by piece, with no document tree: the run's
// events, its reply and the developer tool's lines. Building a text may
// fail only as any string may, with std::bad_alloc, after which the writer
// is simply destroyed; a tree of the JSON library may instead allocate
// while it is destroyed, where running out of memory ends the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::run {

// Appends `text` as a JSON string: quoted, with the quotation mark, the
// reverse solidus and the control characters escaped (\b \f \n \r \t, the
// others as \u00XX) and every other byte as it is; text that is not valid
// UTF-8 gets U+FFFD for each ill-formed sequence, so writing never fails.
void append_json_string(std::string& out, std::string_view text);

// Appends `value` in the shortest form that reads back as the same double
// ("0", "0.5", "1e-07"), or null when it is NaN or an infinity, which JSON
// cannot carry.
void append_json_double(std::string& out, double value);

// Writes compact JSON (no white space) into a string of its own. Members
// and elements are separated by the writer; the caller opens and closes
// each object and array and names each member before its value.
class JsonWriter {
 public:
  JsonWriter& begin_object() { return open('{'); }
  JsonWriter& end_object() { return close('}'); }
  JsonWriter& begin_array() { return open('['); }
  JsonWriter& end_array() { return close(']'); }
  // The name of the object member whose value comes next.
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view text);
  JsonWriter& number(std::uint64_t value);
  JsonWriter& number(std::int64_t value);
  JsonWriter& number(double value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  // A value that is already JSON text, written as it is.
  JsonWriter& raw(std::string_view json);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  JsonWriter& open(char bracket);
  JsonWriter& close(char bracket);
  // Puts the comma that separates this value from the one before it.
  void before_value();

  std::string out_;
  bool after_value_ = false;  // a member or element was written at this level
};

}  // namespace korvane::run
