/*
 * Locates and validates the ZIP end of central directory record from the file's tail.
 * read_end_record reads at most the record plus the longest possible comment, and
 * zip::find_end_record picks the record. check_end_record then refuses multi-disk, ZIP64, empty or
 * over-limit archives. The result is accepted only if the central directory ends exactly where the
 * record starts.
 */
#include "opc/end_record.h"

#include <algorithm>
#include <string>

#include "opc/zip_guard.h"
#include "support/zip/zip_end_record.h"
#include "support/zip/zip_format.h"

namespace korvane::opc {
namespace format = zip::format;

namespace {

// The end record and the longest comment it can announce.
constexpr std::uint64_t kLongestTail = format::kEndRecordSize + format::kMaxCommentLength;

Status check_end_record(const format::EndRecord& end, const Limits& limits) {
  // Every count must describe this single disk. entries_on_disk differing from entries means part
  // of the directory lives elsewhere.
  if (end.disk != 0 || end.central_directory_disk != 0 || end.entries_on_disk != end.entries) {
    return Error::unsupported("split/multi-disk ZIP");
  }
  if (end.entries == format::kZip64Count || end.central_directory_size == format::kZip64Value ||
      end.central_directory_offset == format::kZip64Value) {
    return Error::unsupported("ZIP64");
  }
  // Only a count of zero is refused here; larger counts go on to the limit checks.
  if (end.entries == 0) return zip_guard::invalid("empty ZIP");
  if (end.entries > limits.entries) return Error::resource_limit("entry count");
  if (end.central_directory_size > limits.central_directory_bytes) {
    return Error::resource_limit("central directory bytes");
  }
  return {};
}

}  // namespace

Result<CentralDirectoryBounds> read_end_record(const File& file, std::uint64_t length,
                                               const Limits& limits) {
  // A file shorter than kLongestTail is read whole from offset 0. A longer one yields only its
  // last kLongestTail bytes, since no valid record can start earlier.
  const std::uint64_t tail_length = std::min(length, kLongestTail);
  const std::uint64_t tail_offset = length - tail_length;
  std::string tail(static_cast<std::size_t>(tail_length), '\0');
  if (auto read = file.read_exact_at(tail_offset, tail); !read) return Error::io(read.take_error());

  const auto start = zip::find_end_record(tail);
  if (!start) return zip_guard::invalid("missing ZIP end record or unsupported trailing data");
  // *start is relative to the tail buffer; adding tail_offset below turns it into a file offset.
  const auto end = format::decode<format::EndRecord>(tail.data() + *start);
  KORVANE_TRY(check_end_record(end, limits));

  // The fields are in struct order: offset, size, entries, end_record_offset.
  const CentralDirectoryBounds bounds{end.central_directory_offset, end.central_directory_size,
                                      end.entries, tail_offset + *start};
  // With the end record's own position this leaves no room for bytes
  // between the directory and the end record, nor behind the comment.
  if (bounds.offset + bounds.size != bounds.end_record_offset) {
    return zip_guard::invalid("central directory boundaries or unsupported ZIP trailer");
  }
  return bounds;
}

}  // namespace korvane::opc
