/*
 * Tests the strict reader by building small workbooks with RawZip, writing them to scratch files
 * and comparing open_source's outcome text with the exact message expected. A sound six-member
 * workbook is the base for most cases: broken_archives damages it in one place each, and the decoy
 * tests hide a second end record in its comment. Further tests cover the length and head checks,
 * cancellation, member checks, what metadata is held under each limit, progress reports, and
 * fixtures written by other programs. Every case gets a fresh ScratchFile and FunctionProgress, so
 * no state carries over between reads.
 */
#include "opc/open_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/blake3.h"
#include "support/zip/zip_format.h"
#include "testing/raw_zip.h"
#include "testing/scratch_file.h"

namespace korvane {
namespace {

using testing::RawMember;
using testing::RawZip;
using testing::ScratchFile;

// Defaults for rels, xml and png plus overrides for the workbook, sheet and styles; the escape
// test and workbook_named_book rely on the substrings "image/png" and "/xl/workbook.xml" occurring
// here exactly once.
constexpr const char* kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Default Extension="png" ContentType="image/png"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

// Its one officeDocument relationship is what the package check follows to find the workbook part;
// workbook_named_book rewrites its target.
constexpr const char* kRootRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

// The one sheet's r:id resolves through kWorkbookRelationships; removing the sheet element leaves
// a workbook that the identity check refuses as having no supported sheets.
constexpr const char* kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)";

// The "styles.xml" target is the substring that the relationship-target escape case rewrites.
constexpr const char* kWorkbookRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

// Deflated, this is the last local entry, so its data ends right where the central directory
// begins; several broken cases depend on that.
constexpr const char* kSheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)";

// Small enough to be held as an optional metadata part under the default limits.
constexpr const char* kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>)";

// A small sound workbook; the worksheet is the last local entry.
RawZip sound_workbook() {
  // The order of the adds fixes the indexes the tests use: member(0) is the content types,
  // member(1) is "_rels/.rels" and members[5] is the worksheet.
  RawZip zip;
  zip.add_deflated("[Content_Types].xml", kContentTypes);
  zip.add_deflated("_rels/.rels", kRootRelationships);
  zip.add_deflated("xl/workbook.xml", kWorkbook);
  zip.add_deflated("xl/_rels/workbook.xml.rels", kWorkbookRelationships);
  zip.add_deflated("xl/styles.xml", kStyles);
  zip.add_deflated("xl/worksheets/sheet1.xml", kSheet);
  return zip;
}

// Replaces only the first occurrence of `from`; `from` must occur, since npos passed to replace
// throws std::out_of_range.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  return text.replace(text.find(from), from.size(), to);
}

// The sound workbook with its main part stored as "xl/Book.xml".
RawZip workbook_named_book() {
  // The content-types override, the root relationship target and the part's own .rels name all
  // move together, so the package still resolves, now to "xl/Book.xml".
  RawZip zip;
  zip.add_deflated("[Content_Types].xml", replaced(kContentTypes, "/xl/workbook.xml", "/xl/Book.xml"));
  zip.add_deflated("_rels/.rels", replaced(kRootRelationships, "xl/workbook.xml", "xl/Book.xml"));
  zip.add_deflated("xl/Book.xml", kWorkbook);
  zip.add_deflated("xl/_rels/Book.xml.rels", kWorkbookRelationships);
  zip.add_deflated("xl/styles.xml", kStyles);
  zip.add_deflated("xl/worksheets/sheet1.xml", kSheet);
  return zip;
}

// Empty member checks; the retention defaults to All as in open_source, and the limits default to
// a default-constructed Limits.
Result<SourceWorkbook> read_bytes(std::string_view bytes, const Limits& limits = {},
                                  opc::Retention retention = opc::Retention::All) {
  ScratchFile file(bytes);
  FunctionProgress progress;
  return open_source(file.file(), limits, progress, {}, retention);
}

// The error's display text, or "ok".
std::string outcome(const Result<SourceWorkbook>& result) {
  // Flattens a result to one string, so every expectation compares exact messages, including the
  // category prefix such as "invalid package: ".
  return result.ok() ? "ok" : result.error().display();
}

std::filesystem::path fixture(std::string_view name) {
  // KORVANE_SOURCE_DIR comes from the build; the fixtures are stored workbooks from other
  // producers.
  return std::filesystem::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures" / name;
}

// Where the end record of `bytes` (without comment) says the central
// directory lies.
struct DirectorySpan {
  std::size_t offset;
  std::size_t size;
};
// Reads only the last kEndRecordSize bytes, so it is right only when no comment or trailer follows
// the end record; the ZIP end record keeps the directory size at byte 12 and its offset at byte
// 16.
DirectorySpan directory_of(const std::string& bytes) {
  const char* end = bytes.data() + bytes.size() - zip::format::kEndRecordSize;
  return {zip::format::load_le<std::uint32_t>(end + 16), zip::format::load_le<std::uint32_t>(end + 12)};
}

// Both counts go into 16-bit fields and the size and offset are cast to 32 bits, matching the end
// record's fields.
std::string end_record(std::uint16_t entries_on_disk, std::uint16_t entries, std::size_t size,
                       std::size_t offset) {
  testing::RawEndRecord end;
  end.entries_on_disk = entries_on_disk;
  end.entries = entries;
  end.central_directory_size = static_cast<std::uint32_t>(size);
  end.central_directory_offset = static_cast<std::uint32_t>(offset);
  return end.bytes(0, 0, 0);
}

