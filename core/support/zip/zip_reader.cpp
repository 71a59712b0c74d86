/*
 * Opens an archive from its central directory and hands out streams for its members. open finds
 * and checks the end record, reads the whole directory in one positioned read, parses each central
 * header into MemberInfo, and builds an index sorted by name. find searches that index. member
 * reads the local header to locate the data and hands over to MemberStream::start. The reader
 * borrows the file, and each stream it returns borrows it too.
 */
#include "support/zip/zip_reader.h"

#include <algorithm>
#include <string>

#include "support/zip/zip_end_record.h"
#include "support/zip/zip_format.h"

namespace korvane::zip {
namespace {

// The end record and where it starts in the file.
struct EndRecord {
  format::EndRecord fields;
  std::uint64_t offset = 0;
};

ZipResult<EndRecord> read_end_record(const File& file, std::uint64_t file_length) {
  // The record can sit at most 22 bytes plus the longest comment from the end, so only that much
  // is read, or the whole file if it is shorter.
  const std::uint64_t tail_length = std::min<std::uint64_t>(
      file_length, format::kEndRecordSize + format::kMaxCommentLength);
  std::string tail(static_cast<std::size_t>(tail_length), '\0');
  if (auto read = file.read_exact_at(file_length - tail_length, tail); !read) {
    return ZipError::io(read.error());
  }
  const auto start = find_end_record(tail);
  if (!start) return ZipError::invalid_archive("could not find the end of central directory record");
  // The tail's start in the file plus the match position gives the record's absolute offset.
  return EndRecord{format::decode<format::EndRecord>(tail.data() + *start),
                   file_length - tail_length + *start};
}

ZipStatus check_end_record(const EndRecord& record, std::uint64_t max_central_directory_bytes) {
  const format::EndRecord& end = record.fields;
  // Only single-disk archives pass, where both disk numbers are 0 and the entry counts agree.
  if (end.disk != 0 || end.central_directory_disk != 0 || end.entries_on_disk != end.entries) {
    return ZipError::unsupported_archive("multi-disk archives are not supported");
  }
  if (end.entries == format::kZip64Count || end.central_directory_size == format::kZip64Value ||
      end.central_directory_offset == format::kZip64Value) {
    return ZipError::unsupported_archive("ZIP64 archives are not supported");
  }
  // The sum is done in 64 bits, so two large 32-bit fields cannot wrap around and pass. The
  // directory must end at or before the end record.
  if (std::uint64_t{end.central_directory_offset} + end.central_directory_size > record.offset) {
    return ZipError::invalid_archive("central directory reaches past the end record");
  }
  // Every entry needs at least 46 bytes, so 3 entries need 138. This also bounds the reserve in
  // open by the checked directory size.
  if (std::uint64_t{end.entries} * format::kCentralHeaderSize > end.central_directory_size) {
    return ZipError::invalid_archive("central directory too small for its entry count");
  }
  // The directory is read into memory whole, so this cap bounds that allocation.
  if (end.central_directory_size > max_central_directory_bytes) {
    return ZipError::unsupported_archive("central directory larger than allowed");
  }
  return {};
}

// Parses the central header at `position` of the directory and moves
// `position` behind it.
ZipResult<MemberInfo> parse_central_header(std::string_view directory, std::size_t& position) {
  // position never exceeds the directory size, because it only moves past lengths already checked,
  // so the subtraction cannot wrap.
  if (directory.size() - position < format::kCentralHeaderSize) {
    return ZipError::invalid_archive("truncated central directory");
  }
  const auto header = format::decode<format::CentralHeader>(directory.data() + position);
  if (header.signature != format::kCentralHeaderSignature) {
    return ZipError::invalid_archive("bad central directory header signature");
  }
  if (header.compressed_size == format::kZip64Value || header.size == format::kZip64Value ||
      header.local_header_offset == format::kZip64Value) {
    return ZipError::unsupported_archive("ZIP64 entries are not supported");
  }
  // Three 16-bit lengths summed in size_t cannot overflow.
  const std::size_t variable_length =
      std::size_t{header.name_length} + header.extra_length + header.comment_length;
  if (directory.size() - position - format::kCentralHeaderSize < variable_length) {
    return ZipError::invalid_archive("truncated central directory");
  }
  MemberInfo info;
  info.name.assign(directory.substr(position + format::kCentralHeaderSize, header.name_length));
  info.compressed_size = header.compressed_size;
  info.size = header.size;
  info.crc32 = header.crc32;
  info.method = header.method;
  info.flags = header.flags;
  info.modified = {header.time, header.date};
  info.external_attributes = header.external_attributes;
  info.host_system = static_cast<std::uint8_t>(header.version_made_by >> 8);
  info.local_header_offset = header.local_header_offset;
  position += format::kCentralHeaderSize + variable_length;
  return info;
}

}  // namespace

ZipResult<ZipReader> ZipReader::open(const File& file, std::uint64_t max_central_directory_bytes) {
  auto length = file.length();
  if (!length) return ZipError::io(length.error());
  KORVANE_ASSIGN_OR_RETURN(const EndRecord end, read_end_record(file, *length));
  KORVANE_TRY(check_end_record(end, max_central_directory_bytes));

  // The directory is allocated only after check_end_record has bounded its size.
  std::string directory(end.fields.central_directory_size, '\0');
  if (auto read = file.read_exact_at(end.fields.central_directory_offset, directory); !read) {
    return ZipError::io(read.error());
  }
  ZipReader reader(file);
  reader.members_.reserve(end.fields.entries);
  std::size_t position = 0;
  // Exactly the announced count is parsed, and bytes left after the last header are not looked at.
  for (std::size_t i = 0; i < end.fields.entries; ++i) {
    KORVANE_ASSIGN_OR_RETURN(MemberInfo info, parse_central_header(directory, position));
    reader.members_.push_back(std::move(info));
  }

  reader.by_name_.resize(reader.members_.size());
  for (std::uint32_t i = 0; i < reader.by_name_.size(); ++i) reader.by_name_[i] = i;
  // The stable sort keeps members with duplicate names in directory order, so find returns the
  // earliest of them.
  std::stable_sort(reader.by_name_.begin(), reader.by_name_.end(),
                   [&](std::uint32_t a, std::uint32_t b) {
                     return reader.members_[a].name < reader.members_[b].name;
                   });
  return reader;
}

std::optional<std::size_t> ZipReader::find(std::string_view name) const {
  // This is a binary search over the sorted index. lower_bound lands on the first name not less
  // than the one wanted, and the equality check below rejects a near miss.
  const auto found = std::lower_bound(
      by_name_.begin(), by_name_.end(), name,
      [&](std::uint32_t index, std::string_view wanted) { return members_[index].name < wanted; });
  if (found == by_name_.end() || members_[*found].name != name) return std::nullopt;
  return *found;
}

ZipResult<MemberStream> ZipReader::member(std::size_t index) const {
  // An index out of range is reported the same way as an unknown name.
  if (index >= members_.size()) return ZipError::file_not_found();
  const MemberInfo& info = members_[index];
  if (info.flags & format::kFlagEncrypted) {
    return ZipError::unsupported_archive("encrypted members are not supported");
  }
  // Only the fixed part is read, which is enough for the signature and the two lengths needed
  // below.
  char header[format::kLocalHeaderSize];
  if (auto read = file_->read_exact_at(info.local_header_offset, header); !read) {
    return ZipError::io(read.error());
  }
  const auto local = format::decode<format::LocalHeader>(header);
  if (local.signature != format::kLocalHeaderSignature) {
    return ZipError::invalid_archive("bad local file header signature");
  }
  // The data follows the local name and extra field, whose lengths may
  // differ from the central ones.
  const std::uint64_t data_offset = info.local_header_offset + format::kLocalHeaderSize +
                                    local.name_length + local.extra_length;
  // The stream gets its own copy of the member's info and borrows the same file.
  return MemberStream::start(*file_, info, data_offset);
}

ZipResult<MemberStream> ZipReader::member_by_name(std::string_view name) const {
  const auto index = find(name);
  if (!index) return ZipError::file_not_found();
  return member(*index);
}

}  // namespace korvane::zip
