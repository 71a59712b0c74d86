/*
 * Decides whether a stored DOS stamp is a real calendar date and time, and derives Unix permission
 * bits from an entry's external attributes. A Unix mode in the upper 16 bits wins. Failing that,
 * an MS-DOS host's directory and read-only bits are translated, and anything else gets the
 * defaults.
 */
#include "support/zip/entry_metadata.h"

#include "support/zip/zip_format.h"

namespace korvane::zip {
namespace {

bool is_leap_year(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned days_in_month(unsigned year, unsigned month) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The caller ensures month is 1 to 12. February of 2000 gets 29 days, and of 2100 (year field
  // 120) gets 28.
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

std::uint32_t default_permissions(bool is_directory) { return is_directory ? 0755 : 0644; }

}  // namespace

bool is_valid_dos_date_time(DosDateTime stamp) {
  // The seven-bit year field spans 1980 to 2107. An all-zero date fails because its month is 0.
  const unsigned year = 1980 + (stamp.date >> 9);
  const unsigned month = (stamp.date >> 5) & 0x0F;
  const unsigned day = stamp.date & 0x1F;
  const unsigned hour = stamp.time >> 11;
  const unsigned minute = (stamp.time >> 5) & 0x3F;
  const unsigned half_seconds = stamp.time & 0x1F;
  if (month < 1 || month > 12) return false;
  if (day < 1 || day > days_in_month(year, month)) return false;
  // Seconds are stored halved, so a field of 30 means 60 seconds and is accepted, while 31 (62
  // seconds) fails.
  return hour <= 23 && minute <= 59 && half_seconds * 2 <= 60;
}

DosDateTime modification_time_or_epoch(DosDateTime stamp) {
  return is_valid_dos_date_time(stamp) ? stamp : kDosEpoch;
}

std::uint32_t unix_permissions(std::uint32_t external_attributes, std::uint8_t host_system,
                               bool is_directory) {
  // Attributes of zero record nothing, so the entry gets 0644, or 0755 for a directory.
  if (external_attributes == 0) return default_permissions(is_directory);
  const std::uint32_t unix_mode = external_attributes >> 16;
  // For example, attributes 0x81A40000 carry mode 0100644, and only 0644 is kept.
  if (unix_mode != 0) return unix_mode & 0777;
  // A Unix host that recorded no mode says nothing about permissions; an
  // entry must still stay readable, so it gets the defaults.
  if (host_system == format::kHostMsDos) {
    std::uint32_t permissions = (external_attributes & format::kDosDirectory) ? 0775 : 0664;
    // Clearing the write bits 0222 turns a read-only file's 0664 into 0444 and a read-only
    // directory's 0775 into 0555.
    if (external_attributes & format::kDosReadOnly) permissions &= ~0222u;
    return permissions;
  }
  return default_permissions(is_directory);
}

}  // namespace korvane::zip
