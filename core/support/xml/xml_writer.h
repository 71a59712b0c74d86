// Writing events back in their markup form around their raw text: nothing
// is indented, unescaped or escaped again, so events read from an input come
// out byte for byte as they went in.
#pragma once

#include <string>

#include "support/streams.h"
#include "support/xml/xml_event.h"
#include "vocabulary/result.h"

namespace korvane::xml {

// Appends the markup of one event (EndOfInput appends nothing).
void append_event(std::string& out, const Event& event);

class Writer {
 public:
  explicit Writer(OutputStream& out) : out_(out) {}

  // Writes one event; nothing is held back, so there is nothing to flush.
  IoStatus write(const Event& event);
  IoStatus write(const OwnedEvent& event) { return write(event.view()); }

 private:
  OutputStream& out_;
  std::string scratch_;  // reused to send small events in one call
};

}  // namespace korvane::xml