// A sound workbook whose end-record comment holds a second end record that
// a lenient reader (one that allows bytes behind the comment) takes for the
// real one. `decoy` gets the sound bytes and the comment's offset and
// returns what goes into the comment before the one byte that keeps the
// decoy from reaching the end of the file.
std::string with_decoy_end_record(
    const std::function<std::string(const std::string& sound, std::size_t comment_offset)>& decoy) {
  // The sound bytes are taken before the comment is set, so their length is where the comment will
  // begin: a decoy that copies the directory can point its own offset at `comment_offset`.
  RawZip zip = sound_workbook();
  const std::string sound = zip.bytes();
  // The trailing "x" means the decoy's last byte is not the file's last byte, so a reader that
  // demands the end record finish the file cannot take the decoy.
  zip.end.comment = decoy(sound, sound.size()) + "x";
  return zip.bytes();
}

// ---------------------------------------------------------------------------
// Archives broken in one place, each refused with the message of the first
// rule it breaks.

struct BrokenArchive {
  // Label for SCOPED_TRACE, so a failing case is named in the output.
  const char* what;
  // Applied to a fresh sound workbook; each case changes one thing.
  std::function<void(RawZip&)> damage;
  // The whole display text, compared exactly; it names the first rule broken, so the order of
  // checks in the reader matters.
  std::string message;
  // Defaults to leaving the limits untouched; cases that test a limit tighten one value and leave
  // the archive sound.
  std::function<void(Limits&)> limit = [](Limits&) {};
};

// In the sound workbook this is the worksheet, whose data sits against the central directory.
RawMember& last_entry(RawZip& zip) { return zip.members.back(); }

