// What the strict reader returns for one workbook file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct Member {
  std::string name;                         // exactly as stored in the central directory
  std::string category;                     // opc::category label
  std::string digest;                       // BLAKE3 of the inflated bytes, 64 lower-case hex digits
  std::optional<std::string> content_type;  // absent for directories and undeclared names
  std::uint64_t compressed_size = 0;        // from the central directory
  std::uint64_t size = 0;                   // inflated bytes read (equal to the declared size)
  std::uint32_t crc32 = 0;                  // from the central directory
  bool is_dir = false;                      // the name is non-empty and ends with "/"
};

// Parts held in memory, keyed by the member name lower-cased in ASCII.
using PartMap = std::map<std::string, std::string>;

struct SourceWorkbook {
  std::string workbook_part;  // the main workbook part as stored
  std::vector<Member> members;  // central-directory order
  std::vector<std::string> notes;
  std::uint64_t size = 0;                // input length in bytes
  std::uint64_t compressed_bytes = 0;    // sum of central compressed sizes
  std::uint64_t decompressed_bytes = 0;  // sum of bytes actually inflated
  std::uint64_t pivot_cache_definitions = 0;
  std::uint64_t external_relationships = 0;
  PartMap metadata;
};

// The first member whose stored name equals `name` byte for byte.
const Member* find_member(const std::vector<Member>& members, std::string_view name);
// Its compressed size, 0 when there is no such member.
std::uint64_t compressed_size_of(const std::vector<Member>& members, std::string_view name);
// How many members are pivot cache definitions (by category).
std::uint64_t count_pivot_cache_definitions(const std::vector<Member>& members);

}  // namespace korvane
