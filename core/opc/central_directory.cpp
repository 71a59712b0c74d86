/*
 * Reads the ZIP central directory one header at a time and checks each field. It refuses anything
 * this reader does not support and anything that breaks the archive's own rules. A DirectoryReader
 * carries the cursor, the end of the directory, the running sum of declared sizes and the
 * lower-cased names seen so far, so the size limits and the duplicate-name check cover the whole
 * directory and not one entry alone. read_central_directory calls next() once per declared entry
 * and offers cancellation before each. When all are read, the cursor must stand exactly at the end
 * record. read_record and read_field are the I/O helpers, also used elsewhere, that turn a failed
 * read into Error::io.
 */
#include "opc/central_directory.h"

#include <set>
#include <string_view>

#include "opc/zip_guard.h"
#include "support/file_cursor.h"
#include "support/text.h"
#include "support/zip/zip_format.h"

namespace korvane::opc {
namespace format = zip::format;

namespace {

// Flags other than 1 and 2 (deflate options), 3 (data descriptor) and 11
// (UTF-8 names) mean encryption or features this reader does not know.
constexpr std::uint16_t kUnknownFlags = 0xF7F1;
// Bits 1 and 2 only tune deflate; on a stored entry they are refused along with the unknown flags.
constexpr std::uint16_t kDeflateOptionFlags = 0x0006;

// The file-type bits of a Unix mode, with the directory and regular-file values from the usual
// st_mode encoding.
constexpr std::uint32_t kFileTypeMask = 0xF000;
constexpr std::uint32_t kDirectoryType = 0x4000;
constexpr std::uint32_t kRegularFileType = 0x8000;

// An empty name is not a directory.
bool is_directory_name(std::string_view name) { return !name.empty() && name.back() == '/'; }

// The checks of the fixed part that need nothing else.
Status check_fixed_fields(const format::CentralHeader& header) {
  // The signature is checked first, so a record that is not a central header reports that and not
  // some odd flag.
  if (header.signature != format::kCentralHeaderSignature) {
    return zip_guard::invalid("bad central directory signature");
  }
  if ((header.flags & kUnknownFlags) != 0 ||
      (header.method == format::kMethodStored && (header.flags & kDeflateOptionFlags) != 0)) {
    return Error::unsupported("encrypted or unsupported ZIP flags");
  }
  if (header.method != format::kMethodStored && header.method != format::kMethodDeflate) {
    return Error::unsupported("ZIP compression method " + std::to_string(header.method));
  }
  // A version needed above 2.0, or a member starting on another disk of a split archive, is
  // refused.
  if (header.version_needed > format::kVersion20 || header.disk_start != 0) {
    return Error::unsupported("ZIP version or disk");
  }
  // The all-ones value in any of these fields means the real value lives in a ZIP64 extra field.
  if (header.compressed_size == format::kZip64Value || header.size == format::kZip64Value ||
      header.local_header_offset == format::kZip64Value) {
    return Error::unsupported("ZIP64 entry");
  }
  // A stored member is copied as is, so its compressed and uncompressed lengths must agree.
  if (header.method == format::kMethodStored && header.compressed_size != header.size) {
    return zip_guard::invalid("stored entry lengths differ");
  }
  return {};
}

// Adds a declared size to the running sum and holds both to the limits.
Status count_declared_size(std::uint64_t size, std::uint64_t& declared_total, const Limits& limits) {
  // Checked before adding so the sum cannot wrap: with declared_total 10 and size UINT64_MAX - 5,
  // size exceeds UINT64_MAX - 10 and is refused as invalid.
  if (size > UINT64_MAX - declared_total) return zip_guard::invalid("size overflow");
  declared_total += size;
  // Both the single-member limit and the running total for the whole archive apply.
  if (size > limits.member_bytes || declared_total > limits.total_bytes) {
    return Error::resource_limit("declared decompressed bytes");
  }
  return {};
}

Status check_name(const std::string& name, std::set<std::string>& lowered_names) {
  if (!text::is_valid_utf8(name)) return non_utf8_member_name();
  KORVANE_TRY(zip_guard::valid_name(name));
  // The set holds lower-cased names, so "xl/Sheet1.xml" after "xl/sheet1.xml" fails the insert
  // just as an exact duplicate does.
  if (!lowered_names.insert(text::ascii_lowercase(name)).second) {
    return zip_guard::invalid("duplicate or case-aliased member name");
  }
  return {};
}

// Unix file types in the upper half: only plain files and directories (or
// no type at all, as MS-DOS tools write) are members of a workbook.
Status check_file_type(const format::CentralHeader& header, std::string_view name) {
  // The upper 16 bits of the external attributes carry a Unix mode; a type of 0 means no Unix type
  // was written.
  const std::uint32_t type = (header.external_attributes >> 16) & kFileTypeMask;
  if (type != 0 && type != kDirectoryType && type != kRegularFileType) {
    return Error::unsupported("symlink or special ZIP member");
  }
  // A directory entry must declare zero uncompressed bytes.
  if (is_directory_name(name) && header.size != 0) return zip_guard::invalid("nonempty directory entry");
  return {};
}

// Holds the state shared across headers; `limits_` is a reference, so the Limits passed in must
// outlive the reader.
class DirectoryReader {
 public:
  DirectoryReader(const File& file, const CentralDirectoryBounds& bounds, const Limits& limits)
      : cursor_(file, bounds.offset), end_(bounds.end_record_offset), limits_(limits) {}

