// Record layouts and constants of the ZIP format that the reader, the writer
// and the test builder of raw records share. Every number is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace korvane::zip::format {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
inline constexpr std::uint32_t kDataDescriptorSignature = 0x08074b50;

// Fixed parts; names, extra fields and comments follow them.
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kMaxCommentLength = 0xFFFF;

// Where a local header keeps CRC-32, compressed and uncompressed size.
inline constexpr std::size_t kLocalCrcOffset = 14;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflate = 8;

inline constexpr std::uint16_t kFlagEncrypted = 1u << 0;
inline constexpr std::uint16_t kFlagDataDescriptor = 1u << 3;
inline constexpr std::uint16_t kFlagUtf8Name = 1u << 11;

// The high byte of "version made by": the system whose attributes the
// external attributes field carries.
inline constexpr std::uint8_t kHostMsDos = 0;
inline constexpr std::uint8_t kHostUnix = 3;

// Version 2.0 of the format: deflate, directories, nothing newer.
inline constexpr std::uint16_t kVersion20 = 20;

// Values that announce ZIP64 records; an archive without ZIP64 never holds
// them as real counts, sizes or offsets.
inline constexpr std::uint16_t kZip64Count = 0xFFFF;
inline constexpr std::uint32_t kZip64Value = 0xFFFFFFFF;

// MS-DOS attribute bits in the low byte of the external attributes.
inline constexpr std::uint32_t kDosReadOnly = 0x01;
inline constexpr std::uint32_t kDosDirectory = 0x10;

// Unix file-type bits of a mode (the upper 16 bits of external attributes).
inline constexpr std::uint32_t kUnixRegularFile = 0100000;
inline constexpr std::uint32_t kUnixDirectory = 0040000;

template <class Unsigned>
Unsigned load_le(const char* bytes) {
  static_assert(std::is_unsigned_v<Unsigned>);
  Unsigned value = 0;
  for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
    value |= static_cast<Unsigned>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return value;
}

template <class Unsigned>
void store_le(char* bytes, Unsigned value) {
  static_assert(std::is_unsigned_v<Unsigned>);
  for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
    bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

template <class Unsigned>
void append_le(std::string& out, Unsigned value) {
  char bytes[sizeof(Unsigned)];
  store_le(bytes, value);
  out.append(bytes, sizeof bytes);
}

// The fixed parts of the records, field for field. Names, extra fields and
// comments follow them in the file; their lengths are fields here. Each
// record lists its fields once, in file order, for decode and append below.
struct LocalHeader {
  std::uint32_t signature = kLocalHeaderSignature;
  std::uint16_t version_needed = kVersion20;
  std::uint16_t flags = 0;
  std::uint16_t method = kMethodStored;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
  std::uint16_t name_length = 0;
  std::uint16_t extra_length = 0;

  template <class Self, class Visit>
  static void for_each_field(Self& r, Visit&& visit) {
    visit(r.signature), visit(r.version_needed), visit(r.flags), visit(r.method), visit(r.time);
    visit(r.date), visit(r.crc32), visit(r.compressed_size), visit(r.size);
    visit(r.name_length), visit(r.extra_length);
  }
};

struct CentralHeader {
  std::uint32_t signature = kCentralHeaderSignature;
  std::uint16_t version_made_by = 0;
  std::uint16_t version_needed = kVersion20;
  std::uint16_t flags = 0;
  std::uint16_t method = kMethodStored;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
  std::uint16_t name_length = 0;
  std::uint16_t extra_length = 0;
  std::uint16_t comment_length = 0;
  std::uint16_t disk_start = 0;
  std::uint16_t internal_attributes = 0;
  std::uint32_t external_attributes = 0;
  std::uint32_t local_header_offset = 0;

  template <class Self, class Visit>
  static void for_each_field(Self& r, Visit&& visit) {
    visit(r.signature), visit(r.version_made_by), visit(r.version_needed), visit(r.flags);
    visit(r.method), visit(r.time), visit(r.date), visit(r.crc32), visit(r.compressed_size);
    visit(r.size), visit(r.name_length), visit(r.extra_length), visit(r.comment_length);
    visit(r.disk_start), visit(r.internal_attributes), visit(r.external_attributes);
    visit(r.local_header_offset);
  }
};

struct EndRecord {
  std::uint32_t signature = kEndRecordSignature;
  std::uint16_t disk = 0;
  std::uint16_t central_directory_disk = 0;
  std::uint16_t entries_on_disk = 0;
  std::uint16_t entries = 0;
  std::uint32_t central_directory_size = 0;
  std::uint32_t central_directory_offset = 0;
  std::uint16_t comment_length = 0;

  template <class Self, class Visit>
  static void for_each_field(Self& r, Visit&& visit) {
    visit(r.signature), visit(r.disk), visit(r.central_directory_disk), visit(r.entries_on_disk);
    visit(r.entries), visit(r.central_directory_size), visit(r.central_directory_offset);
    visit(r.comment_length);
  }
};

// Reads a record from its fixed-size bytes (kLocalHeaderSize and the like).
template <class Record>
Record decode(const char* bytes) {
  Record record;
  Record::for_each_field(record, [&bytes](auto& field) {
    field = load_le<std::remove_reference_t<decltype(field)>>(bytes);
    bytes += sizeof field;
  });
  return record;
}

template <class Record>
void append(std::string& out, const Record& record) {
  Record::for_each_field(record, [&out](auto field) { append_le(out, field); });
}

}  // namespace korvane::zip::format
