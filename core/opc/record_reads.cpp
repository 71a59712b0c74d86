/*
 * Reads ZIP records and variable-length fields through a FileCursor, turning a failed read into an
 * Error::io status.
 */
#include "opc/record_reads.h"

namespace korvane::opc {

Status read_record(FileCursor& cursor, std::span<char> record) {
  if (auto read = cursor.read_exact(record); !read) return Error::io(read.take_error());
  return {};
}

Result<std::string> read_field(FileCursor& cursor, std::size_t length) {
  std::string bytes(length, '\0');
  KORVANE_TRY(read_record(cursor, bytes));
  return bytes;
}

}  // namespace korvane::opc
