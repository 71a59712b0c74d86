/*
 * Checks two rules from tables of cases. A DOS date-time stamp is valid only when its packed
 * fields name a real moment, and an invalid stamp falls back to the DOS epoch. Unix permissions
 * come from the external attributes, the host system and the directory flag.
 */
#include "support/zip/entry_metadata.h"

#include <gtest/gtest.h>

namespace korvane::zip {
namespace {

// Packs a date the DOS way: years since 1980 in bits 9 to 15, month in bits 5 to 8, day in bits 0
// to 4. For example, date(2024, 2, 29) is (44 << 9) | (2 << 5) | 29.
constexpr std::uint16_t date(unsigned year, unsigned month, unsigned day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Hour goes in bits 11 to 15, minute in bits 5 to 10, and halved seconds in bits 0 to 4, so
// half_seconds 30 means 60 seconds and 31 is rejected.
constexpr std::uint16_t time(unsigned hour, unsigned minute, unsigned half_seconds) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | half_seconds);
}

TEST(EntryMetadataTest, DosDateTimeValidity) {
  struct Case {
    DosDateTime stamp;
    bool valid;
  };
  // The February rows pin the leap-year rule: the 29th is accepted in 2024 and 2000 and refused in
  // 2023 and 2100.
  const Case cases[] = {
      {kDosEpoch, true},
      {{time(23, 59, 30), date(2107, 12, 31)}, true},  // 60 seconds is allowed
      {{time(12, 0, 0), date(2024, 2, 29)}, true},
      {{time(12, 0, 0), date(2000, 2, 29)}, true},
      {{time(12, 0, 0), date(2023, 2, 29)}, false},
      {{time(12, 0, 0), date(2100, 2, 29)}, false},
      {{time(12, 0, 0), date(2023, 4, 31)}, false},
      {{time(12, 0, 0), date(2023, 1, 0)}, false},
      {{time(12, 0, 0), date(2023, 0, 1)}, false},
      {{time(12, 0, 0), date(2023, 13, 1)}, false},
      {{time(24, 0, 0), date(2023, 1, 1)}, false},
      {{time(0, 60, 0), date(2023, 1, 1)}, false},
      {{time(0, 0, 31), date(2023, 1, 1)}, false},
      {{0, 0}, false},  // what writers leave when they record no time
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_dos_date_time(c.stamp), c.valid) << std::hex << c.stamp.date << " " << c.stamp.time;
    EXPECT_EQ(modification_time_or_epoch(c.stamp), c.valid ? c.stamp : kDosEpoch);
  }
}

TEST(EntryMetadataTest, PermissionsFromExternalAttributes) {
  constexpr std::uint8_t kDos = 0, kUnix = 3, kNtfs = 11;
  struct Case {
    std::uint32_t attributes;
    std::uint8_t host;
    bool directory;
    std::uint32_t permissions;
  };
  // A mode in the upper 16 bits always wins. Without one, a DOS host gets group write (0664, 0775)
  // and bit 0x01 clears every write bit, while attributes 0 give 0644 and 0755 even for a DOS
  // host.
  const Case cases[] = {
      {0, kUnix, false, 0644},
      {0, kDos, true, 0755},
      {0100600u << 16, kUnix, false, 0600},
      {0104755u << 16, kUnix, false, 0755},  // set-user-id is dropped
      {(0040700u << 16) | 0x10, kUnix, true, 0700},
      {0100640u << 16, kDos, false, 0640},   // a mode wins whatever the host
      {0x20, kUnix, false, 0644},            // Unix without a mode: defaults
      {0x10, kUnix, true, 0755},
      {0x20, kDos, false, 0664},
      {0x10, kDos, true, 0775},
      {0x21, kDos, false, 0444},             // read-only
      {0x11, kDos, true, 0555},
      {0x20, kNtfs, false, 0644},
      {0x10, kNtfs, true, 0755},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unix_permissions(c.attributes, c.host, c.directory), c.permissions)
        << std::hex << c.attributes << " host " << int(c.host);
  }
}

}  // namespace
}  // namespace korvane::zip
