/*
 * Tests CheckedMemberStream and read_checked_member. Each Member record is made by hashing the
 * expected bytes, and the bytes it is checked against come back through testing::SplitStream with
 * various piece sizes. Unchanged bytes must pass, whether read whole, in odd pieces or only partly
 * before settle. Changed, grown, shorter or empty bytes must give a verification error built from
 * the chosen texts. The cases also cover which error settle keeps when the pass itself failed,
 * that no read goes beyond the recorded size, and that an inner read failure becomes an I/O error.
 */
#include "opc/checked_member.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "testing/split_stream.h"

namespace korvane::opc {
namespace {

// With no grew text, a grown member is reported with the changed text and the name; kWithGrew
// reports "member grew" on its own.
constexpr MemberChangeTexts kChangedOnly{"member changed"};
constexpr MemberChangeTexts kWithGrew{"member changed", "member grew"};

// The record of `bytes` as the strict read makes it.
Member recorded(std::string_view bytes) {
  // The record holds the name, BLAKE3 digest and byte count that the checked stream compares; the
  // other fields are left empty or zero.
  Blake3 hash;
  hash.update(bytes);
  return Member{"xl/part.xml", "", hash.hex_digest(), std::nullopt, 0, bytes.size(), 0, false};
}

// Longer than one hashing piece, so that pieces of every size cross its end.
std::string long_part() {
  std::string bytes;
  // "0,1,2,..." until at least 150,000 bytes, more than twice the 65,536-byte hashing piece, so
  // the digest covers full pieces plus a partial tail.
  for (std::size_t i = 0; bytes.size() < 150'000; ++i) bytes += std::to_string(i) + ',';
  return bytes;
}

constexpr MemberChangeTexts kRecompression{"source changed during recompression"};

// Reads through 4-byte buffers until the stream ends or at least stop_after bytes have come out.
// Settle then gets a successful pass and has to read and check whatever is left.
Status read_all_and_settle(std::string_view now, const Member& member, std::size_t stop_after = SIZE_MAX) {
  testing::SplitStream inner(now, 3);
  CheckedMemberStream checked(inner, member, kRecompression);
  char buffer[4];
  std::size_t total = 0;
  while (total < stop_after) {
    auto count = checked.read(buffer);
    if (!count.ok() || *count == 0) break;
    total += *count;
  }
  return checked.settle({});
}

// Reads until the stream ends; an error from a read is handed back as an I/O Status, ready to be
// given to settle.
Status read_through(CheckedMemberStream& checked, std::size_t buffer_size) {
  std::string buffer(buffer_size, '\0');
  for (;;) {
    auto count = checked.read(buffer);
    if (!count) return Error::io(count.take_error());
    if (*count == 0) return {};
  }
}

TEST(CheckedMemberTest, ProvesTheRecordedBytes) {
  const Member member = recorded("<a>hello</a>");
  EXPECT_TRUE(read_all_and_settle("<a>hello</a>", member).ok());
  // Only the first piece is read by the loop; settle reads the rest and the record still matches.
  EXPECT_TRUE(read_all_and_settle("<a>hello</a>", member, 4).ok());  // the rest is read by settle
  // One byte differs (digest), one byte extra (grown) and one byte missing (ended short).
  // kRecompression has no grew text, so all three give the same message.
  for (const char* changed : {"<a>hellO</a>", "<a>hello</a>!", "<a>hello</a"}) {
    const Status status = read_all_and_settle(changed, member);
    ASSERT_FALSE(status.ok()) << changed;
    EXPECT_EQ(status.error().display(), "verification failed: source changed during recompression: xl/part.xml");
  }
}

TEST(CheckedMemberTest, AChangeIsReportedBeforeThePassError) {
  const Member member = recorded("<a>hello</a>");
  // The source now ends after "<a>hel"; the short read wins over the XML error the pass reports.
  testing::SplitStream inner("<a>hel", 3);
  CheckedMemberStream checked(inner, member, kRecompression);
  char buffer[16];
  while (true) {
    auto count = checked.read(buffer);
    if (!count.ok() || *count == 0) break;
  }
  const Status status = checked.settle(Error::invalid_package("XML in xl/part.xml: broken"));
  EXPECT_EQ(status.error().display(), "verification failed: source changed during recompression: xl/part.xml");

  testing::SplitStream unchanged("<a>hello</a>", 3);
  CheckedMemberStream intact(unchanged, member, kRecompression);
  // A cancelled pass returns at once, without reading the rest of an unchanged member.
  EXPECT_EQ(intact.settle(Error::cancelled()).error().display(), "operation cancelled");
}

// A pass that failed part way is told from a change found in the bytes it
// did not read, unless it was stopped or ended by a limit; then, and when
// nothing changed, its own error stands. The separator may be other than ": ".
TEST(CheckedMemberTest, AChangeBehindAFailedPassIsFoundInTheRest) {
  const Member member = recorded("<a>hello</a>");
  constexpr MemberChangeTexts kChecking{"source changed while checking", {}, " "};
  const struct {
    std::string_view now;
    Error pass;
    std::string shown;
  } cases[] = {
      {"<b>hello</a>", Error::verification("differs"), "verification failed: source changed while checking xl/part.xml"},
      {"<a>hello</a>", Error::verification("differs"), "verification failed: differs"},
      {"<b>hello</a>", Error::cancelled(), "operation cancelled"},
      {"<b>hello</a>", Error::resource_limit("XML event size"), "resource limit exceeded: XML event size"},
  };
  // Rows: a change behind a failed pass is found in the unread rest and reported with the " "
  // separator; unchanged bytes keep the pass's own error; cancel and resource limit return before
  // the rest is read, so their error stands even over changed bytes.
  for (const auto& c : cases) {
    testing::SplitStream inner(c.now, 3);
    CheckedMemberStream checked(inner, member, kChecking);
    char buffer[3];
    ASSERT_TRUE(checked.read(buffer).ok());  // the pass fails after its first piece
    EXPECT_EQ(checked.settle(c.pass).error().display(), c.shown) << c.now;
  }
}

TEST(CheckedMemberTest, PassesTheRecordedBytesInAnyPieces) {
  const std::string bytes = long_part();
  const Member member = recorded(bytes);
  // Piece sizes of 1 and 7, exactly one hashing piece, and one larger than the whole part; the
  // digest must come out the same however the bytes are split.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}, std::size_t{200'000}}) {
    testing::SplitStream inner(bytes, piece);
    CheckedMemberStream checked(inner, member, kChangedOnly);
    // The checked stream is read through 8192-byte buffers, so its hash collects small pieces into
    // full ones.
    EXPECT_TRUE(checked.settle(read_through(checked, 8192)).ok()) << piece;

    testing::SplitStream again(bytes, piece);
    // The whole read must also return exactly the recorded bytes.
    auto whole = read_checked_member(again, member, kChangedOnly);
    ASSERT_TRUE(whole.ok()) << piece << ": " << whole.error();
    EXPECT_EQ(*whole, bytes) << piece;
  }
}

TEST(CheckedMemberTest, SettlingReadsWhatThePassLeft) {
  const std::string bytes = long_part();
  // The pass reads only 10 bytes; settle must read the remaining 150,000 or so through its own
  // buffer and still match.
  testing::SplitStream inner(bytes, 1000);
  const Member member = recorded(bytes);
  CheckedMemberStream checked(inner, member, kChangedOnly);
  char first[10];
  ASSERT_TRUE(checked.read(first).ok());
  EXPECT_TRUE(checked.settle({}).ok());
}

TEST(CheckedMemberTest, ReportsAMemberThatNoLongerMatchesItsRecord) {
  const std::string bytes = "<worksheet/>";
  struct Case {
    const char* label;
    std::string now;
    MemberChangeTexts texts;
    const char* message;
  };
  const Case cases[] = {
      {"grown", bytes + " ", kChangedOnly, "verification failed: member changed: xl/part.xml"},
      {"grown, own text", bytes + " ", kWithGrew, "verification failed: member grew"},
      {"shorter", bytes.substr(1), kWithGrew, "verification failed: member changed: xl/part.xml"},
      {"other bytes", "<worksheet.>", kWithGrew, "verification failed: member changed: xl/part.xml"},
      {"empty", "", kChangedOnly, "verification failed: member changed: xl/part.xml"},
  };
  // "grown" with kChangedOnly falls back to the changed text; "shorter" never counts as grown, so
  // even kWithGrew gives the changed text; an empty source fails the same way.
  const Member member = recorded(bytes);
  for (const Case& c : cases) {
    testing::SplitStream inner(c.now, 5);
    CheckedMemberStream checked(inner, member, c.texts);
    // Read through 3-byte buffers first, so settle sees a pass that reached the end.
    EXPECT_EQ(checked.settle(read_through(checked, 3)).error().display(), c.message) << c.label;

    // The same bytes through read_checked_member must give the identical message.
    testing::SplitStream again(c.now, 5);
    auto whole = read_checked_member(again, member, c.texts);
    ASSERT_FALSE(whole.ok()) << c.label;
    EXPECT_EQ(whole.error().display(), c.message) << c.label;
  }
}

TEST(CheckedMemberTest, NeverDeliversMoreThanTheRecordedSize) {
  const std::string bytes = "abcdef";
  const std::string grown = bytes + "ghij";
  // Four bytes beyond the record, offered in one piece of 64 bytes.
  testing::SplitStream inner(grown, 64);
  const Member member = recorded(bytes);
  CheckedMemberStream checked(inner, member, kChangedOnly);
  char buffer[64];
  auto count = checked.read(buffer);
  ASSERT_TRUE(count.ok());
  // The first read is capped at the recorded 6 bytes even though more were available.
  EXPECT_EQ(*count, bytes.size());
  count = checked.read(buffer);
  ASSERT_TRUE(count.ok());
  // The next read finds the extra byte, marks the member as grown and ends the stream with 0.
  EXPECT_EQ(*count, 0u);
}

TEST(CheckedMemberTest, AFailedReadIsAnIoError) {
  const std::string bytes = long_part();
  const Member member = recorded(bytes);
  // Failures at the start, part way past the first hashing piece, and at the very end, which only
  // the read probing for an extra byte reaches; each must come out as an I/O error carrying the
  // inner text.
  for (const std::size_t at : {std::size_t{0}, std::size_t{70'000}, bytes.size()}) {
    testing::SplitStream inner(bytes, 4096);
    inner.fail_at(at, "Invalid checksum in xl/worksheets/sheet1.xml");
    auto whole = read_checked_member(inner, member, kChangedOnly);
    ASSERT_FALSE(whole.ok()) << at;
    EXPECT_EQ(whole.error().display(), "I/O error: Invalid checksum in xl/worksheets/sheet1.xml") << at;
  }
}

}  // namespace
}  // namespace korvane::opc
