/*
 * Tests CheckedSourceStream against a Member recorded from known bytes. An inner SplitStream
 * supplies the current bytes, which may differ from the record. Reads go through a 4-byte buffer,
 * so hashing runs through the small-piece path. Each test ends with settle and checks its status.
 */
#include "engine/source_stream.h"

#include <gtest/gtest.h>

#include "testing/split_stream.h"

namespace korvane::engine {
namespace {

using korvane::testing::SplitStream;

// Builds the record a strict read would keep: the name, the byte size and the BLAKE3 hex digest.
Member recorded(std::string_view bytes) {
  Blake3 hash;
  hash.update(bytes);
  Member member;
  member.name = "xl/part.xml";
  member.size = bytes.size();
  member.digest = hash.hex_digest();
  return member;
}

// stop_after lets the pass stop early, leaving settle to read the rest.
Status read_all_and_settle(std::string_view now, const Member& member, std::size_t stop_after = SIZE_MAX) {
  SplitStream inner(now, 3);
  CheckedSourceStream checked(inner, member);
  char buffer[4];
  std::size_t total = 0;
  while (total < stop_after) {
    auto count = checked.read(buffer);
    if (!count.ok() || *count == 0) break;
    total += *count;
  }
  return checked.settle({});
}

TEST(CheckedSourceStreamTest, ProvesTheRecordedBytes) {
  const Member member = recorded("<a>hello</a>");
  EXPECT_TRUE(read_all_and_settle("<a>hello</a>", member).ok());
  EXPECT_TRUE(read_all_and_settle("<a>hello</a>", member, 4).ok());  // the rest is read by settle
  // A changed byte fails the digest; a trailing "!" is the extra byte past the size; a missing
  // final ">" ends the stream short.
  for (const char* changed : {"<a>hellO</a>", "<a>hello</a>!", "<a>hello</a"}) {
    const Status status = read_all_and_settle(changed, member);
    ASSERT_FALSE(status.ok()) << changed;
    EXPECT_EQ(status.error().display(), "verification failed: source changed during recompression: xl/part.xml");
  }
}

TEST(CheckedSourceStreamTest, AChangeIsReportedBeforeThePassError) {
  const Member member = recorded("<a>hello</a>");
  SplitStream inner("<a>hel", 3);
  CheckedSourceStream checked(inner, member);
  char buffer[16];
  while (true) {
    auto count = checked.read(buffer);
    if (!count.ok() || *count == 0) break;
  }
  // The source is shorter than recorded, so the change is reported instead of the given XML error.
  const Status status = checked.settle(Error::invalid_package("XML in xl/part.xml: broken"));
  EXPECT_EQ(status.error().display(), "verification failed: source changed during recompression: xl/part.xml");

  SplitStream unchanged("<a>hello</a>", 3);
  CheckedSourceStream intact(unchanged, member);
  // Nothing was read and no change was seen, so settle returns the pass's own error unchanged.
  EXPECT_EQ(intact.settle(Error::cancelled()).error().display(), "operation cancelled");
}

}  // namespace
}  // namespace korvane::engine
