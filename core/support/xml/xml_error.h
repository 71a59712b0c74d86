// The failure value of the XML layer: what went wrong, as the user reads it.
#pragma once

#include <cstdint>
#include <string>

#include "vocabulary/result.h"

namespace korvane::xml {

struct XmlError {
  enum class Kind : std::uint8_t {
    Syntax,     // markup the reader cannot parse ("syntax error: ...")
    IllFormed,  // parsable but not well-formed ("ill-formed document: ...")
    Namespace,  // a namespace declaration breaks a rule (text alone)
    Io,         // the underlying stream failed ("I/O error: ...")
    Attribute,  // a malformed or repeated attribute ("position N: ...")
    Escape,     // a reference that cannot be resolved ("at A..B: ...", ...)
    TooLarge,   // one event longer than ReaderOptions::max_event_bytes
    TooDeep,    // more elements open than ReaderOptions::max_depth
    Encoding,   // a part that says it is not UTF-8 (ReaderOptions::utf8_only)
  };

  Kind kind;
  // The complete text, e.g. "syntax error: tag not closed: `>` not found
  // before end of input". Callers put their own context in front of it.
  std::string text;

  friend bool operator==(const XmlError&, const XmlError&) = default;
};

template <class T>
using XmlResult = Result<T, XmlError>;
using XmlStatus = Result<void, XmlError>;

}  // namespace korvane::xml
