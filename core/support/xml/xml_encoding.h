// Telling a part that is not UTF-8 by its own account: the passes read
// every part as UTF-8, so a part in another encoding is refused with a text
// that names it rather than failing later on bytes that mean something else.
#pragma once

#include <optional>
#include <string_view>

#include "support/xml/xml_error.h"
#include "support/xml/xml_event.h"

namespace korvane::xml {

// The first bytes of a part that say it is UTF-16 or UTF-32: a byte-order
// mark, or a '<' whose code unit holds zero bytes (which UTF-8 XML never
// has). Error (XmlError::Kind::Encoding): "XML encoding other than UTF-8
// (UTF-16)" or "(UTF-32)". Nothing for any other head, a UTF-8 byte-order
// mark included. `head`: the part's first bytes, four suffice; fewer are
// read as far as they go.
std::optional<XmlError> foreign_encoding_mark(std::string_view head);

// An XML declaration whose encoding is not "UTF-8" in any letter case:
// "XML encoding other than UTF-8 (NAME)", the name shown only when it is a
// short name of letters, digits, '.', '_' and '-' (the form encoding names
// take), else "XML encoding other than UTF-8". Nothing without an encoding,
// and nothing when the declaration's attributes do not read: the passes
// leave a declaration to whatever reads the part.
std::optional<XmlError> foreign_declared_encoding(const Event& declaration);

}  // namespace korvane::xml
