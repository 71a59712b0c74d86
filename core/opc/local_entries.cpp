/*
 * Verifies that the local entries exactly tile the file from offset 0 up to the central directory.
 * check_local_entries sorts the central entries by local header offset and reports progress before
 * each one. It then feeds them to a LocalEntryWalk, whose expected_ position must equal each
 * header's offset and advances past the header, name, extra field, data and any data descriptor.
 * Each local header must agree with its central entry in flags, method, name and recorded values.
 * A final comparison catches any gap in front of the directory.
 */
#include "opc/local_entries.h"

#include <algorithm>
#include <string>

#include "opc/zip_guard.h"
#include "support/file_cursor.h"
#include "support/zip/zip_format.h"

namespace korvane::opc {
namespace format = zip::format;

namespace {

// Local headers are small and far apart: a short read-ahead serves one
// header with its name without pulling in member data.
constexpr std::size_t kLocalReadAhead = 4096;
// An unsigned descriptor holds three 4-byte fields: CRC-32, compressed size and uncompressed size.
constexpr std::size_t kDescriptorSize = 12;
// The same three fields preceded by a 4-byte signature.
constexpr std::size_t kSignedDescriptorSize = 16;

// Sizes are narrowed to 32 bits so they compare field by field with the 32-bit local header and
// descriptor values.
RecordedValues central_values(const CentralEntry& entry) {
  return {entry.crc32, static_cast<std::uint32_t>(entry.compressed_size),
          static_cast<std::uint32_t>(entry.size)};
}

std::vector<const CentralEntry*> in_offset_order(const std::vector<CentralEntry>& entries) {
  std::vector<const CentralEntry*> ordered;
  ordered.reserve(entries.size());
  for (const CentralEntry& entry : entries) ordered.push_back(&entry);
  // stable_sort keeps central order for equal offsets. The second entry at a shared offset then
  // fails in check, because expected_ has already moved past it.
  std::stable_sort(ordered.begin(), ordered.end(), [](const CentralEntry* a, const CentralEntry* b) {
    return a->local_header_offset < b->local_header_offset;
  });
  return ordered;
}

class LocalEntryWalk {
 public:
  LocalEntryWalk(const File& file, std::uint64_t central_directory_offset)
      : cursor_(file, 0, kLocalReadAhead), directory_offset_(central_directory_offset) {}

  // Checks the entry that should start at the expected position and moves
  // the expected position behind it.
  Status check(const CentralEntry& entry);
  std::uint64_t expected_position() const { return expected_; }

 private:
  Status check_data_descriptor(const CentralEntry& entry, std::uint64_t data_end);

