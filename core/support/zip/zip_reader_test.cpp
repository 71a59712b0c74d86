/*
 * Builds archives byte by byte with RawZip, writes them to scratch files and checks what ZipReader
 * lists, streams and refuses. Each test assembles members and may damage one field of a local,
 * central or end record. It then opens the result and compares either the bytes read or the exact
 * error text. The helpers open readers and read whole members, turning failures into gtest
 * expectations, so one broken step is reported and the test goes on. Error texts are compared
 * verbatim, so rewording a message in the reader means updating the matching case here.
 */
#include "support/zip/zip_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "support/zip/zip_format.h"
#include "testing/raw_zip.h"
#include "testing/scratch_file.h"
#include "testing/zip_checks.h"

namespace korvane::zip {
namespace {

using testing::RawMember;
using testing::RawZip;
using testing::read_to_end;
using testing::ScratchFile;

// Some text that deflates well and spans several input buffers.
std::string sample_text(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    // Each line carries its index and a value that cycles below 1000 (index × 7919 mod 1000), so
    // lines differ but share one shape and deflate well; for i = 3 the value is 23757 mod 1000 =
    // 757.
    text += "<row r=\"" + std::to_string(i) + "\"><c t=\"s\"><v>" + std::to_string(i * 7919 % 1000) +
            "</v></c></row>\n";
  }
  return text;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that return
// void.
ZipReader open_reader(const ScratchFile& file) {
  auto reader = ZipReader::open(file.file());
  EXPECT_TRUE(reader.ok()) << reader.error().text;
  return std::move(reader).value();
}

// Returns an empty string when the read fails, so a caller comparing against expected text sees a
// mismatch as well as the recorded failure.
std::string read_member(const ZipReader& reader, std::string_view name) {
  auto stream = reader.member_by_name(name);
  EXPECT_TRUE(stream.ok()) << stream.error().text;
  auto bytes = read_to_end(*stream);
  EXPECT_TRUE(bytes.ok()) << bytes.error().text;
  return bytes.ok() ? *bytes : std::string();
}

// Maps success to the literal "no error", so a test that expects a message fails with a readable
// diff.
std::string read_error(MemberStream& stream) {
  auto bytes = read_to_end(stream);
  return bytes.ok() ? "no error" : bytes.error().text;
}

TEST(ZipReaderTest, ListsMembersWithTheirCentralRecords) {
  RawZip zip;
  zip.add_directory("xl/").set_time(0x6000, 0x5821);
  zip.add_deflated("xl/workbook.xml", sample_text(5000));
  // A version_made_by of 0x0014 puts host 0 in the high byte, which the reader reports as
  // kHostMsDos further down.
  zip.add_stored("docProps/app.xml", "stored bytes").central.version_made_by = 0x0014;
  zip.member("docProps/app.xml").central.external_attributes = 0x21;
  ScratchFile file(zip.bytes());
  const ZipReader reader = open_reader(file);

  ASSERT_EQ(reader.member_count(), 3u);
  const MemberInfo& directory = reader.info(0);
  EXPECT_EQ(directory.name, "xl/");
  EXPECT_TRUE(directory.is_directory());
  EXPECT_EQ(directory.modified, (DosDateTime{0x6000, 0x5821}));
  // The Unix mode sits in the high 16 bits and the DOS bits in the low 16, the same layout the
  // writer's external_attributes builds.
  EXPECT_EQ(directory.external_attributes, (0040755u << 16) | 0x10);
  EXPECT_EQ(directory.host_system, format::kHostUnix);

  const MemberInfo& workbook = reader.info(1);
  EXPECT_EQ(workbook.method, format::kMethodDeflate);
  EXPECT_EQ(workbook.size, sample_text(5000).size());
  // The compressed size must equal the raw deflate bytes RawZip stored for the member.
  EXPECT_EQ(workbook.compressed_size, zip.member(1).data.size());
  EXPECT_EQ(workbook.crc32, testing::crc32_of(sample_text(5000)));
  // A directory has no data, so the second local header starts right where the first one ends.
  EXPECT_EQ(workbook.local_header_offset, zip.member(0).local.bytes().size());
  EXPECT_FALSE(workbook.is_directory());

  const MemberInfo& app = reader.info(2);
  EXPECT_EQ(app.method, format::kMethodStored);
  EXPECT_EQ(app.host_system, format::kHostMsDos);
  EXPECT_EQ(app.external_attributes, 0x21u);
}

// Covers members with and without data descriptors, and empty members under both methods, each
// read to the end by name.
TEST(ZipReaderTest, StreamsStoredDeflatedAndDescriptorMembers) {
  RawZip zip;
  zip.add_stored("stored.txt", "plain text");
  zip.add_deflated("deflated.xml", sample_text(20000));
  zip.add_deflated("signed.xml", sample_text(30)).use_descriptor(true);
  zip.add_stored("unsigned.txt", "behind a 12-byte descriptor").use_descriptor(false);
  zip.add_stored("empty.txt", "");
  zip.add_deflated("empty-deflated.txt", "");
  ScratchFile file(zip.bytes());
  const ZipReader reader = open_reader(file);

  EXPECT_EQ(read_member(reader, "stored.txt"), "plain text");
  EXPECT_EQ(read_member(reader, "deflated.xml"), sample_text(20000));
  EXPECT_EQ(read_member(reader, "signed.xml"), sample_text(30));
  EXPECT_EQ(read_member(reader, "unsigned.txt"), "behind a 12-byte descriptor");
  EXPECT_EQ(read_member(reader, "empty.txt"), "");
  EXPECT_EQ(read_member(reader, "empty-deflated.txt"), "");
  // Tiny reads exercise every path through the inflater.
  auto stream = reader.member(1);
  ASSERT_TRUE(stream.ok());
  // A 7-byte buffer makes most reads end in the middle of a block, so the inflater must keep its
  // state between calls.
  EXPECT_EQ(read_to_end(*stream, 7).value(), sample_text(20000));
}

TEST(ZipReaderTest, FindsMembersByExactName) {
  RawZip zip;
  zip.add_stored("a.xml", "first");
  zip.add_stored("A.xml", "other case");
  zip.add_stored("a.xml", "duplicate");
  ScratchFile file(zip.bytes());
  const ZipReader reader = open_reader(file);

  EXPECT_EQ(reader.find("a.xml"), 0u);
  EXPECT_EQ(reader.find("A.xml"), 1u);
  EXPECT_EQ(reader.find("a.xm"), std::nullopt);
  EXPECT_EQ(read_member(reader, "a.xml"), "first");
  EXPECT_EQ(reader.member_by_name("b.xml").error().text, "specified file not found in archive");
  EXPECT_EQ(reader.member(3).error().text, "specified file not found in archive");
}

// The CRC-32 is only known after the last byte. The read that returns "payload" succeeds, and the
// next read, which reaches the end, reports the mismatch; the stream then keeps failing with the
// same text.
TEST(ZipReaderTest, ChecksumMismatchFailsTheReadThatEndsTheData) {
  for (const bool deflated : {false, true}) {
    SCOPED_TRACE(deflated ? "deflate" : "stored");
    RawZip zip;
    RawMember& member = deflated ? zip.add_deflated("m", "payload") : zip.add_stored("m", "payload");
    // XOR with 1 always gives a different value, so the checksum cannot match by chance.
    member.set_crc32(member.central.crc32 ^ 1);
    ScratchFile file(zip.bytes());
    const ZipReader reader = open_reader(file);
    auto stream = reader.member(0);
    ASSERT_TRUE(stream.ok());

    char buffer[64];
    auto first = stream->read(buffer);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(std::string(buffer, *first), "payload");
    EXPECT_EQ(stream->read(buffer).error().text, "Invalid checksum in m");
    EXPECT_EQ(stream->read(buffer).error().text, "Invalid checksum in m") << "the failure is final";
  }
}

// The declared sizes are wrong on purpose. Stored data is read up to its compressed size although
// the central record claims 4 bytes, and deflated data is read to the end of its stream.
TEST(ZipReaderTest, DeliversBytesBeyondTheDeclaredSize) {
  RawZip zip;
  zip.add_deflated("longer.xml", sample_text(100)).set_sizes(0, 10);
  zip.member(0).set_data(testing::deflate_raw(sample_text(100)));
  zip.add_stored("stored.txt", "0123456789").central.size = 4;
  ScratchFile file(zip.bytes());
  const ZipReader reader = open_reader(file);

  EXPECT_EQ(read_member(reader, "longer.xml"), sample_text(100));
  EXPECT_EQ(read_member(reader, "stored.txt"), "0123456789");
}

// Opening still succeeds; the broken data only shows up as an error from the stream's reads. A
// stored member follows right behind, so running past the compressed size would turn into
// different errors.
TEST(ZipReaderTest, BrokenMemberDataIsAnIoError) {
  const std::string deflated = testing::deflate_raw(sample_text(2000));
  struct Case {
    const char* what;
    std::string stored;
    const char* error;
  };
  const Case cases[] = {
      {"deflate cut short", deflated.substr(0, deflated.size() / 2), "deflate data ends early"},
      {"nothing to inflate", "", "deflate data ends early"},
      {"invalid block type", "\xff\xff\xff\xff", "corrupt deflate stream: invalid block type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawZip zip;
    zip.add_deflated("m", sample_text(2000)).set_data(c.stored);
    zip.add_stored("next", "bytes of the next entry must not be read as deflate data");
    ScratchFile file(zip.bytes());
    const ZipReader reader = open_reader(file);
    auto stream = reader.member(0);
    ASSERT_TRUE(stream.ok());
    EXPECT_EQ(read_error(*stream), c.error);
  }
}

// Member 0 is opened before the file is cut to 50,000 bytes, so it fails only when a read passes
// the new end. Member 1's local header now lies beyond the file, so opening it fails at once. The
// stream reports the bare IoError text, while member() prefixes "i/o error: ".
TEST(ZipReaderTest, SurvivesAFileThatShrinksAfterOpening) {
  RawZip zip;
  zip.add_stored("stored", std::string(100000, 's'));
  zip.add_deflated("deflated", sample_text(5000));
  const std::string bytes = zip.bytes();
  ScratchFile file(bytes);
  const ZipReader reader = open_reader(file);
  auto stored = reader.member(0);
  ASSERT_TRUE(stored.ok());

  file.overwrite(bytes.substr(0, 50000));
  EXPECT_EQ(read_error(*stored), "failed to fill whole buffer");
  EXPECT_EQ(reader.member(1).error().text, "i/o error: failed to fill whole buffer");
}

TEST(ZipReaderTest, StreamsShareOneFile) {
  RawZip zip;
  zip.add_deflated("a", sample_text(3000));
  zip.add_deflated("b", sample_text(4000));
  ScratchFile file(zip.bytes());
  const ZipReader reader = open_reader(file);
  auto a = reader.member(0);
  auto b = reader.member(1);
  ASSERT_TRUE(a.ok() && b.ok());
  std::string from_a, from_b;
  char buffer[1000];
  // Reads alternate between the two streams, checking that each keeps its own position over the
  // shared file. The stream that finishes first keeps being read and must keep returning 0.
  for (bool a_done = false, b_done = false; !(a_done && b_done);) {
    auto count = a->read(buffer);
    a_done = *count == 0;
    from_a.append(buffer, *count);
    count = b->read(buffer);
    b_done = *count == 0;
    from_b.append(buffer, *count);
  }
  EXPECT_EQ(from_a, sample_text(3000));
  EXPECT_EQ(from_b, sample_text(4000));
}

TEST(ZipReaderTest, AcceptsEmptyArchivesAndLongestComment) {
  RawZip empty;
  ScratchFile empty_file(empty.bytes());
  EXPECT_EQ(open_reader(empty_file).member_count(), 0u);

  RawZip commented;
  commented.add_stored("a", "x");
  // 0xFFFF is the largest comment length the end record can announce, so the end record lies
  // 65,535 bytes before the end of the file and must still be found.
  commented.end.comment = std::string(0xFFFF, 'c');
  ScratchFile commented_file(commented.bytes());
  EXPECT_EQ(read_member(open_reader(commented_file), "a"), "x");
}

TEST(ZipReaderTest, RefusesArchivesItCannotRead) {
  struct Case {
    const char* what;
    void (*damage)(RawZip&);
    const char* error;
  };
  // 0xFFFF counts and 0xFFFFFFFF sizes or offsets are the ZIP64 markers, refused even in a single
  // field. A comment length of 1 with no comment makes the only end record run past the file. Two
  // 47-byte headers (94 bytes) cannot hold three 46-byte fixed headers (138).
  const Case cases[] = {
      {"no end record", [](RawZip& z) { z.end.signature = 0; },
       "invalid Zip archive: could not find the end of central directory record"},
      {"comment past the end", [](RawZip& z) { z.end.comment_length = 1; },
       "invalid Zip archive: could not find the end of central directory record"},
      {"second disk", [](RawZip& z) { z.end.disk = 1; },
       "unsupported Zip archive: multi-disk archives are not supported"},
      {"entry counts differ", [](RawZip& z) { z.end.entries_on_disk = 0; },
       "unsupported Zip archive: multi-disk archives are not supported"},
      {"ZIP64 count", [](RawZip& z) { z.end.entries_on_disk = z.end.entries = 0xFFFF; },
       "unsupported Zip archive: ZIP64 archives are not supported"},
      {"ZIP64 offset", [](RawZip& z) { z.end.central_directory_offset = 0xFFFFFFFF; },
       "unsupported Zip archive: ZIP64 archives are not supported"},
      {"ZIP64 entry", [](RawZip& z) { z.member(0).central.size = 0xFFFFFFFF; },
       "unsupported Zip archive: ZIP64 entries are not supported"},
      {"directory past the end record", [](RawZip& z) { z.end.central_directory_size = 1000; },
       "invalid Zip archive: central directory reaches past the end record"},
      {"too many entries", [](RawZip& z) { z.end.entries_on_disk = z.end.entries = 3; },
       "invalid Zip archive: central directory too small for its entry count"},
      {"bad central signature", [](RawZip& z) { z.member(1).central.signature = 0x02014b51; },
       "invalid Zip archive: bad central directory header signature"},
      {"name past the directory", [](RawZip& z) { z.member(1).central.name_length = 200; },
       "invalid Zip archive: truncated central directory"},
      {"count beyond the headers",
       [](RawZip& z) {
         z.end.entries_on_disk = z.end.entries = 3;
         // Room for three fixed headers by count, but the third is cut short.
         z.before_end = std::string(45, 'x');
         // Three entries need at least 3 × 46 = 138 bytes and 139 are declared, so the count check
         // passes, but the third header has only 45 of its 46 fixed bytes.
         z.end.central_directory_size = 2 * 47 + 45;
       },
       "invalid Zip archive: truncated central directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawZip zip;
    zip.add_stored("a", "x");
    zip.add_stored("b", "y");
    c.damage(zip);
    ScratchFile file(zip.bytes());
    auto reader = ZipReader::open(file.file());
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.error().text, c.error);
  }
  // Four bytes are shorter than the 22-byte fixed end record, whatever those bytes are.
  ScratchFile short_file("PK\5\6");
  EXPECT_EQ(ZipReader::open(short_file.file()).error().text,
            "invalid Zip archive: could not find the end of central directory record");
}

TEST(ZipReaderTest, BoundsTheCentralDirectoryItReads) {
  RawZip zip;
  zip.add_stored("a", "x");
  ScratchFile file(zip.bytes());
  // 47 bytes is exactly this archive's central directory, a 46-byte fixed header plus the 1-byte
  // name "a", so the limit is inclusive: 47 opens and 46 is refused.
  EXPECT_TRUE(ZipReader::open(file.file(), 47).ok());
  EXPECT_EQ(ZipReader::open(file.file(), 46).error().text,
            "unsupported Zip archive: central directory larger than allowed");
}

// These archives open, because opening reads only the central directory. The local header, flags
// and method are checked when member() is called.
TEST(ZipReaderTest, RefusesMembersItCannotStream) {
  struct Case {
    const char* what;
    void (*damage)(RawMember&);
    const char* error;
  };
  const Case cases[] = {
      {"bad local signature", [](RawMember& m) { m.local.signature = 0; },
       "invalid Zip archive: bad local file header signature"},
      {"encrypted", [](RawMember& m) { m.set_flags(format::kFlagEncrypted); },
       "unsupported Zip archive: encrypted members are not supported"},
      {"method 12", [](RawMember& m) { m.set_method(12); }, "compression method not supported: 12"},
      {"local header beyond the file", [](RawMember& m) { m.central.local_header_offset = 100000; },
       "i/o error: failed to fill whole buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawZip zip;
    c.damage(zip.add_stored("a", "x"));
    ScratchFile file(zip.bytes());
    const ZipReader reader = open_reader(file);
    EXPECT_EQ(reader.member(0).error().text, c.error);
  }
}

// The local name and extra field differ from the central name. The data is found only by skipping
// the local header's own name and extra lengths; using the central lengths would start the read
// inside the local name.
TEST(ZipReaderTest, UsesTheLocalNameAndExtraLengthsToFindTheData) {
  RawZip zip;
  RawMember& member = zip.add_stored("a", "data");
  member.local.extra = testing::extra_field(0x5455, "12345");
  member.local.name = "a-longer-local-name";
  ScratchFile file(zip.bytes());
  EXPECT_EQ(read_member(open_reader(file), "a"), "data");
}

}  // namespace
}  // namespace korvane::zip
