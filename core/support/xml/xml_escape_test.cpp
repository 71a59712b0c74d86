/*
 * Tests unescape, normalize_attribute_value and append_escaped against tables that pair each input
 * with either the expected text or the expected error text. The helper outcome folds a result into
 * one string, so a single EXPECT_EQ covers success and failure alike. The round-trip test escapes
 * text after a prefix and unescapes the whole back.
 */
#include "support/xml/xml_escape.h"

#include <gtest/gtest.h>

namespace korvane::xml {
namespace {

// No flag says whether a row expects success: the string alone decides, compared against the
// result or the error text.
struct Case {
  std::string_view input;
  std::string_view expected;  // the result, or the error text
};

// The kind check is non-fatal, so a failure of another kind is reported and its text is still
// compared.
std::string outcome(const XmlResult<std::string>& result) {
  if (result.ok()) return result.value();
  EXPECT_EQ(result.error().kind, XmlError::Kind::Escape);
  return result.error().text;
}

TEST(XmlEscape, Unescape) {
  // The first row fails as a whole on its last reference, so one bad reference loses all the text.
  // Ranges run from the name's first byte to the ';' ("x&nbsp;" gives 2..6). A missing ';' is
  // reported from the '&' to the end of the text ("x&amp" gives 1..5), also when another '&' comes
  // first ("&a&b;" gives 0..5). &#4294967296; is one past 32 bits, and 0xD800 appears in decimal
  // as 55296.
  const Case cases[] = {
      {"plain", "plain"},
      {"a&lt;b&gt;&amp;&apos;&quot;;", "a<b>&'\";"},
      {"&#65;&#x42;&#x1f600;&#X;", "invalid character reference: invalid digit in number"},
      {"&#65;&#x42;&#x1F600;", "AB\xF0\x9F\x98\x80"},
      {"x&nbsp;", "at 2..6: unrecognized entity `nbsp`"},
      {"&LT;", "at 1..3: unrecognized entity `LT`"},
      {"&;", "at 1..1: unrecognized entity ``"},
      {"x&amp", "Error while escaping character at range 1..5: Cannot find ';' after '&'"},
      {"&a&b;", "Error while escaping character at range 0..5: Cannot find ';' after '&'"},
      {"&#;", "invalid character reference: empty number"},
      {"&#x;", "invalid character reference: empty number"},
      {"&#-1;", "invalid character reference: unexpected number sign"},
      {"&#x+41;", "invalid character reference: unexpected number sign"},
      {"&#12a;", "invalid character reference: invalid digit in number"},
      {"&#X41;", "invalid character reference: invalid digit in number"},
      {"&#4294967296;", "invalid character reference: number too large"},
      {"&#xFFFFFFFFF;", "invalid character reference: number too large"},
      {"&#0;", "invalid character reference: 0x0 character is not permitted in XML"},
      {"&#x000;", "invalid character reference: 0x0 character is not permitted in XML"},
      {"&#xD800;", "invalid character reference: `55296` is not a valid codepoint"},
      {"&#1114112;", "invalid character reference: `1114112` is not a valid codepoint"},
  };
  // Streaming the input into the failure message names the failing row.
  for (const Case& c : cases) EXPECT_EQ(outcome(unescape(c.input)), c.expected) << c.input;
}

TEST(XmlEscape, NormalizesAttributeValues) {
  const Case cases[] = {
      {"a\r\nb\rc\nd\te", "a b c d e"},
      {"\r\n\r\n", "  "},
      {"&#9;&#13;&#10;", "\t\r\n"},
      {"x &amp; y", "x & y"},
      {"x&y", "Error while escaping character at range 1..3: Cannot find ';' after '&'"},
      {"&nbsp;", "at 1..5: unrecognized entity `nbsp`"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(normalize_attribute_value(c.input)), c.expected) << c.input;
}

TEST(XmlEscape, EscapeRoundTrips) {
  const std::string_view text = "a<b>&'\"c";
  std::string escaped = "x";
  append_escaped(escaped, text);
  EXPECT_EQ(escaped, "xa&lt;b&gt;&amp;&apos;&quot;c");
  EXPECT_EQ(unescape(escaped).value(), "x" + std::string(text));
}

}  // namespace
}  // namespace korvane::xml