  FileCursor cursor_;
  std::uint64_t directory_offset_;
  std::uint64_t expected_ = 0;  // nothing may come before the first entry
};

Status LocalEntryWalk::check(const CentralEntry& entry) {
  const std::uint64_t offset = entry.local_header_offset;
  // For example, if the first entry ends at 39, the next must start at exactly 39. Starting at 40
  // leaves a gap, and starting at 35 overlaps.
  if (offset != expected_ || offset + format::kLocalHeaderSize > directory_offset_) {
    return zip_guard::invalid("overlapping entries, archive prefix, or unexplained ZIP gap");
  }
  cursor_.seek(offset);
  char fixed[format::kLocalHeaderSize];
  KORVANE_TRY(read_record(cursor_, fixed));
  const auto header = format::decode<format::LocalHeader>(fixed);
  if (header.signature != format::kLocalHeaderSignature || header.flags != entry.flags ||
      header.method != entry.method) {
    return zip_guard::invalid("local/central header mismatch");
  }
  // Only headers needing version 2.0 or lower are accepted.
  if (header.version_needed > format::kVersion20) return Error::unsupported("local ZIP version");

  // With the 30-byte fixed header, a 5-byte name, no extra field and 4 compressed bytes at offset
  // 0, data_end is 39.
  const std::uint64_t data_end = offset + format::kLocalHeaderSize + header.name_length +
                                 header.extra_length + entry.compressed_size;
  if (data_end > directory_offset_) return zip_guard::invalid("entry data exceeds local file area");
  KORVANE_ASSIGN_OR_RETURN(const std::string name, read_field(cursor_, header.name_length));
  if (name != entry.name) return zip_guard::invalid("local/central filename mismatch");
  KORVANE_ASSIGN_OR_RETURN(const std::string extra, read_field(cursor_, header.extra_length));
  KORVANE_TRY(zip_guard::extra_fields(extra));

  const RecordedValues local{header.crc32, header.compressed_size, header.size};
  // Without the descriptor flag, the local header must carry all three values exactly, and nothing
  // follows the data.
  if ((entry.flags & format::kFlagDataDescriptor) == 0) {
    if (local != central_values(entry)) {
      return zip_guard::invalid("local/central CRC or length mismatch");
    }
    expected_ = data_end;
    return {};
  }
  // With the flag set, zeros are allowed in the local header, but a value it does record must
  // still match.
  if (any_recorded_mismatch(local, central_values(entry))) {
    return zip_guard::invalid("inconsistent descriptor-backed local header");
  }
  return check_data_descriptor(entry, data_end);
}

Status LocalEntryWalk::check_data_descriptor(const CentralEntry& entry, std::uint64_t data_end) {
  // The 12-byte unsigned form must fit before the directory even before the signature is looked
  // at.
  if (data_end + kDescriptorSize > directory_offset_) {
    return zip_guard::invalid("truncated data descriptor");
  }
  cursor_.seek(data_end);
  char bytes[kSignedDescriptorSize];
  KORVANE_TRY(read_record(cursor_, std::span<char>(bytes, kDescriptorSize)));
  const char* values = bytes;
  std::size_t length = kDescriptorSize;
  // If the first word equals the descriptor signature, the form is treated as signed. Four more
  // bytes are read, and the values shift by one field.
  if (format::load_le<std::uint32_t>(bytes) == format::kDataDescriptorSignature) {
    if (data_end + kSignedDescriptorSize > directory_offset_) {
      return zip_guard::invalid("truncated signed descriptor");
    }
    KORVANE_TRY(read_record(cursor_, std::span<char>(bytes + kDescriptorSize, 4)));
    values = bytes + 4;
    length = kSignedDescriptorSize;
  }
  const RecordedValues recorded{format::load_le<std::uint32_t>(values),
                                format::load_le<std::uint32_t>(values + 4),
                                format::load_le<std::uint32_t>(values + 8)};
  if (recorded != central_values(entry)) return zip_guard::invalid("data descriptor mismatch");
  // expected_ moves past the descriptor by whichever length was read, 12 or 16.
  expected_ = data_end + length;
  return {};
}

}  // namespace

bool any_recorded_mismatch(const RecordedValues& local, const RecordedValues& central) {
  for (std::size_t i = 0; i < local.size(); ++i) {
    // A zero counts as deferred to the descriptor. For example, local {0,0,0} passes, while a
    // non-zero CRC differing from the central one fails.
    if (local[i] != 0 && local[i] != central[i]) return true;
  }
  return false;
}

Status check_local_entries(const File& file, const std::vector<CentralEntry>& entries,
                           std::uint64_t central_directory_offset, ProgressCallback& progress) {
  LocalEntryWalk walk(file, central_directory_offset);
  for (const CentralEntry* entry : in_offset_order(entries)) {
    // A false answer from the callback cancels the walk before that entry is read.
    if (!progress(Progress{entry->name, 0, entry->size, Stage::Structure})) return Error::cancelled();
    KORVANE_TRY(walk.check(*entry));
  }
  // Each entry is checked only against its own start, so this comparison is what rejects bytes
  // between the last entry and the directory.
  if (walk.expected_position() != central_directory_offset) {
    return zip_guard::invalid("local data does not meet central directory");
  }
  return {};
}

}  // namespace korvane::opc
