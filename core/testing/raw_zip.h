// Builds ZIP files record by record for tests, so that any field of any
// record can be made wrong on purpose.
//
//   RawZip zip;
//   zip.add_deflated("xl/workbook.xml", "<workbook/>");
//   zip.add_stored("a.txt", "hello").use_descriptor(/*with_signature=*/false);
//   zip.member("a.txt").central.external_attributes = 0120777u << 16;
//   zip.end.comment = "note";
//   ScratchFile file(zip.bytes());
//
// add_* makes a consistent member: both headers agree with the data. Lengths
// and offsets that are std::optional are worked out by bytes() unless set.
// The encoders here are written independently of the library's, so tests
// that use them cross-check the library's idea of the format.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

std::uint32_t crc32_of(std::string_view bytes);
// Raw deflate data without a zlib wrapper, as ZIP members hold it.
std::string deflate_raw(std::string_view bytes, int level = 9);
// One extra-field record: 16-bit id, 16-bit payload length, payload.
std::string extra_field(std::uint16_t id, std::string_view payload);

struct RawLocalHeader {
  std::uint32_t signature = 0x04034b50;
  std::uint16_t version_needed = 20;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0x21;  // 1980-01-01
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
  std::string name;
  std::string extra;
  std::optional<std::uint16_t> name_length;   // default: name.size()
  std::optional<std::uint16_t> extra_length;  // default: extra.size()

  std::string bytes() const;
};

// 16 bytes with the signature, 12 without.
struct RawDataDescriptor {
  bool with_signature = true;
  std::uint32_t signature = 0x08074b50;
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;

  std::string bytes() const;
};

struct RawCentralHeader {
  std::uint32_t signature = 0x02014b50;
  std::uint16_t version_made_by = 0x0314;  // Unix, 2.0
  std::uint16_t version_needed = 20;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0x21;
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
  std::uint16_t disk_start = 0;
  std::uint16_t internal_attributes = 0;
  std::uint32_t external_attributes = 0100644u << 16;
  std::string name;
  std::string extra;
  std::string comment;
  std::optional<std::uint16_t> name_length;
  std::optional<std::uint16_t> extra_length;
  std::optional<std::uint16_t> comment_length;
  std::optional<std::uint32_t> local_header_offset;  // default: where the local header is

  // actual_offset: used unless local_header_offset is set.
  std::string bytes(std::uint32_t actual_offset) const;
};

struct RawEndRecord {
  std::uint32_t signature = 0x06054b50;
  std::uint16_t disk = 0;
  std::uint16_t central_directory_disk = 0;
  // Defaults: the number of central headers written, the directory's real
  // size and offset, the comment's length.
  std::optional<std::uint16_t> entries_on_disk;
  std::optional<std::uint16_t> entries;
  std::optional<std::uint32_t> central_directory_size;
  std::optional<std::uint32_t> central_directory_offset;
  std::string comment;
  std::optional<std::uint16_t> comment_length;

  std::string bytes(std::uint16_t actual_entries, std::uint32_t actual_size,
                    std::uint32_t actual_offset) const;
};

// One member: local header, data, optional descriptor, then any gap bytes
// before the next record; and its central header.
struct RawMember {
  RawLocalHeader local;
  std::string data;  // the bytes as stored (compressed for deflate)
  std::optional<RawDataDescriptor> descriptor;
  std::string gap;
  RawCentralHeader central;

  // Each setter changes both headers alike.
  RawMember& rename(std::string name);
  RawMember& set_flags(std::uint16_t flags);
  RawMember& set_method(std::uint16_t method);
  RawMember& set_time(std::uint16_t time, std::uint16_t date);
  RawMember& set_crc32(std::uint32_t crc32);
  RawMember& set_sizes(std::uint32_t compressed_size, std::uint32_t size);
  // Replaces the stored bytes and both compressed sizes (CRC and size stay).
  RawMember& set_data(std::string stored);
  // Sets flag bit 3, moves CRC and sizes from the local header (now zeros)
  // into a data descriptor that follows the data.
  RawMember& use_descriptor(bool with_signature = true);
};

class RawZip {
 public:
  RawMember& add_stored(std::string name, std::string_view content);
  RawMember& add_deflated(std::string name, std::string_view content);
  // A stored, empty member whose name should end with "/".
  RawMember& add_directory(std::string name);

  // The first member with that central name; throws std::out_of_range.
  RawMember& member(std::string_view name);
  RawMember& member(std::size_t index) { return members.at(index); }

  std::string bytes() const;

  std::deque<RawMember> members;  // local entries in file order; a deque keeps references valid
  // Central headers to write, by member index (repeats and omissions
  // allowed); default: every member in order.
  std::optional<std::vector<std::size_t>> central_order;
  std::string prefix;             // before the first local header
  std::string before_central;     // between the last entry and the central directory
  std::string before_end;         // between the central directory and the end record
  std::string trailer;            // after the end record
  RawEndRecord end;
};

}  // namespace korvane::testing
