// The modification time and permission bits that an entry carries from one
// archive into another: which stored times are real dates, and which Unix
// permissions an entry's external attributes stand for.
#pragma once

#include <cstdint>

namespace korvane::zip {

// A time as the ZIP format stores it: MS-DOS time (hour, minute, seconds
// halved) and date (years since 1980, month, day) in two 16-bit words.
struct DosDateTime {
  std::uint16_t time = 0;
  std::uint16_t date = 0x21;  // 1980-01-01

  friend bool operator==(const DosDateTime&, const DosDateTime&) = default;
};

// 1980-01-01 00:00:00, the earliest time the format can hold.
inline constexpr DosDateTime kDosEpoch{};

// True for a real calendar date and time: month 1 to 12, a day that the month
// has (Gregorian leap years), hour 0 to 23, minute 0 to 59, at most 60 seconds.
bool is_valid_dos_date_time(DosDateTime stamp);

// The stamp itself when it is valid, otherwise kDosEpoch.
DosDateTime modification_time_or_epoch(DosDateTime stamp);

// The Unix permission bits (at most 0777) that an entry's 32-bit external
// attributes stand for, given the host system recorded in "version made by":
// Unix modes in the upper 16 bits are kept, MS-DOS directory and read-only
// bits are translated, and anything else gets 0644 for a file and 0755 for
// a directory.
std::uint32_t unix_permissions(std::uint32_t external_attributes, std::uint8_t host_system,
                               bool is_directory);

}  // namespace korvane::zip
