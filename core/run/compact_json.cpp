/*
 * Writes an nlohmann ordered_json tree as compact JSON, recursing through objects and arrays in
 * their stored order. Floating-point numbers go through std::to_chars in shortest round-trip form,
 * with non-finite values written as null. Keys and all other scalars use nlohmann's own dump, with
 * invalid UTF-8 replaced.
 */
#include "run/compact_json.h"

#include <array>
#include <charconv>
#include <cmath>

namespace korvane::run {

namespace {

using Json = nlohmann::ordered_json;

// Strings, integers, booleans and null as nlohmann writes them.
void append_scalar(std::string& out, const Json& value) {
  // Indent -1 means no whitespace; the replace handler writes invalid UTF-8 as U+FFFD instead of
  // throwing.
  out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  std::array<char, 32> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out.append(digits.data(), end);
}

void append(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object:
      out += '{';
      for (auto member = value.begin(); member != value.end(); ++member) {
        if (member != value.begin()) out += ',';
        // The key is wrapped in a Json string so it is quoted and escaped like any string value.
        append_scalar(out, Json(member.key()));
        out += ':';
        append(out, member.value());
      }
      out += '}';
      return;
    case Json::value_t::array:
      out += '[';
      for (auto element = value.begin(); element != value.end(); ++element) {
        if (element != value.begin()) out += ',';
        append(out, *element);
      }
      out += ']';
      return;
    // Floats skip dump so that their text matches the form JsonWriter gives doubles.
    case Json::value_t::number_float: append_double(out, value.get<double>()); return;
    default: append_scalar(out, value); return;
  }
}

}  // namespace

std::string compact_json(const nlohmann::ordered_json& value) {
  std::string out;
  append(out, value);
  return out;
}

}  // namespace korvane::run
