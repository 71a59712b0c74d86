/*
 * Tests that the `Error` builders produce the right kind and the user-facing display text, which
 * is a kind-specific prefix followed by the detail. Most checks are table rows run in a loop, so a
 * new case needs only one more row. The file also checks the numeric values of `Kind` and the
 * fixed texts of the named package and limit builders.
 */
#include "vocabulary/error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace korvane {
namespace {

TEST(ErrorTest, DisplayTextOfEveryKind) {
  struct Case {
    Error error;
    Error::Kind kind;
    const char* display;
  };
  // Edge rows: an empty detail still keeps the prefix and its trailing space. A `Message` row
  // shows its text unchanged. A ZIP error that wraps an I/O error shows its inner part as
  // lower-case "i/o error".
  const Case cases[] = {
      {Error::io(IoError::unexpected_eof()), Error::Kind::Io, "I/O error: failed to fill whole buffer"},
      {Error::io(IoError::other("Invalid checksum")), Error::Kind::Io, "I/O error: Invalid checksum"},
      {Error::zip(ZipError::file_not_found()), Error::Kind::Zip, "invalid ZIP: specified file not found in archive"},
      {Error::zip(ZipError::io(IoError::unexpected_eof())), Error::Kind::Zip,
       "invalid ZIP: i/o error: failed to fill whole buffer"},
      {Error::invalid_package("empty ZIP"), Error::Kind::InvalidPackage, "invalid package: empty ZIP"},
      {Error::invalid_package(""), Error::Kind::InvalidPackage, "invalid package: "},
      {Error::message("That folder already holds a workbook you queued. Choose a different one."),
       Error::Kind::Message, "That folder already holds a workbook you queued. Choose a different one."},
      {Error::unsupported("ZIP64"), Error::Kind::Unsupported, "unsupported input: ZIP64"},
      {Error::resource_limit("input bytes"), Error::Kind::ResourceLimit, "resource limit exceeded: input bytes"},
      {Error::verification("x"), Error::Kind::Verification, "verification failed: x"},
      {Error::not_workbook("advice"), Error::Kind::NotWorkbook, "not an Excel workbook: advice"},
      {Error::cancelled(), Error::Kind::Cancelled, "operation cancelled"},
  };
  for (const Case& c : cases) {
    // Streaming the display text into the failure message identifies which row failed, since two
    // rows can share a kind.
    EXPECT_EQ(c.error.kind(), c.kind) << c.display;
    EXPECT_EQ(c.error.display(), c.display);
  }
}

TEST(ErrorTest, KindsKeepTheirTagOrder) {
  // Reordering or inserting enumerators changes these integers and fails this test.
  EXPECT_EQ(static_cast<int>(Error::Kind::Io), 0);
  EXPECT_EQ(static_cast<int>(Error::Kind::NotWorkbook), 7);
  EXPECT_EQ(static_cast<int>(Error::Kind::Cancelled), 8);
}

TEST(ErrorTest, FixedBuilders) {
  const std::pair<Error, const char*> cases[] = {
      {workbook_part_missing(), "invalid package: workbook part missing"},
      {non_utf8_member_name(), "unsupported input: non-UTF-8 member name"},
      {override_not_absolute(), "invalid package: override must use absolute part name"},
      {missing_root_relationships(), "invalid package: missing root relationships"},
      {missing_workbook_relationships(), "invalid package: missing workbook relationships"},
      {sheet_missing_relationship(), "invalid package: sheet refers to missing relationship"},
      {invalid_sheet_id(), "invalid package: invalid sheetId"},
      {metadata_size_overflow(), "resource limit exceeded: metadata size overflow"},
  };
  for (const auto& [error, display] : cases) EXPECT_EQ(error.display(), display);
}

TEST(ErrorTest, OsErrorsShowTheSystemTextAndNumber) {
  const Error error = Error::io(IoError::from_errno(ENOENT));
  // The suffix comes from `IoError::from_errno`. The expected text assumes ENOENT is 2 and that
  // the C library gives its English description.
  EXPECT_EQ(error.display(), "I/O error: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace korvane
