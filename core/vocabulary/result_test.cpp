/*
 * Tests Result and Status. A success yields its value through value, * and ->, and a failure
 * yields its error. Each wrong-way read aborts with a message that names the misuse and, for a
 * failed Result, the error's text.
 */
#include "vocabulary/result.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

// The failure's display is the error kind's prefix followed by this detail, as the assertion below
// checks.
Result<std::string> failure() { return Error::unsupported("not a regular file"); }
Result<std::string> success() { return std::string("bytes"); }

TEST(ResultTest, CarriesTheValueOrTheError) {
  Result<std::string> good = success();
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, "bytes");
  EXPECT_EQ(good->size(), 5u);
  Result<std::string> bad = failure();
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().display(), "unsupported input: not a regular file");
  Status status = Error::cancelled();
  EXPECT_EQ(status.take_error(), Error::cancelled());
}

// Reading a Result the wrong way stops the process with a message in
// debug and sanitizer builds, instead of going on with undefined contents.
TEST(ResultDeathTest, MisuseStopsWithAClearMessage) {
  // Where KORVANE_RESULT_CHECKS is 0 the checks are compiled out, so none of these reads would
  // abort.
  if (!KORVANE_RESULT_CHECKS) GTEST_SKIP() << "checks are left out of optimised builds";
  EXPECT_DEATH((void)failure().value(),
               "Result misuse: the value of a failed Result was read \\(the error: unsupported input: "
               "not a regular file\\)");
  EXPECT_DEATH((void)*failure(), "the value of a failed Result was read");
  EXPECT_DEATH((void)failure()->size(), "the value of a failed Result was read");
  EXPECT_DEATH((void)success().error(), "the error of a successful Result was read");
  EXPECT_DEATH((void)success().take_error(), "the error of a successful Result was read");
  EXPECT_DEATH((void)Status().error(), "the error of a successful Status was read");
  // The message also carries the error for the I/O layers' error type, not only for Error.
  IoResult<int> io = IoError::other("Invalid checksum");
  EXPECT_DEATH((void)io.value(), "the error: Invalid checksum");
}

}  // namespace
}  // namespace korvane
