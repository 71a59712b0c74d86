// Reads a ZIP archive from an open file: its central directory, and each
// member's decompressed bytes as a stream.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "support/file.h"
#include "support/zip/member_info.h"
#include "support/zip/member_stream.h"
#include "support/zip/zip_result.h"
#include "vocabulary/result.h"

namespace korvane::zip {

// The reader borrows the file (it must outlive the reader and its streams)
// and reads it only with positioned reads, so readers and streams may share
// one file. The central directory is read once, when the archive is opened;
// the rest is read when a member is opened and streamed. A file that changes
// meanwhile gives wrong bytes or errors, never unsafe memory access.
//
// Supported: single-disk archives without ZIP64 records, members stored or
// deflated, not encrypted.
class ZipReader {
 public:
  // Bounds the memory that opening can take whatever the file claims.
  static constexpr std::uint64_t kDefaultMaxCentralDirectoryBytes = 64ull << 20;

  static ZipResult<ZipReader> open(
      const File& file, std::uint64_t max_central_directory_bytes = kDefaultMaxCentralDirectoryBytes);

  std::size_t member_count() const { return members_.size(); }
  // index < member_count(), in central-directory order.
  const MemberInfo& info(std::size_t index) const { return members_[index]; }
  // The first member (in central-directory order) stored under exactly this
  // name, compared byte for byte.
  std::optional<std::size_t> find(std::string_view name) const;

  // A stream of member `index`; "specified file not found in archive" when
  // there is no such member.
  ZipResult<MemberStream> member(std::size_t index) const;
  ZipResult<MemberStream> member_by_name(std::string_view name) const;

 private:
  explicit ZipReader(const File& file) : file_(&file) {}

  const File* file_;
  std::vector<MemberInfo> members_;
  std::vector<std::uint32_t> by_name_;  // member indexes ordered by name, then index
};

}  // namespace korvane::zip
