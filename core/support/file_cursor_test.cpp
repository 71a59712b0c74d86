/*
 * Reads a 100-byte alphabet through small buffers, so each request lands on a buffered, refilled
 * or direct path.
 */
#include "support/file_cursor.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/scratch_file.h"

namespace korvane {
namespace {

std::string alphabet(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  return bytes;
}

TEST(FileCursorTest, ReadsRecordsAcrossBufferRefillsSkipsAndSeeks) {
  const std::string contents = alphabet(100);
  testing::ScratchFile file(contents);
  FileCursor cursor(file.file(), 3, /*buffer_size=*/8);

  std::string got(5, '\0');
  ASSERT_TRUE(cursor.read_exact(got).ok());
  EXPECT_EQ(got, contents.substr(3, 5));
  // Straddles the end of the buffered bytes.
  ASSERT_TRUE(cursor.read_exact(got).ok());
  // The window from the first read covers offsets 3 to 10; offsets 8 to 12 run past it, so it is
  // refilled from 8.
  EXPECT_EQ(got, contents.substr(8, 5));
  cursor.skip(10);
  // Larger than the buffer: read directly.
  std::string large(20, '\0');
  ASSERT_TRUE(cursor.read_exact(large).ok());
  // skip moves from 13 to 23, and 20 bytes exceed the 8-byte buffer.
  EXPECT_EQ(large, contents.substr(23, 20));
  EXPECT_EQ(cursor.position(), 43u);
  // Back into bytes read before.
  cursor.seek(4);
  ASSERT_TRUE(cursor.read_exact(got).ok());
  // The window now starts at 8, so offset 4 lies before it and forces a refill.
  EXPECT_EQ(got, contents.substr(4, 5));
}

TEST(FileCursorTest, ReportsTheEndOfTheFile) {
  testing::ScratchFile file(alphabet(10));
  // From offset 8 only 2 bytes remain: 4 goes through refill, 40 exceeds the 16-byte buffer and
  // goes to read_exact_at; both must give the same text.
  for (const std::size_t wanted : {std::size_t{4}, std::size_t{40}}) {
    FileCursor cursor(file.file(), 8, /*buffer_size=*/16);
    std::string bytes(wanted, '\0');
    const auto read = cursor.read_exact(bytes);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().text, "failed to fill whole buffer");
  }
}

}  // namespace
}  // namespace korvane
