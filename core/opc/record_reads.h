// Reads of ZIP records through a cursor, for the strict reader, whose
// callers want an Error: a failed read becomes Error::Io.
#pragma once

#include <span>
#include <string>

#include "result.h"
#include "support/file_cursor.h"

namespace korvane::opc {

// Fills `record` from the cursor.
Status read_record(FileCursor& cursor, std::span<char> record);
// The next `length` bytes: a name, an extra field.
Result<std::string> read_field(FileCursor& cursor, std::size_t length);

}  // namespace korvane::opc
