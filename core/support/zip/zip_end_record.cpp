/*
 * Scans the file's tail backwards for the end record signature and accepts a match only when its
 * comment length reaches the tail's last byte exactly.
 */
#include "support/zip/zip_end_record.h"

#include <cstdint>

#include "support/zip/zip_format.h"

namespace korvane::zip {

namespace {
constexpr std::size_t kCommentLengthOffset = 20;
}  // namespace

std::optional<std::size_t> find_end_record(std::string_view tail) {
  if (tail.size() < format::kEndRecordSize) return std::nullopt;
  // The scan starts at the highest start that still fits a whole record and moves down. For a
  // 30-byte tail, starts 8 down to 0 are tried.
  for (std::size_t start = tail.size() - format::kEndRecordSize + 1; start-- > 0;) {
    const char* record = tail.data() + start;
    if (format::load_le<std::uint32_t>(record) != format::kEndRecordSignature) continue;
    const std::size_t comment_length = format::load_le<std::uint16_t>(record + kCommentLengthOffset);
    if (start + format::kEndRecordSize + comment_length == tail.size()) return start;
  }
  return std::nullopt;
}

}  // namespace korvane::zip
