/*
 * Tests ZipWriter by writing a planned set of entries through a SeekableOutput and checking the
 * result in three ways: with the project's ZipReader, with Python's zipfile and outside tools, and
 * byte by byte through the local headers and the end record. write_archive drives the writer in a
 * fixed order: create, then start_file or add_directory for each entry with its content handed
 * over in pieces, then finish, stopping at the first failure. LimitedOutput wraps a FileOutput so
 * that writes fail past a chosen offset, which lets the tests cut an archive at every possible
 * length. The fixture holds a scratch file and the plan that write_planned writes into it.
 */
#include "support/zip/zip_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/zip/zip_format.h"
#include "support/zip/zip_reader.h"
#include "testing/file_output.h"
#include "testing/scratch_file.h"
#include "testing/zip_checks.h"

namespace korvane::zip {
namespace {

using testing::FileOutput;
using testing::ScratchFile;

// Refuses any write that would end past a byte offset, as the engine's
// capped candidate file does.
class LimitedOutput final : public SeekableOutput {
 public:
  LimitedOutput(const File& file, std::uint64_t limit) : inner_(file), limit_(limit) {}

  // The limit applies to where this write would end, not to where it starts. A write of n bytes at
  // position p passes only when p + n <= limit: with limit 10 at position 8, 2 bytes pass and 3
  // are refused, and a refused write writes nothing.
  IoStatus write_all(std::string_view bytes) override {
    auto position = inner_.stream_position();
    if (!position) return position.take_error();
    if (*position + bytes.size() > limit_) return IoError::other("output byte limit exceeded");
    return inner_.write_all(bytes);
  }
  // Seeks pass straight through. Only writing is limited, so the writer can still seek back.
  IoResult<std::uint64_t> seek_from_start(std::uint64_t offset) override {
    return inner_.seek_from_start(offset);
  }
  IoResult<std::uint64_t> seek_from_end(std::int64_t offset) override {
    return inner_.seek_from_end(offset);
  }
  IoResult<std::uint64_t> stream_position() override { return inner_.stream_position(); }

