// What the central directory says about one member of an archive.
#pragma once

#include <cstdint>
#include <string>

#include "support/zip/entry_metadata.h"

namespace korvane::zip {

struct MemberInfo {
  std::string name;  // the stored bytes, not checked for UTF-8
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;  // declared uncompressed size
  std::uint32_t crc32 = 0;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  DosDateTime modified;
  std::uint32_t external_attributes = 0;
  std::uint8_t host_system = 0;  // high byte of "version made by"
  std::uint64_t local_header_offset = 0;

  bool is_directory() const { return !name.empty() && name.back() == '/'; }
};

}  // namespace korvane::zip
