#include "opc/end_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "support/zip/zip_end_record.h"
#include "support/zip/zip_reader.h"
#include "testing/raw_zip.h"
#include "testing/scratch_file.h"
#include "testing/zip_checks.h"

namespace korvane::opc {
namespace {

using testing::RawZip;
using testing::ScratchFile;

constexpr std::string_view kEndSignature = "PK\x05\x06";
constexpr std::string_view kCentralSignature = "PK\x01\x02";

RawZip two_members(std::string_view a, std::string_view b) {
  RawZip zip;
  zip.add_stored("a.xml", a);
  zip.add_deflated("b.xml", b);
  return zip;
}

// A second archive with the same names and sizes but other bytes, placed in
// the comment of the first: its offsets are those it has there, and its own
// end record stops short of the end of the file by `after` bytes.
std::string hidden_archive_in_comment(std::string_view after) {
  const std::string sound = two_members("real", "cells").bytes();
  RawZip hidden = two_members("fake", "bytes");
  hidden.prefix = std::string(sound.size(), '\0');  // the comment starts right after the sound bytes
  RawZip outer = two_members("real", "cells");
  outer.end.comment = hidden.bytes().substr(sound.size()) + std::string(after);
  return outer.bytes();
}

struct EndRecordCase {
  const char* what;
  std::function<std::string()> archive;
  bool reads;  // both readers read the real archive, or both refuse
};

// The one table both readers are held to: they must read exactly the same
// archives, and take the same central directory when they do.
std::vector<EndRecordCase> end_record_cases() {
  return {
      {"no comment", [] { return two_members("real", "cells").bytes(); }, true},
      {"longest comment",
       [] {
         RawZip zip = two_members("real", "cells");
         zip.end.comment = std::string(0xFFFF, 'c');
         return zip.bytes();
       },
       true},
      {"comment holding the end-record signature",
       [] {
         RawZip zip = two_members("real", "cells");
         // Read as a record it would announce no comment and stop short.
         zip.end.comment = std::string(kEndSignature) + std::string(18, '\0') + "notes";
         return zip.bytes();
       },
       true},
      {"hidden end record and directory in the comment", [] { return hidden_archive_in_comment("x"); },
       true},
      {"no end record",
       [] {
         RawZip zip = two_members("real", "cells");
         zip.end.signature = 0;
         return zip.bytes();
       },
       false},
      {"comment longer than the file",
       [] {
         RawZip zip = two_members("real", "cells");
         zip.end.comment_length = 1;
         return zip.bytes();
       },
       false},
      {"comment shorter than announced",
       [] {
         RawZip zip = two_members("real", "cells");
         zip.end.comment = "abc";
         zip.end.comment_length = 2;
         return zip.bytes();
       },
       false},
      {"bytes behind the end record",
       [] {
         RawZip zip = two_members("real", "cells");
         zip.trailer = "x";
         return zip.bytes();
       },
       false},
  };
}

TEST(EndRecordTest, ArchiveReaderAndStrictReadSeeOneArchive) {
  for (const EndRecordCase& item : end_record_cases()) {
    SCOPED_TRACE(item.what);
    const std::string bytes = item.archive();
    ScratchFile file(bytes);

    const auto strict = read_end_record(file.file(), bytes.size(), Limits{});
    const auto reader = zip::ZipReader::open(file.file());
    EXPECT_EQ(strict.ok(), item.reads) << (strict.ok() ? "" : strict.error().display());
    EXPECT_EQ(reader.ok(), item.reads) << (reader.ok() ? "" : reader.error().text);
    if (!strict.ok() || !reader.ok()) continue;

    // The real directory is the first one in the file; a hidden one lies
    // in the comment behind it.
    EXPECT_EQ(strict->offset, bytes.find(kCentralSignature));
    ASSERT_EQ(reader->member_count(), 2u);
    auto a = reader->member_by_name("a.xml");
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(testing::read_to_end(*a).value(), "real");
    auto b = reader->member_by_name("b.xml");
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(testing::read_to_end(*b).value(), "cells");
  }
}

TEST(EndRecordTest, TakesTheRecordWhoseCommentReachesTheEnd) {
  const std::string record = std::string(kEndSignature) + std::string(16, '\0');
  auto with_comment_length = [&](std::uint16_t length) {
    return record + static_cast<char>(length & 0xFF) + static_cast<char>(length >> 8);
  };
  EXPECT_EQ(zip::find_end_record(with_comment_length(0)), 0u);
  EXPECT_EQ(zip::find_end_record("junk" + with_comment_length(3) + "abc"), 4u);
  EXPECT_EQ(zip::find_end_record(with_comment_length(2) + "abc"), std::nullopt);
  EXPECT_EQ(zip::find_end_record(with_comment_length(4) + "abc"), std::nullopt);
  // A record inside the comment that also reaches the end is the nearer one.
  EXPECT_EQ(zip::find_end_record(with_comment_length(22) + with_comment_length(0)), 22u);
  // One that stops short inside the comment is passed over.
  EXPECT_EQ(zip::find_end_record(with_comment_length(23) + with_comment_length(0) + "x"), 0u);
  EXPECT_EQ(zip::find_end_record(record.substr(0, 21)), std::nullopt);
}

}  // namespace
}  // namespace korvane::opc
