/*
 * Builds ZIP bytes field by field for tests, with every field open to change, including to values
 * that disagree with the data. RawMember holds a local header, a central header, the stored data
 * and an optional data descriptor; its setters write both headers so they agree unless a test
 * edits one directly. RawZip::bytes lays out the prefix, each member with its gap, the central
 * directory in the chosen order, and the end record. Offsets, counts, sizes and string lengths are
 * taken from the actual layout unless a test pinned them.
 */
#include "testing/raw_zip.h"

#include <zlib.h>

#include <stdexcept>

#include "support/zip/zip_format.h"

namespace korvane::testing {
namespace {

using zip::format::append_le;

// A pinned length lets a header claim a length that differs from its bytes, such as 5 over a
// 3-byte name. Otherwise the string's size is used, cut to 16 bits.
std::uint16_t length_or(std::optional<std::uint16_t> length, const std::string& bytes) {
  return length.value_or(static_cast<std::uint16_t>(bytes.size()));
}

// The CRC and uncompressed size come from the content, and the compressed size from the stored
// bytes. A stored member's two sizes are therefore equal, while a deflated member's differ.
RawMember make_member(std::string name, std::uint16_t method, std::string_view content,
                      std::string stored) {
  RawMember member;
  member.rename(std::move(name));
  member.set_method(method);
  member.set_crc32(crc32_of(content));
  member.set_sizes(static_cast<std::uint32_t>(stored.size()), static_cast<std::uint32_t>(content.size()));
  member.data = std::move(stored);
  return member;
}

}  // namespace

// Starting crc32_z from 0 gives the plain CRC-32 of the bytes, which is 0 for empty input.
std::uint32_t crc32_of(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// Negative window bits give raw deflate with no zlib header, which is the form ZIP members hold.
// The stream uses zlib's default allocator, not the charged blocks.
std::string deflate_raw(std::string_view bytes, int level) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound is large enough that a single Z_FINISH call finishes the stream. Any other status
  // throws, but only after deflateEnd has released the stream.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

// Lays out the id, the 16-bit payload length and the payload, so a 4-byte payload gives 8 bytes.
std::string extra_field(std::uint16_t id, std::string_view payload) {
  std::string out;
  append_le(out, id);
  append_le(out, static_cast<std::uint16_t>(payload.size()));
  out.append(payload);
  return out;
}

// The fixed fields come in the local header's order, followed by the name and then the extra
// field.
std::string RawLocalHeader::bytes() const {
  std::string out;
  append_le(out, signature);
  append_le(out, version_needed);
  append_le(out, flags);
  append_le(out, method);
  append_le(out, time);
  append_le(out, date);
  append_le(out, crc32);
  append_le(out, compressed_size);
  append_le(out, size);
  append_le(out, length_or(name_length, name));
  append_le(out, length_or(extra_length, extra));
  return out + name + extra;
}

// With with_signature false, the descriptor is just the CRC and the two sizes, 12 bytes.
std::string RawDataDescriptor::bytes() const {
  std::string out;
  if (with_signature) append_le(out, signature);
  append_le(out, crc32);
  append_le(out, compressed_size);
  append_le(out, size);
  return out;
}

// actual_offset is where RawZip::bytes placed this member's local header. A pinned
// local_header_offset replaces it.
std::string RawCentralHeader::bytes(std::uint32_t actual_offset) const {
  std::string out;
  append_le(out, signature);
  append_le(out, version_made_by);
  append_le(out, version_needed);
  append_le(out, flags);
  append_le(out, method);
  append_le(out, time);
  append_le(out, date);
  append_le(out, crc32);
  append_le(out, compressed_size);
  append_le(out, size);
  append_le(out, length_or(name_length, name));
  append_le(out, length_or(extra_length, extra));
  append_le(out, length_or(comment_length, comment));
  append_le(out, disk_start);
  append_le(out, internal_attributes);
  append_le(out, external_attributes);
  append_le(out, local_header_offset.value_or(actual_offset));
  return out + name + extra + comment;
}

// Both entry counts default to the same actual count, and the size and offset default to where
// RawZip::bytes actually put the directory.
std::string RawEndRecord::bytes(std::uint16_t actual_entries, std::uint32_t actual_size,
                                std::uint32_t actual_offset) const {
  std::string out;
  append_le(out, signature);
  append_le(out, disk);
  append_le(out, central_directory_disk);
  append_le(out, entries_on_disk.value_or(actual_entries));
  append_le(out, entries.value_or(actual_entries));
  append_le(out, central_directory_size.value_or(actual_size));
  append_le(out, central_directory_offset.value_or(actual_offset));
  append_le(out, length_or(comment_length, comment));
  return out + comment;
}

// The name is copied into the local header and moved into the central one. RawZip::member finds
// members by the central name.
RawMember& RawMember::rename(std::string name) {
  local.name = name;
  central.name = std::move(name);
  return *this;
}

RawMember& RawMember::set_flags(std::uint16_t flags) {
  local.flags = central.flags = flags;
  return *this;
}

RawMember& RawMember::set_method(std::uint16_t method) {
  local.method = central.method = method;
  return *this;
}

RawMember& RawMember::set_time(std::uint16_t time, std::uint16_t date) {
  local.time = central.time = time;
  local.date = central.date = date;
  return *this;
}

RawMember& RawMember::set_crc32(std::uint32_t crc32) {
  local.crc32 = central.crc32 = crc32;
  return *this;
}

RawMember& RawMember::set_sizes(std::uint32_t compressed_size, std::uint32_t size) {
  local.compressed_size = central.compressed_size = compressed_size;
  local.size = central.size = size;
  return *this;
}

// Only the compressed sizes follow the new bytes. The CRC and the uncompressed size keep their
// values.
RawMember& RawMember::set_data(std::string stored) {
  local.compressed_size = central.compressed_size = static_cast<std::uint32_t>(stored.size());
  data = std::move(stored);
  return *this;
}

// Copies the central header's CRC and sizes into the descriptor as they are at this moment, then
// zeroes them in the local header. A later set_crc32 or set_sizes writes nonzero values back into
// the local header and does not update the descriptor.
RawMember& RawMember::use_descriptor(bool with_signature) {
  set_flags(static_cast<std::uint16_t>(central.flags | zip::format::kFlagDataDescriptor));
  RawDataDescriptor values;
  values.with_signature = with_signature;
  values.crc32 = central.crc32;
  values.compressed_size = central.compressed_size;
  values.size = central.size;
  descriptor = values;
  local.crc32 = local.compressed_size = local.size = 0;
  return *this;
}

RawMember& RawZip::add_stored(std::string name, std::string_view content) {
  return members.emplace_back(
      make_member(std::move(name), zip::format::kMethodStored, content, std::string(content)));
}

RawMember& RawZip::add_deflated(std::string name, std::string_view content) {
  return members.emplace_back(
      make_member(std::move(name), zip::format::kMethodDeflate, content, deflate_raw(content)));
}

RawMember& RawZip::add_directory(std::string name) {
  RawMember& member = add_stored(std::move(name), "");
  // The Unix mode 040755 goes in the high 16 bits and the DOS directory attribute in the low bits.
  member.central.external_attributes = (0040755u << 16) | zip::format::kDosDirectory;
  return member;
}

// Returns the first member whose central name matches, and throws std::out_of_range when none
// does.
RawMember& RawZip::member(std::string_view name) {
  for (RawMember& member : members) {
    if (member.central.name == name) return member;
  }
  throw std::out_of_range("no raw member named " + std::string(name));
}

std::string RawZip::bytes() const {
  std::string out = prefix;
  std::vector<std::uint32_t> offsets;
  for (const RawMember& member : members) {
    // The offset is recorded before each local header, so the prefix and every earlier member,
    // descriptor and gap shift all later offsets.
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out += member.local.bytes() + member.data;
    if (member.descriptor) out += member.descriptor->bytes();
    out += member.gap;
  }
  out += before_central;

  // A pinned central_order may reorder, repeat or leave out members. at() throws std::out_of_range
  // for an index that is out of range, and the entry count is the order's length.
  std::vector<std::size_t> order;
  if (central_order) {
    order = *central_order;
  } else {
    for (std::size_t i = 0; i < members.size(); ++i) order.push_back(i);
  }
  // The directory's offset is taken after before_central, and its size before before_end. Bytes
  // placed in either gap therefore fall outside the directory.
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  for (std::size_t index : order) out += members.at(index).central.bytes(offsets.at(index));
  const auto directory_size = static_cast<std::uint32_t>(out.size() - directory_offset);

  out += before_end;
  out += end.bytes(static_cast<std::uint16_t>(order.size()), directory_size, directory_offset);
  return out + trailer;
}

}  // namespace korvane::testing