 private:
  FileOutput inner_;
  std::uint64_t limit_;
};

// The fixed seed makes every call with the same count return the same bytes, so the plan and a
// rewrite of it agree. Random bytes also give deflate almost nothing to shrink.
std::string random_bytes(std::size_t count) {
  std::mt19937 generator(7);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// Builds 20000 near-identical rows, long enough that the pieces 1, 1000 and 70000 fall inside it
// and the last call still has content left. Each value is row * 31 % 977, so row 2 holds 62.
std::string sheet_text() {
  std::string text = "<worksheet><sheetData>";
  for (int row = 1; row <= 20000; ++row) {
    text += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>" +
            std::to_string(row * 31 % 977) + "</v></c></row>";
  }
  return text + "</sheetData></worksheet>";
}

// Each number in pieces is the length of one write_all call, and one final call writes whatever is
// left. An empty list writes the whole content in a single call.
struct PlannedEntry {
  std::string name;
  std::string content;
  EntryOptions options;
  std::vector<std::size_t> pieces;  // how the content is handed over
};

// Covers a directory, two entries with empty content, a large repetitive text entry, and an
// incompressible binary whose name holds non-ASCII bytes. Each entry has its own time and
// permissions. For the binary, the pieces 65536 and 65536 leave 168928 of its 300000 bytes for the
// final call.
std::vector<PlannedEntry> planned_entries() {
  return {
      {"[Content_Types].xml", "<Types/>", {{0x6C2F, 0x5A3C}, 0644}, {}},
      {"xl/", "", {{0x0000, 0x0021}, 0755}, {}},
      {"xl/worksheets/sheet1.xml", sheet_text(), {{0x8000, 0x5A21}, 0600}, {1, 1000, 70000}},
      {"xl/empty.bin", "", {{0xBFFF, 0xFFFF}, 0444}, {}},  // invalid time: the epoch
      {"xl/media/b\xC3\xA9lier.png", random_bytes(300000), {kDosEpoch, 0664}, {65536, 65536}},
  };
}

// A name ending in '/' goes to add_directory and its content is not written. For a file,
// start_file's error is returned unchanged, while write_all's errors are wrapped with the "write:
// " prefix that the failure tests match.
ZipStatus write_entry(ZipWriter& writer, const PlannedEntry& entry) {
  if (entry.name.back() == '/') return writer.add_directory(entry.name, entry.options);
  KORVANE_TRY(writer.start_file(entry.name, entry.options));
  std::string_view rest = entry.content;
  for (std::size_t piece : entry.pieces) {
    if (auto written = writer.write_all(rest.substr(0, piece)); !written) {
      return ZipError{"write: " + written.error().text};
    }
    // std::min, like the substr above, keeps a piece that is longer than what is left from running
    // past the end. For a 3007-byte content split with piece 10, the first call writes 10 bytes
    // and the final call writes 2997.
    rest.remove_prefix(std::min(piece, rest.size()));
  }
  // The final call writes the remainder, which may be empty, for example for xl/empty.bin.
  if (auto written = writer.write_all(rest); !written) return ZipError{"write: " + written.error().text};
  return {};
}

// Writes every planned entry and finishes; the first failure's text.
ZipStatus write_archive(SeekableOutput& output, const std::vector<PlannedEntry>& entries) {
  // A failed create returns its error before any entry is written. Otherwise the entries are
  // written in plan order and finish's status is returned.
  KORVANE_ASSIGN_OR_RETURN(ZipWriter writer, ZipWriter::create(output));
  for (const PlannedEntry& entry : entries) KORVANE_TRY(write_entry(writer, entry));
  return writer.finish();
}

class ZipWriterTest : public ::testing::Test {
 protected:
  void write_planned() {
    FileOutput output(file_.file());
    auto written = write_archive(output, entries_);
    ASSERT_TRUE(written.ok()) << written.error().text;
  }

  ScratchFile file_;
  // Filled for each test from planned_entries. A test may replace it before calling write_planned,
  // as the failure test does.
  std::vector<PlannedEntry> entries_ = planned_entries();
};

// Members come back in the order they were written. Invalid times are compared through
// modification_time_or_epoch, and permissions are recovered from the external attributes with the
// Unix host.
TEST_F(ZipWriterTest, OwnReaderReadsBackEveryEntry) {
  write_planned();
  auto reader = ZipReader::open(file_.file());
  ASSERT_TRUE(reader.ok()) << reader.error().text;
  ASSERT_EQ(reader->member_count(), entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const PlannedEntry& entry = entries_[i];
    const MemberInfo& info = reader->info(i);
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(info.name, entry.name);
    // Only directories are stored. Empty file entries are still deflated, which matches method 8
    // for xl/empty.bin in the Python listing.
    EXPECT_EQ(info.method, info.is_directory() ? format::kMethodStored : format::kMethodDeflate);
    EXPECT_EQ(info.size, entry.content.size());
    EXPECT_EQ(info.modified, modification_time_or_epoch(entry.options.modified));
    EXPECT_EQ(info.host_system, format::kHostUnix);
    EXPECT_EQ(unix_permissions(info.external_attributes, info.host_system, info.is_directory()),
              entry.options.permissions);
    auto stream = reader->member(i);
    ASSERT_TRUE(stream.ok());
    EXPECT_EQ(testing::read_to_end(*stream).value(), entry.content);
  }
}

TEST_F(ZipWriterTest, OutsideToolsAcceptTheArchive) {
  write_planned();
  EXPECT_TRUE(testing::outside_tools_accept(file_.path()));

  // Python's view of each entry: method, time, Unix mode, host, flags, extra.
  const auto listing = testing::run_command(
      "/usr/bin/python3 -c \"import sys, zipfile\n"
      "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
      "  print(i.filename, i.compress_type, i.date_time, oct(i.external_attr >> 16),"
      " i.create_system, i.flag_bits, len(i.extra), len(i.comment))\" '" +
      file_.path().string() + "'");
  // The modes carry a type over the planned permission (0o40000 for the directory, 0o100000 for
  // files), and create_system 3 is Unix. No entry has an extra field or a comment. Only the entry
  // with a non-ASCII name sets flag value 2048, the general-purpose bit ZIP uses to mark a UTF-8
  // name. The entries with the epoch or an invalid time read as the DOS epoch.
  EXPECT_EQ(listing.output,
            "[Content_Types].xml 8 (2025, 1, 28, 13, 33, 30) 0o100644 3 0 0 0\n"
            "xl/ 0 (1980, 1, 1, 0, 0, 0) 0o40755 3 0 0 0\n"
            "xl/worksheets/sheet1.xml 8 (2025, 1, 1, 16, 0, 0) 0o100600 3 0 0 0\n"
            "xl/empty.bin 8 (1980, 1, 1, 0, 0, 0) 0o100444 3 0 0 0\n"
            "xl/media/b\xC3\xA9lier.png 8 (1980, 1, 1, 0, 0, 0) 0o100664 3 2048 0 0\n");
}

// Checks that each local header repeats the central directory's flags, CRC and sizes, with no data
// descriptor and no extra field, and that the entries and the central directory sit back to back.
TEST_F(ZipWriterTest, LocalHeadersAgreeWithTheCentralDirectory) {
  write_planned();
  const std::string bytes = file_.contents();
  auto reader = ZipReader::open(file_.file());
  ASSERT_TRUE(reader.ok());
  std::uint64_t expected_offset = 0;  // entries are packed from the start, without gaps
  for (std::size_t i = 0; i < reader->member_count(); ++i) {
    const MemberInfo& info = reader->info(i);
    SCOPED_TRACE(info.name);
    ASSERT_EQ(info.local_header_offset, expected_offset);
    // Each entry takes the fixed header, its name and its compressed data and nothing else, which
    // is why the next offset is the sum of the three.
    const auto local = format::decode<format::LocalHeader>(bytes.data() + expected_offset);
    EXPECT_EQ(local.signature, format::kLocalHeaderSignature);
    EXPECT_EQ(local.version_needed, 20);
    EXPECT_EQ(local.flags, info.flags);
    EXPECT_EQ(local.flags & format::kFlagDataDescriptor, 0);
    EXPECT_EQ(local.crc32, info.crc32);
    EXPECT_EQ(local.compressed_size, info.compressed_size);
    EXPECT_EQ(local.size, info.size);
    EXPECT_EQ(local.extra_length, 0);
    expected_offset += format::kLocalHeaderSize + local.name_length + info.compressed_size;
  }
  // The end record can be read from the last fixed-size bytes only because its comment is empty,
  // which the last check confirms.
  const auto end = format::decode<format::EndRecord>(bytes.data() + bytes.size() - format::kEndRecordSize);
  EXPECT_EQ(end.central_directory_offset, expected_offset);
  EXPECT_EQ(end.central_directory_offset + end.central_directory_size,
            bytes.size() - format::kEndRecordSize);
  EXPECT_EQ(end.comment_length, 0);
}

// First writes the archive fully to learn its length. Then, for every limit from 0 to one byte
// short, it writes again and expects a failure. At exactly the full length the write succeeds.
// Together these show that no write ends past the archive's length and that some write reaches its
// last byte.
TEST_F(ZipWriterTest, NoFailedWriteEverEndsInAFinishedArchive) {
  // Small entries keep the loop over every possible length short, while still covering a split
  // deflated file, a directory and a file written in one call.
  entries_ = {
      {"a.xml", "<a>" + std::string(3000, 'a') + "</a>", {}, {10}},
      {"d/", "", {kDosEpoch, 0755}, {}},
      {"b.bin", random_bytes(200), {}, {}},
  };
  write_planned();
  const std::uint64_t full_length = file_.contents().size();
  for (std::uint64_t limit = 0; limit < full_length; ++limit) {
    ScratchFile file;
    LimitedOutput output(file.file(), limit);
    const ZipStatus written = write_archive(output, entries_);
    ASSERT_FALSE(written.ok()) << "limit " << limit;
    const std::string& text = written.error().text;
    // Which text appears depends on the step that hit the limit. A failure inside write_all
    // arrives wrapped by write_entry, while one in create, start_file, add_directory or finish
    // arrives as the writer's "i/o error: " text.
    EXPECT_TRUE(text == "i/o error: output byte limit exceeded" ||
                text == "write: output byte limit exceeded")
        << text;
  }
  ScratchFile file;
  LimitedOutput output(file.file(), full_length);
  EXPECT_TRUE(write_archive(output, entries_).ok());
}

// 200000 random bytes barely compress, so they run past the limit of 100000. After that, every
// later call fails with the same underlying text. write_all reports the bare IoError text, and the
// other calls report it in the "i/o error: " form.
TEST_F(ZipWriterTest, EveryStepAfterAFailureRepeatsIt) {
  LimitedOutput output(file_.file(), 100000);
  auto writer = ZipWriter::create(output);
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE(writer->start_file("big.bin", {}).ok());
  EXPECT_EQ(writer->write_all(random_bytes(200000)).error().text, "output byte limit exceeded");
  EXPECT_EQ(writer->write_all("more").error().text, "output byte limit exceeded");
  EXPECT_EQ(writer->start_file("next", {}).error().text, "i/o error: output byte limit exceeded");
  EXPECT_EQ(writer->add_directory("dir/", {}).error().text, "i/o error: output byte limit exceeded");
  EXPECT_EQ(writer->finish().error().text, "i/o error: output byte limit exceeded");
}

// Checks that misuse is refused without spoiling the archive. After the refusals a directory can
// still be added and the archive finished. Once it is finished, both start_file and a second
// finish are refused.
TEST_F(ZipWriterTest, RefusesMisuse) {
  FileOutput output(file_.file());
  auto writer = ZipWriter::create(output);
  ASSERT_TRUE(writer.ok());
  EXPECT_EQ(writer->write_all("x").error().text, "no ZIP entry is open for writing");
  EXPECT_EQ(writer->start_file("dir/", {}).error().text,
            "invalid Zip archive: a file entry's name must not end with '/'");
  EXPECT_EQ(writer->add_directory("dir", {}).error().text,
            "invalid Zip archive: a directory entry's name must end with '/'");
  // The name is 65536 bytes, one more than the 16-bit length field can hold.
  EXPECT_EQ(writer->start_file(std::string(0x10000, 'n'), {}).error().text,
            "invalid Zip archive: entry name longer than 65,535 bytes");
  ASSERT_TRUE(writer->add_directory("dir/", {}).ok());
  EXPECT_EQ(writer->write_all("x").error().text, "no ZIP entry is open for writing");
  ASSERT_TRUE(writer->finish().ok());
  EXPECT_EQ(writer->start_file("late", {}).error().text,
            "invalid Zip archive: the archive is already finished");
  EXPECT_EQ(writer->finish().error().text, "invalid Zip archive: the archive is already finished");
  // The refused steps left the archive as it was finished.
  auto reader = ZipReader::open(file_.file());
  ASSERT_TRUE(reader.ok());
  // Only dir/ is a member, because every refused call added nothing.
  EXPECT_EQ(reader->member_count(), 1u);
  EXPECT_TRUE(testing::outside_tools_accept(file_.path()));
}

}  // namespace
}  // namespace korvane::zip