std::vector<BrokenArchive> broken_archives() {
  // Computed once so "entry runs into the directory" can declare exactly one byte more than the
  // real compressed data.
  const std::string deflated_sheet = testing::deflate_raw(kSheet);
  return {
      // The end record.
      {"bytes behind the end record", [](RawZip& zip) { zip.trailer = "x"; },
       "invalid package: missing ZIP end record or unsupported trailing data"},
      {"comment shorter than announced", [](RawZip& zip) { zip.end.comment_length = 5; },
       "invalid package: missing ZIP end record or unsupported trailing data"},
      {"second disk", [](RawZip& zip) { zip.end.disk = 1; },
       "unsupported input: split/multi-disk ZIP"},
      {"directory on another disk", [](RawZip& zip) { zip.end.central_directory_disk = 1; },
       "unsupported input: split/multi-disk ZIP"},
      {"entries on this disk differ", [](RawZip& zip) { zip.end.entries_on_disk = 5; },
       "unsupported input: split/multi-disk ZIP"},
      {"ZIP64 entry total, even when true",
       [](RawZip& zip) { zip.end.entries_on_disk = zip.end.entries = 0xFFFF; },
       "unsupported input: ZIP64"},
      {"ZIP64 directory size", [](RawZip& zip) { zip.end.central_directory_size = 0xFFFFFFFF; },
       "unsupported input: ZIP64"},
      {"ZIP64 directory offset", [](RawZip& zip) { zip.end.central_directory_offset = 0xFFFFFFFF; },
       "unsupported input: ZIP64"},
      {"10,001 entries announced",
       [](RawZip& zip) { zip.end.entries_on_disk = zip.end.entries = 10'001; },
       "resource limit exceeded: entry count"},
      {"more entries than the limit", [](RawZip&) {}, "resource limit exceeded: entry count",
       [](Limits& limits) { limits.entries = 5; }},
      {"directory larger than the limit", [](RawZip&) {},
       "resource limit exceeded: central directory bytes",
       [](Limits& limits) { limits.central_directory_bytes = 100; }},
      {"bytes between directory and end record", [](RawZip& zip) { zip.before_end = "x"; },
       "invalid package: central directory boundaries or unsupported ZIP trailer"},
      {"archive prefix, offsets not adjusted",
       [](RawZip& zip) {
         // Taken before the prefix is added, so the positions found in it are the unprefixed ones.
         const std::string sound = zip.bytes();
         // Pinning the offsets to their unprefixed values leaves them ten bytes short once the
         // prefix is added, which the end-record stage already refuses; the "offsets adjusted"
         // case below gets past it and fails at the local entries instead.
         zip.end.central_directory_offset = directory_of(sound).offset;
         for (RawMember& member : zip.members) {
           // Each local header's bytes are searched for in the unprefixed archive to get its
           // offset.
           member.central.local_header_offset = static_cast<std::uint32_t>(sound.find(member.local.bytes()));
         }
         zip.prefix = "#!/bin/sh\n";
       },
       "invalid package: central directory boundaries or unsupported ZIP trailer"},

      // The central directory.
      {"fewer headers than announced",
       [](RawZip& zip) { zip.end.entries_on_disk = zip.end.entries = 7; },
       "invalid package: truncated central directory"},
      {"bad central signature", [](RawZip& zip) { zip.member(1).central.signature = 0x02014b51; },
       "invalid package: bad central directory signature"},
      {"encrypted member", [](RawZip& zip) { zip.member(1).set_flags(0x0001); },
       "unsupported input: encrypted or unsupported ZIP flags"},
      {"strong encryption flag", [](RawZip& zip) { zip.member(1).set_flags(0x0040); },
       "unsupported input: encrypted or unsupported ZIP flags"},
      {"deflate option on a stored member",
       [](RawZip& zip) { zip.add_stored("xl/media/image1.png", "png").set_flags(0x0002); },
       "unsupported input: encrypted or unsupported ZIP flags"},
      {"method 12", [](RawZip& zip) { zip.member(1).set_method(12); },
       "unsupported input: ZIP compression method 12"},
      {"version needed 4.5", [](RawZip& zip) { zip.member(1).central.version_needed = 45; },
       "unsupported input: ZIP version or disk"},
      {"member on another disk", [](RawZip& zip) { zip.member(1).central.disk_start = 1; },
       "unsupported input: ZIP version or disk"},
      {"ZIP64 size", [](RawZip& zip) { zip.member(1).central.size = 0xFFFFFFFF; },
       "unsupported input: ZIP64 entry"},
      {"ZIP64 offset", [](RawZip& zip) { zip.member(1).central.local_header_offset = 0xFFFFFFFF; },
       "unsupported input: ZIP64 entry"},
      {"stored lengths differ",
       [](RawZip& zip) { zip.add_stored("xl/media/image1.png", "png").central.size = 4; },
       "invalid package: stored entry lengths differ"},
      {"member larger than the limit", [](RawZip&) {},
       "resource limit exceeded: declared decompressed bytes",
       [](Limits& limits) { limits.member_bytes = 300; }},
      {"members together larger than the limit", [](RawZip&) {},
       "resource limit exceeded: declared decompressed bytes",
       [](Limits& limits) { limits.total_bytes = 1000; }},
      {"comment runs past the directory",
       [](RawZip& zip) { last_entry(zip).central.comment_length = 200; },
       "invalid package: central variable fields exceed directory"},
      {"name not UTF-8", [](RawZip& zip) { zip.add_stored("xl/media/\xff.png", "png"); },
       "unsupported input: non-UTF-8 member name"},
      {"name outside the URI-safe subset", [](RawZip& zip) { zip.add_stored("xl/a<b.png", "x"); },
       "unsupported input: part name outside URI-safe subset"},
      {"case-aliased names",
       [](RawZip& zip) {
         // The two names differ only in ASCII case, which the reader treats as one name.
         zip.add_stored("xl/media/a.png", "a");
         zip.add_stored("XL/MEDIA/A.png", "b");
       },
       "invalid package: duplicate or case-aliased member name"},
      {"central extra field cut short", [](RawZip& zip) { zip.member(1).central.extra = "abc"; },
       "invalid package: truncated ZIP extra field"},
      {"symbolic link",
       [](RawZip& zip) {
         // The upper 16 bits of the external attributes hold a Unix mode; 0120777 in octal is a
         // symbolic link.
         zip.add_stored("xl/media/image1.png", "target").central.external_attributes = 0120777u << 16;
       },
       "unsupported input: symlink or special ZIP member"},
      {"directory with content", [](RawZip& zip) { zip.add_stored("xl/media/", "x"); },
       "invalid package: nonempty directory entry"},
      {"directory size counts bytes that hold no header",
       [](RawZip& zip) {
         // Four bytes between the directory and the end record, then a size that covers them, so
         // the boundaries agree but the headers do not fill the declared size.
         zip.before_end = "pad!";
         // The size is read from the archive as it stands after before_end is set, so it already
         // includes the padding's shift.
         zip.end.central_directory_size = directory_of(zip.bytes()).size + 4;
       },
       "invalid package: central count/length mismatch"},

      // The local entries.
      {"archive prefix, offsets adjusted", [](RawZip& zip) { zip.prefix = "#!/bin/sh\n"; },
       "invalid package: overlapping entries, archive prefix, or unexplained ZIP gap"},
      {"gap between entries", [](RawZip& zip) { zip.member(1).gap = "x"; },
       "invalid package: overlapping entries, archive prefix, or unexplained ZIP gap"},
      {"two headers point at one entry",
       [](RawZip& zip) { zip.member(1).central.local_header_offset = 0; },
       "invalid package: overlapping entries, archive prefix, or unexplained ZIP gap"},
      {"bad local signature", [](RawZip& zip) { zip.member(1).local.signature = 0x04034b51; },
       "invalid package: local/central header mismatch"},
      {"local flags differ", [](RawZip& zip) { zip.member(1).local.flags = 0x0800; },
       "invalid package: local/central header mismatch"},
      {"local method differs", [](RawZip& zip) { zip.member(1).local.method = 0; },
       "invalid package: local/central header mismatch"},
      {"local version 4.5", [](RawZip& zip) { zip.member(1).local.version_needed = 45; },
       "unsupported input: local ZIP version"},
      {"entry runs into the directory",
       [deflated_sheet](RawZip& zip) {
         // One byte past the real deflated data reaches the first byte of the central directory.
         last_entry(zip).central.compressed_size = static_cast<std::uint32_t>(deflated_sheet.size() + 1);
       },
       "invalid package: entry data exceeds local file area"},
      {"local name differs", [](RawZip& zip) { zip.member(1).local.name = "_rels/.relS"; },
       "invalid package: local/central filename mismatch"},
      {"local name longer", [](RawZip& zip) { last_entry(zip).local.name += "x"; },
       "invalid package: local/central filename mismatch"},
      {"local extra field cut short", [](RawZip& zip) { zip.member(1).local.extra = "abc"; },
       "invalid package: truncated ZIP extra field"},
      {"local CRC differs", [](RawZip& zip) { zip.member(1).local.crc32 ^= 1; },
       "invalid package: local/central CRC or length mismatch"},
      {"local size differs", [](RawZip& zip) { zip.member(1).local.size += 1; },
       "invalid package: local/central CRC or length mismatch"},
      {"descriptor-backed header records another size",
       [](RawZip& zip) {
         // use_descriptor returns the member, so the local header can be made to disagree with the
         // central one.
         RawMember& member = zip.member(1).use_descriptor();
         member.local.compressed_size = member.central.compressed_size + 1;
       },
       "invalid package: inconsistent descriptor-backed local header"},
      {"descriptor missing at the end",
       [](RawZip& zip) { last_entry(zip).use_descriptor().descriptor.reset(); },
       "invalid package: truncated data descriptor"},
      {"signed descriptor cut to 12 bytes",
       [](RawZip& zip) {
         // An unsigned descriptor whose CRC field equals the descriptor signature is read as
         // signed and so needs four more bytes, which the last entry cannot have before the
         // directory.
         RawMember& member = last_entry(zip).use_descriptor(/*with_signature=*/false);
         member.descriptor->crc32 = 0x08074b50;  // reads as the signature
       },
       "invalid package: truncated signed descriptor"},
      {"descriptor CRC differs",
       [](RawZip& zip) { zip.member(1).use_descriptor().descriptor->crc32 ^= 1; },
       "invalid package: data descriptor mismatch"},
      {"unsigned descriptor size differs",
       [](RawZip& zip) { zip.member(1).use_descriptor(false).descriptor->size += 1; },
       "invalid package: data descriptor mismatch"},
      {"bytes between the last entry and the directory",
       [](RawZip& zip) { zip.before_central = "x"; },
       "invalid package: local data does not meet central directory"},

      // The member data.
      {"inflates past its declaration",
       [](RawZip& zip) {
         // Declares one byte fewer than the data inflates to, so inflation overruns before the CRC
         // is ever checked.
         RawMember& sheet = last_entry(zip);
         sheet.set_sizes(sheet.central.compressed_size, sheet.central.size - 1);
       },
       "invalid package: decompressed size exceeds declaration"},
      {"inflates short of its declaration",
       [](RawZip& zip) {
         // One byte more than the data holds: inflation ends short, reported with the member's
         // name.
         RawMember& sheet = last_entry(zip);
         sheet.set_sizes(sheet.central.compressed_size, sheet.central.size + 1);
       },
       "invalid package: length/CRC mismatch in xl/worksheets/sheet1.xml"},
      {"checksum differs", [](RawZip& zip) { last_entry(zip).set_crc32(0x12345678); },
       "I/O error: Invalid checksum in xl/worksheets/sheet1.xml"},
      {"content types larger than a metadata part may be", [](RawZip&) {},
       "resource limit exceeded: metadata part bytes",
       [](Limits& limits) { limits.metadata_part_bytes = 500; }},
      {"relationships beyond the metadata total", [](RawZip&) {},
       "resource limit exceeded: total metadata bytes",
       [](Limits& limits) { limits.total_metadata_bytes = 1000; }},
      {"workbook part larger than the limit", [](RawZip&) {},
       "resource limit exceeded: workbook part bytes",
       [](Limits& limits) { limits.workbook_part_bytes = 100; }},

      // The package.
      {"content types in lower case",
       [](RawZip& zip) { zip.member("[Content_Types].xml").rename("[content_types].xml"); },
       "invalid package: missing canonical [Content_Types].xml"},
      {"no package relationships",
       [](RawZip& zip) { zip.members.erase(zip.members.begin() + 1); },
       "invalid package: missing root relationships"},
      // A character that XML does not allow, named with the part that holds it.
      {"escape in a content type",
       [](RawZip& zip) {
         // add_deflated on a throwaway RawZip builds a whole replacement member, with matching
         // sizes and CRC, for the new text.
         zip.member("[Content_Types].xml") =
             RawZip().add_deflated("[Content_Types].xml", replaced(kContentTypes, "image/png", "image/\x1b[2Jpng"));
       },
       "invalid package: [Content_Types].xml holds U+001B, which XML does not allow"},
      {"escape in a relationship target",
       [](RawZip& zip) {
         // Written as a character reference rather than a raw byte: the part is refused the same
         // way once the reference is resolved.
         zip.member("xl/_rels/workbook.xml.rels") = RawZip().add_deflated(
             "xl/_rels/workbook.xml.rels", replaced(kWorkbookRelationships, "styles.xml", "styles&#27;.xml"));
       },
       "invalid package: xl/_rels/workbook.xml.rels holds U+001B, which XML does not allow"},
      {"escape in a sheet name",
       [](RawZip& zip) {
         // A raw escape byte in the sheet name reaches the workbook identity check.
         zip.member("xl/workbook.xml") =
             RawZip().add_deflated("xl/workbook.xml", replaced(kWorkbook, "name=\"Data\"", "name=\"Da\x1bta\""));
       },
       "invalid package: xl/workbook.xml holds U+001B, which XML does not allow"},
  };
}

TEST(OpenSourceTest, ChecksTheMainPartWhereverItIsStored) {
  // The main part is stored under a name other than "xl/workbook.xml" in this archive.
  const std::string bytes = workbook_named_book().bytes();
  const auto result = read_bytes(bytes);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->workbook_part, "xl/Book.xml");
  // Metadata keys are lower-cased names; a main part not named "xl/workbook.xml" is not held
  // during the member pass.
  EXPECT_FALSE(result->metadata.contains("xl/book.xml"));

  // Not held during the member pass, so its size is checked when it is read
  // for the identity check.
  Limits limits;
  // One byte below the part's size: because the part was not held, open_source reads it again and
  // read_workbook_part refuses its declared size.
  limits.workbook_part_bytes = std::string_view(kWorkbook).size() - 1;
  EXPECT_EQ(outcome(read_bytes(bytes, limits)), "resource limit exceeded: workbook part bytes");

  // The same archive with the sheet element removed, so only the identity check can refuse it.
  RawZip no_sheets = workbook_named_book();
  no_sheets.member("xl/Book.xml") =
      RawZip().add_deflated("xl/Book.xml", replaced(kWorkbook, R"(<sheet name="Data" sheetId="1" r:id="rId1"/>)", ""));
  EXPECT_EQ(outcome(read_bytes(no_sheets.bytes())), "invalid package: workbook has no supported sheets");
}

