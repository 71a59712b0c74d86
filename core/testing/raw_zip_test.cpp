/*
 * Tests RawZip against the library's own reader. The first test builds one member of each kind (a
 * directory, a deflated member, a stored member with a signed descriptor, a deflated member with
 * an unsigned one) and checks that outside tools and ZipReader both accept the archive. The second
 * test sets overrides and decodes the written bytes to see that each override lands in its own
 * field, while the lengths and offsets left unset are still worked out.
 */
#include "testing/raw_zip.h"

#include <gtest/gtest.h>

#include "support/zip/zip_format.h"
#include "support/zip/zip_reader.h"
#include "testing/scratch_file.h"
#include "testing/zip_checks.h"

namespace korvane::testing {
namespace {

namespace format = zip::format;

TEST(RawZipTest, ConsistentMembersMakeASoundArchive) {
  RawZip zip;
  zip.add_directory("xl/");
  zip.add_deflated("xl/workbook.xml", std::string(5000, 'w'));
  zip.add_stored("signed.txt", "descriptor with signature").use_descriptor(true);
  zip.add_deflated("unsigned.xml", "<descriptor without signature/>").use_descriptor(false);
  // The extra field goes into the local header only, so the two headers of this member disagree on
  // it, and the archive must still read.
  zip.member("xl/workbook.xml").local.extra = extra_field(0x5455, "\x01\x02\x03\x04\x05");
  zip.end.comment = "archive comment";
  ScratchFile file(zip.bytes());

  EXPECT_TRUE(outside_tools_accept(file.path()));
  auto reader = zip::ZipReader::open(file.file());
  ASSERT_TRUE(reader.ok()) << reader.error().text;
  ASSERT_EQ(reader->member_count(), 4u);
  auto stream = reader->member_by_name("unsigned.xml");
  ASSERT_TRUE(stream.ok());
  EXPECT_EQ(read_to_end(*stream).value(), "<descriptor without signature/>");
}

TEST(RawZipTest, OverridesLandInTheRightFields) {
  RawZip zip;
  RawMember& member = zip.add_stored("name", "data");
  member.local.name_length = 99;
  member.central.comment = "note";
  member.central.local_header_offset = 1234;
  zip.prefix = "PREFIX";
  zip.end.entries = 7;
  const std::string bytes = zip.bytes();

  // The local header starts right after the six bytes of "PREFIX".
  const auto local = format::decode<format::LocalHeader>(bytes.data() + 6);
  EXPECT_EQ(local.name_length, 99);
  EXPECT_EQ(local.crc32, crc32_of("data"));
  // The 6-byte prefix, the fixed local header, then the four name bytes and the four stored data
  // bytes. The override of name_length to 99 changes only that field, not the name bytes written.
  const std::size_t central_offset = 6 + format::kLocalHeaderSize + 4 + 4;
  const auto central = format::decode<format::CentralHeader>(bytes.data() + central_offset);
  EXPECT_EQ(central.local_header_offset, 1234u);
  EXPECT_EQ(central.comment_length, 4);
  // No trailer and no end comment are set, so the end record is the last kEndRecordSize bytes.
  const auto end = format::decode<format::EndRecord>(bytes.data() + bytes.size() - format::kEndRecordSize);
  EXPECT_EQ(end.entries, 7);
  // Only entries was overridden, so entries_on_disk still counts the one central header written.
  EXPECT_EQ(end.entries_on_disk, 1);
  EXPECT_EQ(end.central_directory_offset, central_offset);
  // One central header plus its four name bytes and its four comment bytes ("note").
  EXPECT_EQ(end.central_directory_size, format::kCentralHeaderSize + 4 + 4);
}

}  // namespace
}  // namespace korvane::testing
