// Resolving and writing XML references.
//
// Recognised references: the five predefined entities &lt; &gt; &amp;
// &apos; &quot; (case-sensitive) and character references &#N; and &#xN;
// (lower-case x, no sign) to a Unicode scalar value other than 0.
// Error texts (kind Escape; A..B are byte ranges in the given text):
//   "at A..B: unrecognized entity `name`"
//   "Error while escaping character at range A..B: Cannot find ';' after '&'"
//   "invalid character reference: " + one of "unexpected number sign",
//     "`N` is not a valid codepoint", "0xH character is not permitted in XML",
//     "empty number", "invalid digit in number", "number too large"
#pragma once

#include <string>
#include <string_view>

#include "support/xml/xml_error.h"

namespace korvane::xml {

// The text with every reference replaced by its characters.
XmlResult<std::string> unescape(std::string_view text);

// An attribute value as XML 1.0 normalizes values of CDATA type: a CR LF
// pair, a lone CR, LF and tab each become one space, and references are
// resolved as by unescape (a character reference to a tab stays a tab).
XmlResult<std::string> normalize_attribute_value(std::string_view raw_value);

// Appends text with & < > ' " written as references, so that it can stand
// in an attribute value or in element content.
void append_escaped(std::string& out, std::string_view text);

}  // namespace korvane::xml