TEST(OpenSourceTest, RefusesEachBrokenArchiveWithTheFirstRuleItBreaks) {
  // Each case starts from a fresh sound workbook and fresh limits, so no damage or limit leaks
  // into the next.
  for (const BrokenArchive& archive : broken_archives()) {
    SCOPED_TRACE(archive.what);
    RawZip zip = sound_workbook();
    archive.damage(zip);
    Limits limits;
    archive.limit(limits);
    EXPECT_EQ(outcome(read_bytes(zip.bytes(), limits)), archive.message);
  }
}

// Comments that hold a second end record, each stopping short of the end of
// the file: the archive reader and the strict read both pass over it and
// read the one real archive, whatever the hidden record points at.
TEST(OpenSourceTest, ReadsTheRealArchiveWhenTheCommentHoldsAnotherEndRecord) {
  // A decoy end record that claims one entry for the real directory.
  const std::string fewer = with_decoy_end_record([](const std::string& sound, std::size_t) {
    const auto directory = directory_of(sound);
    return end_record(1, 1, directory.size, directory.offset);
  });
  // A copy of the directory with one CRC changed, and an end record in the comment pointing at
  // that copy.
  const std::string other_crc = with_decoy_end_record([](const std::string& sound, std::size_t at) {
    const auto directory = directory_of(sound);
    std::string copy = sound.substr(directory.offset, directory.size);
    copy[16] ^= 1;  // the first member's CRC-32
    return copy + end_record(6, 6, copy.size(), at);
  });
  // A copy of the directory whose first local header offset is wrong.
  const std::string other_offset = with_decoy_end_record([](const std::string& sound, std::size_t at) {
    const auto directory = directory_of(sound);
    std::string copy = sound.substr(directory.offset, directory.size);
    copy[42] = 1;  // the first member's local header offset
    return copy + end_record(6, 6, copy.size(), at);
  });
  // Entry counts that differ, which would read as a multi-disk archive if the decoy were taken.
  const std::string multi_disk = with_decoy_end_record([](const std::string& sound, std::size_t) {
    const auto directory = directory_of(sound);
    return end_record(1, 6, directory.size, directory.offset);
  });
  // Each of the four reads the real six members, so the hidden record was ignored every time.
  for (const std::string& bytes : {fewer, other_crc, other_offset, multi_disk}) {
    const auto read = read_bytes(bytes);
    ASSERT_EQ(outcome(read), "ok");
    EXPECT_EQ(read->members.size(), 6u);
  }
}

