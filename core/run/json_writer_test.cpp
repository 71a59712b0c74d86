/*
 * Checks the JSON text helpers three ways: string escaping against a fixed table and against the
 * JSON library's own output, the commas the writer puts at each nesting level, and the text of
 * integers and doubles at their limits and for values JSON cannot carry.
 */
#include "run/json_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane::run {
namespace {

// Runs append_json_string into a fresh string, so each case is compared whole, with its
// surrounding quotes.
std::string as_json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

TEST(JsonWriterTest, StringsAreEscapedAsJsonRequires) {
  struct Case {
    std::string text;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"", R"("")"},
      {"plain / é €", "\"plain / é €\""},
      {"q\"b\\s", R"("q\"b\\s")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f\x7f\0", 4), "\"\\u0001\\u001f\x7f\\u0000\""},
      {"\xff", "\"\xEF\xBF\xBD\""},                        // a byte that begins nothing
      {"a\xc3.x", "\"a\xEF\xBF\xBD.x\""},                  // a sequence cut short
      {"\xe2\x82", "\"\xEF\xBF\xBD\""},                    // cut short at the end: one U+FFFD
      {"\xe0\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // overlong: each byte
      {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"\xf4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // past U+10FFFF
      {"\xc3\"", "\"\xEF\xBF\xBD\\\"\""},                  // the byte that cut it is read again
  };
  // Each case is checked twice. The first check compares with the expected text. The second
  // compares with the library's compact dump, which has ensure_ascii off and the replace handler,
  // so the handling of ill-formed UTF-8 must match the library byte for byte.
  for (const Case& c : cases) {
    EXPECT_EQ(as_json_string(c.text), c.json) << c.json;
    // The same text as the JSON library writes it, replacing bad bytes.
    EXPECT_EQ(as_json_string(c.text), nlohmann::json(c.text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        << c.json;
  }
}

// Mixes an empty object and a null inside an array, a nested object, an empty array, and a raw
// value under a key that needs escaping. The expected text has a comma between each pair of
// siblings and none after an opening bracket or a key.
TEST(JsonWriterTest, MembersAndElementsAreSeparatedAtEveryLevel) {
  JsonWriter writer;
  writer.begin_object();
  writer.key("a").begin_array().number(std::uint64_t{1}).begin_object().end_object().null().end_array();
  writer.key("b").begin_object().key("c").boolean(true).key("d").boolean(false).end_object();
  writer.key("e").begin_array().end_array();
  writer.key("k\"\n").raw("[2]");
  writer.end_object();
  EXPECT_EQ(writer.text(), R"({"a":[1,{},null],"b":{"c":true,"d":false},"e":[],"k\"\n":[2]})");
}

TEST(JsonWriterTest, NumbersReadBackAsTheSameValue) {
  JsonWriter writer;
  writer.begin_array();
  writer.number(std::numeric_limits<std::uint64_t>::max()).number(std::numeric_limits<std::int64_t>::min());
  for (const double value : {0.0, 0.5, 1e-7, 1e16, -0.05, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
    writer.number(value);
  }
  writer.end_array();
  // The integer limits print in full. The doubles print in shortest round-trip form, so 1e-7 gives
  // 1e-07 and 1e16 gives 1e+16, and NaN and infinity each give null.
  EXPECT_EQ(writer.text(), "[18446744073709551615,-9223372036854775808,0,0.5,1e-07,1e+16,-0.05,null,null]");
}

}  // namespace
}  // namespace korvane::run