  Result<CentralEntry> next();
  std::uint64_t position() const { return cursor_.position(); }

 private:

  FileCursor cursor_;
  std::uint64_t end_;
  const Limits& limits_;
  std::uint64_t declared_total_ = 0;
  std::set<std::string> lowered_names_;
};

Result<CentralEntry> DirectoryReader::next() {
  // The fixed part must end no later than the end record before it is read.
  if (cursor_.position() + format::kCentralHeaderSize > end_) {
    return zip_guard::invalid("truncated central directory");
  }
  char fixed[format::kCentralHeaderSize];
  KORVANE_TRY(read_record(cursor_, fixed));
  const auto header = format::decode<format::CentralHeader>(fixed);
  KORVANE_TRY(check_fixed_fields(header));
  KORVANE_TRY(count_declared_size(header.size, declared_total_, limits_));

  // Summed in 64 bits: three 16-bit lengths can reach 196605, which still fits.
  const std::uint64_t variable_length =
      std::uint64_t{header.name_length} + header.extra_length + header.comment_length;
  // The name, extra field and comment must also end before the end record; this check is why the
  // comment can be skipped unread below.
  if (cursor_.position() + variable_length > end_) {
    return zip_guard::invalid("central variable fields exceed directory");
  }
  KORVANE_ASSIGN_OR_RETURN(std::string name, read_field(cursor_, header.name_length));
  KORVANE_TRY(check_name(name, lowered_names_));
  KORVANE_ASSIGN_OR_RETURN(const std::string extra, read_field(cursor_, header.extra_length));
  KORVANE_TRY(zip_guard::extra_fields(extra));
  cursor_.skip(header.comment_length);
  // Done after the name is read, because the directory check needs it.
  KORVANE_TRY(check_file_type(header, name));

  return CentralEntry{std::move(name), header.compressed_size, header.size,
                      header.local_header_offset,  header.crc32,           header.method,
                      header.flags};
}

}  // namespace

Result<std::vector<CentralEntry>> read_central_directory(const File& file,
                                                         const CentralDirectoryBounds& bounds,
                                                         const Limits& limits,
                                                         ProgressCallback& progress) {
  DirectoryReader reader(file, bounds, limits);
  std::vector<CentralEntry> entries;
  entries.reserve(bounds.entries);
  for (std::uint64_t i = 0; i < bounds.entries; ++i) {
    // Reports before each header, counting from 0 out of the declared total; a false answer stops
    // the walk as cancelled.
    if (!progress(Progress{std::nullopt, i, bounds.entries, Stage::Structure})) {
      return Error::cancelled();
    }
    KORVANE_ASSIGN_OR_RETURN(CentralEntry entry, reader.next());
    entries.push_back(std::move(entry));
  }
  // The declared entry count and the directory length must agree: stopping short of the end
  // record, after exactly `entries` headers, is refused.
  if (reader.position() != bounds.end_record_offset) {
    return zip_guard::invalid("central count/length mismatch");
  }
  return entries;
}

Status read_record(FileCursor& cursor, std::span<char> record) {
  // A failed exact read is wrapped as Error::io.
  if (auto read = cursor.read_exact(record); !read) return Error::io(read.take_error());
  return {};
}

Result<std::string> read_field(FileCursor& cursor, std::size_t length) {
  // Zero-filled to `length` and then read over; a length of 0 gives an empty string.
  std::string bytes(length, '\0');
  KORVANE_TRY(read_record(cursor, bytes));
  return bytes;
}

}  // namespace korvane::opc