TEST(OpenSourceTest, JudgesLengthAndHeadBeforeReadingTheFileAsZip) {
  // SpreadsheetML 2003 is plain XML; the head check names it before any ZIP parsing.
  const auto spreadsheet_ml = read_bytes(
      R"(<?xml version="1.0"?><?mso-application progid="Excel.Sheet"?><Workbook/>)");
  EXPECT_TRUE(outcome(spreadsheet_ml).starts_with("not an Excel workbook: this file is SpreadsheetML 2003"))
      << outcome(spreadsheet_ml);
  // An export recognised by its head even with a ZIP behind it.
  const auto mhtml =
      read_bytes("MIME-Version: 1.0\r\nContent-Type: multipart/related\r\n" + sound_workbook().bytes());
  EXPECT_TRUE(outcome(mhtml).starts_with("not an Excel workbook: this file is an MHTML web archive"))
      << outcome(mhtml);

  // An empty file has an empty head and is shorter than an end record.
  EXPECT_EQ(outcome(read_bytes("")), "invalid package: not a ZIP workbook");
  // 21 bytes, one fewer than a comment-free ZIP end record, fail the length test after the head
  // check passes.
  EXPECT_EQ(outcome(read_bytes(std::string(21, 'P'))), "invalid package: not a ZIP workbook");
  // An end record with zero entries passes every length check and is refused later as an empty
  // archive.
  EXPECT_EQ(outcome(read_bytes(end_record(0, 0, 0, 0))), "invalid package: empty ZIP");

  const std::string sound = sound_workbook().bytes();
  Limits limits;
  // The input limit is inclusive: a file exactly at it is read, one byte over it is refused.
  limits.input_bytes = sound.size();
  EXPECT_EQ(outcome(read_bytes(sound, limits)), "ok");
  limits.input_bytes = sound.size() - 1;
  EXPECT_EQ(outcome(read_bytes(sound, limits)), "resource limit exceeded: input bytes");
}

