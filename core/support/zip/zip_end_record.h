// Finding the end of central directory record, by the one rule that the
// archive reader and the strict package read share, so that both always see
// the same archive.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace korvane::zip {

// The start of the end record in `tail` (the last bytes of the file): the
// highest start holding the signature whose comment reaches exactly to the
// end of the tail. None when there is no such start. A record that sits
// inside another's comment but stops short of the end is never taken, and a
// comment that merely contains the signature does not hide the real record.
std::optional<std::size_t> find_end_record(std::string_view tail);

}  // namespace korvane::zip