TEST(OpenSourceTest, StopsBeforeReadingWhenTheRunIsStopped) {
  // A default File: since the stop is checked first, no read is tried and the result is
  // cancellation, not an I/O error.
  const File unreadable;  // any read of it would fail with an I/O error
  FunctionProgress progress({}, [] { return true; });
  EXPECT_EQ(outcome(open_source(unreadable, Limits{}, progress)), "operation cancelled");
}

// ---------------------------------------------------------------------------
// Sound archives.

TEST(OpenSourceTest, ReadsASoundWorkbook) {
  // The sound workbook read with default limits and no checks.
  const auto result = read_bytes(sound_workbook().bytes());
  ASSERT_TRUE(result.ok()) << result.error();
  const SourceWorkbook& workbook = *result;
  EXPECT_EQ(workbook.workbook_part, "xl/workbook.xml");
  ASSERT_EQ(workbook.members.size(), 6u);
  EXPECT_EQ(workbook.notes.size(), 2u);
  // The size is the length of the file, not the sum of its members.
  EXPECT_EQ(workbook.size, sound_workbook().bytes().size());

  // The worksheet is members[5], matching the order of the adds in sound_workbook.
  const Member& sheet = workbook.members[5];
  EXPECT_EQ(sheet.name, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(sheet.size, std::string_view(kSheet).size());
  EXPECT_EQ(sheet.compressed_size, testing::deflate_raw(kSheet).size());
  EXPECT_EQ(sheet.crc32, testing::crc32_of(kSheet));
  Blake3 hash;
  hash.update(kSheet);
  EXPECT_EQ(sheet.digest, hash.hex_digest());
  EXPECT_FALSE(sheet.is_dir);

  // The two totals must equal the sums over the members' own sizes.
  std::uint64_t compressed = 0;
  std::uint64_t inflated = 0;
  for (const Member& member : workbook.members) {
    compressed += member.compressed_size;
    inflated += member.size;
  }
  EXPECT_EQ(workbook.compressed_bytes, compressed);
  EXPECT_EQ(workbook.decompressed_bytes, inflated);

  // Held: content types, relationships, the workbook and the styles; keyed
  // by lower-cased name.
  std::vector<std::string> held;
  // Iteration follows the keys' order, so the expected list is sorted; the worksheet is not among
  // the held parts.
  for (const auto& [name, bytes] : workbook.metadata) held.push_back(name);
  EXPECT_EQ(held, (std::vector<std::string>{"[content_types].xml", "_rels/.rels",
                                            "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                            "xl/workbook.xml"}));
  EXPECT_EQ(workbook.metadata.at("xl/styles.xml"), kStyles);
}

// A member's check reads its bytes as they are read; what the check does
// never changes the record, and what stops the read wins over the check.
TEST(OpenSourceTest, HandsCheckedMembersToTheirChecksAsTheyAreRead) {
  const std::string bytes = sound_workbook().bytes();
  // Each read gets its own scratch file; the check is attached only to the worksheet.
  const auto read_with = [&](opc::MemberCheck check) {
    ScratchFile file(bytes);
    FunctionProgress progress;
    return open_source(file.file(), {}, progress, {{"xl/worksheets/sheet1.xml", std::move(check)}});
  };
  const auto plain = read_bytes(bytes);
  ASSERT_TRUE(plain.ok());

  std::string seen;
  // Seven-byte reads cross the boundaries of the pieces the reader takes from the archive.
  const auto whole = read_with([&](InputStream& member) -> Status {
    char piece[7];  // small reads, to cross the pieces the read takes
    for (;;) {
      auto count = member.read(piece);
      if (!count) return Error::io(count.take_error());
      if (*count == 0) return {};
      seen.append(piece, *count);
    }
  });
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(seen, kSheet);
  // A check that reads everything leaves the member's digest unchanged.
  EXPECT_EQ(whole->members[5].digest, plain->members[5].digest);

  // Reads three bytes and returns: the reader still takes in the rest, so size and digest match
  // the plain read.
  const auto early = read_with([](InputStream& member) -> Status {
    char piece[3];
    return member.read(piece).ok() ? Status() : Error::io(IoError::other("read"));
  });
  ASSERT_TRUE(early.ok()) << early.error();
  EXPECT_EQ(early->members[5].digest, plain->members[5].digest);
  EXPECT_EQ(early->members[5].size, plain->members[5].size);

  // An error from the check is returned as it is, not wrapped.
  const auto refused = read_with([](InputStream&) -> Status { return Error::verification("differs"); });
  EXPECT_EQ(outcome(refused), outcome(Result<SourceWorkbook>(Error::verification("differs"))));

  // A stop asked for while the check reads ends the read as stopped, not
  // with the error the check makes of its failed read.
  bool stop = false;
  ScratchFile file(bytes);
  FunctionProgress stoppable({}, [&stop] { return stop; });
  // The stop is requested inside the check, before its read; the read then fails, yet the outcome
  // is cancellation, not the check's I/O error.
  const auto stopped = open_source(file.file(), {}, stoppable,
                                   {{"xl/worksheets/sheet1.xml", [&stop](InputStream& member) -> Status {
                                       stop = true;
                                       char piece[16];
                                       auto count = member.read(piece);
                                       return count.ok() ? Status() : Error::io(count.take_error());
                                     }}});
  EXPECT_EQ(outcome(stopped), outcome(Result<SourceWorkbook>(Error::cancelled())));
}

TEST(OpenSourceTest, AcceptsDescriptorsCommentsAndDirectories) {
  RawZip zip = sound_workbook();
  // Signed, unsigned, and on the last entry unsigned, so all descriptor forms pass together.
  zip.member(0).use_descriptor(/*with_signature=*/true);
  zip.member(1).use_descriptor(/*with_signature=*/false);
  last_entry(zip).use_descriptor(/*with_signature=*/false);
  zip.add_directory("xl/media/");
  // 0xFFFF is the longest comment a 16-bit length allows.
  zip.end.comment = std::string(0xFFFF, 'c');
  const auto result = read_bytes(zip.bytes());
  ASSERT_TRUE(result.ok()) << result.error();

  const Member& directory = result->members.back();
  EXPECT_EQ(directory.name, "xl/media/");
  EXPECT_TRUE(directory.is_dir);
  // label_members skips directories when assigning content types, but every member still gets a
  // category.
  EXPECT_FALSE(directory.content_type.has_value());
  EXPECT_EQ(directory.category, "directory");
}

TEST(OpenSourceTest, LeavesOutOptionalPartsThatDoNotFit) {
  // 2000 spaces, one byte over the drawing limit set below.
  const std::string drawing(2000, ' ');
  RawZip zip = sound_workbook();
  zip.add_deflated("xl/drawings/drawing1.xml", drawing);
  Limits limits;
  limits.drawing_part_bytes = drawing.size() - 1;
  // An optional part over its own limit is read, counted and hashed, but not held; the read still
  // succeeds.
  const auto result = read_bytes(zip.bytes(), limits);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->members.back().name, "xl/drawings/drawing1.xml");
  EXPECT_EQ(result->members.back().size, drawing.size());
  EXPECT_FALSE(result->metadata.contains("xl/drawings/drawing1.xml"));
  EXPECT_TRUE(result->metadata.contains("xl/styles.xml"));
}

// The optional parts share half of what the needed parts (content types,
// relationships, the workbook part) leave of the held bytes, wherever those
// stand; the re-read of a written copy holds only the needed parts.
TEST(OpenSourceTest, OptionalPartsShareHalfOfTheHeldBytesLeft) {
  const std::string drawing(1000, ' ');
  RawZip zip;
  // The drawings come first in directory order, so they claim optional room before the styles.
  zip.add_deflated("xl/drawings/drawing1.xml", drawing);
  zip.add_deflated("xl/drawings/drawing2.xml", drawing);
  // The local size is the uncompressed length, the same quantity the held-byte budget counts.
  std::uint64_t needed = 0;
  for (const RawMember& member : sound_workbook().members) {
    zip.members.push_back(member);
    const std::string& name = member.central.name;
    if (name == "[Content_Types].xml" || name.ends_with(".rels") || name == "xl/workbook.xml") {
      needed += member.local.size;
    }
  }
  const std::uint64_t styles = zip.member("xl/styles.xml").local.size;
  Limits limits;
  // What the needed parts leave is 2 × (drawing + styles); half of it, drawing + styles, holds
  // drawing1 and the styles but not drawing2.
  limits.held_bytes = needed + 2 * (drawing.size() + styles);  // room for one drawing and the styles
  auto result = read_bytes(zip.bytes(), limits);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result->metadata.contains("xl/drawings/drawing1.xml"));
  EXPECT_FALSE(result->metadata.contains("xl/drawings/drawing2.xml"));
  EXPECT_TRUE(result->metadata.contains("xl/styles.xml"));
  EXPECT_TRUE(result->metadata.contains("xl/workbook.xml"));

  // Nothing is left for optional parts, yet the needed parts are still held.
  limits.held_bytes = needed - 1;  // the needed parts are held whatever is left
  result = read_bytes(zip.bytes(), limits);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_FALSE(result->metadata.contains("xl/drawings/drawing1.xml"));
  EXPECT_FALSE(result->metadata.contains("xl/styles.xml"));
  EXPECT_TRUE(result->metadata.contains("[content_types].xml"));

  // Under PackageOnly nothing is returned, even the needed parts.
  result = read_bytes(zip.bytes(), Limits(), opc::Retention::PackageOnly);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result->metadata.empty());
}

TEST(OpenSourceTest, OptionalPartsDrawOnTheMetadataTotalInDirectoryOrder) {
  // The styles padded by 1000 spaces so that they alone decide whether the total is exceeded.
  const std::string styles = std::string(kStyles) + std::string(1000, ' ');
  // The workbook part is left out of this sum; the limit below leaves one byte too few for the
  // padded styles as well.
  const std::size_t mandatory = std::string_view(kContentTypes).size() +
                                std::string_view(kRootRelationships).size() +
                                std::string_view(kWorkbookRelationships).size();
  Limits limits;
  limits.total_metadata_bytes = mandatory + styles.size() - 1;

  // With the styles first, they take room the needed parts later require, and the read fails on
  // the total.
  RawZip styles_first;
  styles_first.add_deflated("xl/styles.xml", styles);
  const RawZip sound = sound_workbook();
  for (const RawMember& member : sound.members) {
    if (member.central.name != "xl/styles.xml") styles_first.members.push_back(member);
  }
  EXPECT_EQ(outcome(read_bytes(styles_first.bytes(), limits)),
            "resource limit exceeded: total metadata bytes");

  // With the styles last, the needed parts are counted first and the styles are left out without
  // an error.
  RawZip styles_last = sound_workbook();
  styles_last.member("xl/styles.xml") = styles_first.member("xl/styles.xml");
  const auto result = read_bytes(styles_last.bytes(), limits);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_FALSE(result->metadata.contains("xl/styles.xml"));
  EXPECT_TRUE(result->metadata.contains("xl/_rels/workbook.xml.rels"));
}

// ---------------------------------------------------------------------------
// Progress.

struct Report {
  // A copy of each progress report, so reports can be compared whole after the read.
  std::optional<std::string> part;
  std::uint64_t done;
  std::uint64_t total;
  Stage stage;
  friend bool operator==(const Report&, const Report&) = default;
};

TEST(OpenSourceTest, ReportsEveryHeaderAndEveryRead) {
  RawZip zip;
  // 70,000 bytes is more than one 65,536-byte piece, so its reading takes two pieces and three
  // reports.
  zip.add_stored("a.bin", std::string(70'000, 'a'));
  zip.add_stored("b.bin", "b");
  std::vector<Report> reports;
  // Returning true lets the read continue after every report.
  FunctionProgress progress([&](const Progress& p) {
    reports.push_back({p.part ? std::optional<std::string>(*p.part) : std::nullopt, p.done, p.total, p.stage});
    return true;
  });
  ScratchFile file(zip.bytes());
  const auto result = open_source(file.file(), Limits{}, progress);
  // With no content types the read fails, but only after every member has been read and reported.
  EXPECT_EQ(outcome(result), "invalid package: missing canonical [Content_Types].xml");

  // Two unnamed structure reports, one structure report per member, then reading reports at zero,
  // after each piece, and at the end.
  const std::vector<Report> expected{
      {std::nullopt, 0, 2, Stage::Structure},   {std::nullopt, 1, 2, Stage::Structure},
      {"a.bin", 0, 70'000, Stage::Structure},   {"b.bin", 0, 1, Stage::Structure},
      {"a.bin", 0, 70'000, Stage::Reading},     {"a.bin", 65'536, 70'000, Stage::Reading},
      {"a.bin", 70'000, 70'000, Stage::Reading}, {"b.bin", 0, 1, Stage::Reading},
      {"b.bin", 1, 1, Stage::Reading},
  };
  EXPECT_EQ(reports, expected);
}

TEST(OpenSourceTest, StopsAtAnyReportAnsweredWithStop) {
  const std::string bytes = sound_workbook().bytes();
  // Each of the four kinds of report, by stage and by whether it names a part, is answered with
  // stop once.
  for (const Stage stage : {Stage::Structure, Stage::Reading}) {
    for (const bool named : {false, true}) {
      FunctionProgress progress(
          [&](const Progress& p) { return !(p.stage == stage && p.part.has_value() == named); });
      ScratchFile file(bytes);
      EXPECT_EQ(outcome(open_source(file.file(), Limits{}, progress)), "operation cancelled");
    }
  }
}

// ---------------------------------------------------------------------------
// Workbooks written by other programs.

TEST(OpenSourceTest, ReadsWorkbooksOfOtherProducers) {
  struct Fixture {
    const char* name;
    std::size_t members;
    std::size_t notes;
  };
  // The member counts differ by producer; the workbook with external links gets the third note,
  // since notes_for adds it when any external relationship is found.
  for (const Fixture& expected : {Fixture{"openpyxl.xlsx", 10, 2}, Fixture{"xlsxwriter.xlsx", 11, 2},
                                  Fixture{"libreoffice.xlsx", 11, 2}, Fixture{"calc_chain.xlsx", 12, 2},
                                  Fixture{"data_model.xlsx", 12, 2},
                                  Fixture{"external_links.xlsx", 13, 3}}) {
    SCOPED_TRACE(expected.name);
    auto file = File::open_read(fixture(expected.name));
    ASSERT_TRUE(file.ok()) << file.error().text;
    FunctionProgress progress;
    const auto result = open_source(*file, Limits{}, progress);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->workbook_part, "xl/workbook.xml");
    EXPECT_EQ(result->members.size(), expected.members);
    EXPECT_EQ(result->notes.size(), expected.notes);
    // The record's size must equal the file's length on disk.
    EXPECT_EQ(result->size, std::filesystem::file_size(fixture(expected.name)));
    for (const Member& member : result->members) {
      // Sixty-four characters, a 32-byte BLAKE3 digest in hex, for every member.
      EXPECT_EQ(member.digest.size(), 64u) << member.name;
      EXPECT_FALSE(member.category.empty()) << member.name;
    }
  }
}

}  // namespace
}  // namespace korvane
