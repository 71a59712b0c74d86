/*
 * Exercises shrink_workbook end to end on fixture workbooks and on workbooks built in the test.
 * Each test builds a ShrinkRun, which owns a scratch output folder, BatchOptions aimed at it and a
 * sink that records progress events. It shrinks one source and checks the FileReport's outcome,
 * savings and sizes. Published copies are compared through parts_of, which re-reads a workbook
 * with the strict open_source and collects each member's bytes. Several tests swap the sink so
 * that it cancels, throws or alters the source once progress passes a fraction, then check that
 * the output folder holds nothing.
 */
#include "engine/shrink_workbook.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <fstream>

#include "opc/open_source.h"
#include "support/zip/zip_reader.h"
#include "testing/one_sheet_workbook.h"
#include "testing/raw_zip.h"
#include "testing/scratch_dir.h"
#include "transforms/reduction_words.h"

namespace korvane {
namespace {

using korvane::testing::ScratchDir;

// Fixtures live under the source tree, so KORVANE_SOURCE_DIR must be defined at build time.
std::filesystem::path fixture(std::string_view name) {
  return std::filesystem::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures" / name;
}

std::string read_file(const std::filesystem::path& path) { return ScratchDir::read(path); }


// One shrink setup: the output folder is created first because options is built from out.path(),
// and member order fixes that order.
struct ShrinkRun {
  ScratchDir out;
  BatchOptions options{out.path()};
  std::vector<ProgressEvent> events;
  // The lambda captures this, so a ShrinkRun must stay where it was built; tests that assign a new
  // sink stop filling events.
  EventSink sink = [this](const ProgressEvent& event) { events.push_back(event); };

  // Words go through the same parser as user input and are dereferenced unchecked, so each word
  // must parse; a zero min_saving_fraction lets any saving publish.
  explicit ShrinkRun(std::vector<std::string> words = {"lossless"}) {
    options.selected = *transforms::parse_reduction_words(words);
    options.min_saving_fraction = 0;
  }

  // The copy is written to out under the source's file name, and the size passed is read from the
  // file system just before.
  FileReport shrink(const std::filesystem::path& source) {
    auto file = File::open_read(source);
    EXPECT_TRUE(file.ok());
    const std::uint64_t size = std::filesystem::file_size(source);
    return shrink_workbook(source, std::move(*file), out / source.filename().string(), options, size, sink);
  }
};

// The members of a workbook file after a strict read, by name.
std::map<std::string, std::string> parts_of(const std::filesystem::path& path) {
  // Opening strictly first makes a copy that no longer parses fail the test; on failure the empty
  // map makes later comparisons fail too.
  auto file = File::open_read(path);
  FunctionProgress progress;
  auto workbook = open_source(*file, Limits(), progress);
  EXPECT_TRUE(workbook.ok()) << path << ": " << workbook.error().display();
  std::map<std::string, std::string> parts;
  if (!workbook.ok()) return parts;
  // The archive is opened a second time only to stream each listed member's raw uncompressed
  // bytes.
  auto archive = zip::ZipReader::open(*file);
  for (const Member& member : workbook->members) {
    auto stream = archive->member_by_name(member.name);
    std::string bytes;
    char buffer[65536];
    // Reads until a zero count or an error; an error ends the member early, so its bytes would
    // differ in the comparison.
    for (;;) {
      auto count = stream->read(buffer);
      if (!count.ok() || *count == 0) break;
      bytes.append(buffer, *count);
    }
    parts[member.name] = bytes;
  }
  return parts;
}

// A lossless run may find nothing to save: then it must publish nothing, and otherwise the copy
// must hold the same member bytes as the source.
TEST(ShrinkWorkbookTest, ProducersFixturesShrinkOrStayAndReReadStrictly) {
  for (const char* name : {"openpyxl.xlsx", "xlsxwriter.xlsx", "libreoffice.xlsx"}) {
    ShrinkRun run;
    const std::string before = read_file(fixture(name));
    const FileReport report = run.shrink(fixture(name));
    EXPECT_EQ(read_file(fixture(name)), before) << "the source is never changed";
    ASSERT_NE(report.outcome.name(), "failed") << name << ": " << report.outcome.text;
    if (report.outcome.name() == "shrunk") {
      const auto copy = run.out / name;
      EXPECT_EQ(report.after_bytes, std::filesystem::file_size(copy));
      EXPECT_EQ(parts_of(copy), parts_of(fixture(name))) << name;
    } else {
      // Any outcome other than shrunk must leave the output folder empty.
      EXPECT_TRUE(ScratchDir::names_in(run.out.path()).empty());
    }
  }
}

// Each reduction removes one part; the test checks that the part, its content-type entry and its
// workbook relationship are all gone.
TEST(ShrinkWorkbookTest, PartRemovingReductions) {
  struct Case {
    const char* fixture;
    const char* reduction;
    const char* gone;
  };
  const Case cases[] = {
      {"calc_chain.xlsx", "calc-chain", "xl/calcChain.xml"},
      {"data_model.xlsx", "data-model", "xl/model/item.data"},
  };
  for (const Case& c : cases) {
    ShrinkRun chosen({c.reduction});
    const FileReport report = chosen.shrink(fixture(c.fixture));
    ASSERT_EQ(report.outcome.name(), "shrunk") << report.outcome.text;
    const auto parts = parts_of(chosen.out / c.fixture);
    EXPECT_FALSE(parts.contains(c.gone));
    EXPECT_EQ(parts.at("[Content_Types].xml").find(c.gone), std::string::npos);
    // Relationship targets in workbook.xml.rels are relative to xl/, so "xl/calcChain.xml" becomes
    // "calcChain.xml".
    const std::string target = std::string(c.gone).substr(3);
    EXPECT_EQ(parts.at("xl/_rels/workbook.xml.rels").find(target), std::string::npos);
    ASSERT_EQ(report.savings.size(), 1u);
    EXPECT_EQ(report.savings[0].id.key(), c.reduction);
    EXPECT_GT(report.savings[0].bytes, 0u);

    // With no reduction chosen the part must survive, and no saving may be credited to any
    // reduction.
    ShrinkRun unchosen({"none"});
    const FileReport kept = unchosen.shrink(fixture(c.fixture));
    if (kept.outcome.name() == "shrunk") {
      EXPECT_EQ(parts_of(unchosen.out / c.fixture), parts_of(fixture(c.fixture)));
      EXPECT_TRUE(kept.savings.empty());
    }
  }
}

// The cached values are dropped while the sheet names and the part itself stay, so the member
// count is unchanged.
TEST(ShrinkWorkbookTest, ExternalLinkCachesAreEmptied) {
  ShrinkRun run({"external-links"});
  const FileReport report = run.shrink(fixture("external_links.xlsx"));
  ASSERT_EQ(report.outcome.name(), "shrunk") << report.outcome.text;
  const auto parts = parts_of(run.out / "external_links.xlsx");
  const std::string& link = parts.at("xl/externalLinks/externalLink1.xml");
  EXPECT_EQ(link.find("sheetDataSet"), std::string::npos);
  EXPECT_NE(link.find("<sheetNames>"), std::string::npos);
  EXPECT_EQ(parts.size(), parts_of(fixture("external_links.xlsx")).size());
}

TEST(ShrinkWorkbookTest, PivotCacheRecordsGoAndTheCacheRefreshesOnOpen) {
  ShrinkRun run({"pivot-cache-records"});
  const FileReport report = run.shrink(fixture("pivot_cache.xlsx"));
  ASSERT_EQ(report.outcome.name(), "shrunk") << report.outcome.text;
  const auto parts = parts_of(run.out / "pivot_cache.xlsx");
  EXPECT_FALSE(parts.contains("xl/pivotCache/pivotCacheRecords1.xml"));
  EXPECT_EQ(parts.at("[Content_Types].xml").find("pivotCacheRecords1"), std::string::npos);
  if (const auto rels = parts.find("xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels"); rels != parts.end()) {
    EXPECT_EQ(rels->second.find("pivotCacheRecords1"), std::string::npos);
  }
  const std::string& definition = parts.at("xl/pivotCache/pivotCacheDefinition1.xml");
  // Only the text before <cacheSource is searched, so the attributes checked are those of the
  // definition's root element.
  const std::string root = definition.substr(0, definition.find("<cacheSource"));
  EXPECT_NE(root.find("saveData=\"0\""), std::string::npos) << root;
  EXPECT_NE(root.find("refreshOnLoad=\"1\""), std::string::npos) << root;
  EXPECT_NE(root.find("refreshedBy=\"fixture\""), std::string::npos) << root;
  // The definition's relationship id to the records is gone, along with the record count.
  EXPECT_EQ(root.find("r:id="), std::string::npos) << root;
  EXPECT_EQ(root.find("recordCount"), std::string::npos) << root;
  ASSERT_EQ(report.savings.size(), 1u);
  EXPECT_EQ(report.savings[0].id.key(), "pivot-cache-records");
  EXPECT_GT(report.savings[0].bytes, 0u);

  // Under lossless alone the records part must still be present in any published copy.
  ShrinkRun lossless;
  const FileReport kept = lossless.shrink(fixture("pivot_cache.xlsx"));
  ASSERT_NE(kept.outcome.name(), "failed") << kept.outcome.text;
  if (kept.outcome.name() == "shrunk") {
    EXPECT_TRUE(parts_of(lossless.out / "pivot_cache.xlsx").contains("xl/pivotCache/pivotCacheRecords1.xml"));
  }
}

TEST(ShrinkWorkbookTest, ALibreOfficePivotWorkbookShrinksWithEveryReduction) {
  // LibreOffice declares each relationships part with an Override; the
  // records' relationship leaves the definition's relationships part empty.
  ShrinkRun run({"all"});
  const FileReport report = run.shrink(fixture("libreoffice_pivot.xlsx"));
  ASSERT_EQ(report.outcome.name(), "shrunk") << report.outcome.text;
  const auto parts = parts_of(run.out / "libreoffice_pivot.xlsx");
  // parts_of returns an empty map when the strict read fails, so emptiness here means the copy did
  // not re-read.
  ASSERT_FALSE(parts.empty()) << "the copy re-reads strictly";
  EXPECT_FALSE(parts.contains("xl/pivotCache/pivotCacheRecords1.xml"));
  EXPECT_FALSE(parts.contains("xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels"));
  const std::string& types = parts.at("[Content_Types].xml");
  EXPECT_EQ(types.find("pivotCacheRecords1.xml"), std::string::npos);
  EXPECT_EQ(types.find("/xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels"), std::string::npos);
  // Only the definition's relationships Override goes; the pivot table's stays.
  EXPECT_NE(types.find("/xl/pivotTables/_rels/pivotTable1.xml.rels"), std::string::npos);
  EXPECT_TRUE(parts.contains("xl/pivotTables/pivotTable1.xml"));
}

// A second pass over an already shrunk copy must report unchanged with this exact text and write
// no candidate.
TEST(ShrinkWorkbookTest, AnAlreadySmallWorkbookStaysAndLeavesNothing) {
  ShrinkRun first({"all"});
  ASSERT_EQ(first.shrink(fixture("calc_chain.xlsx")).outcome.name(), "shrunk");
  ShrinkRun second({"all"});
  const FileReport report = second.shrink(first.out / "calc_chain.xlsx");
  EXPECT_EQ(report.outcome.name(), "unchanged");
  EXPECT_EQ(report.outcome.text, "already as small as this engine can make it");
  EXPECT_TRUE(ScratchDir::names_in(second.out.path()).empty());
}

// A file already at the destination is reported as DestinationTaken, and its content and the
// folder listing stay as they were.
TEST(ShrinkWorkbookTest, AnExistingFileIsNeverChanged) {
  ShrinkRun run;
  const auto existing = run.out.write("calc_chain.xlsx", "precious");
  const FileReport report = run.shrink(fixture("calc_chain.xlsx"));
  EXPECT_EQ(report.outcome.why, StepReason::DestinationTaken);
  EXPECT_EQ(read_file(existing), "precious");
  EXPECT_EQ(ScratchDir::names_in(run.out.path()), std::vector<std::string>{"calc_chain.xlsx"});
}

TEST(ShrinkWorkbookTest, FailuresLeaveNothingBehind) {
  ScratchDir in;
  // The first 3000 bytes of a valid workbook make a truncated archive that cannot be read.
  const auto broken = in.write("broken.xlsx", read_file(fixture("openpyxl.xlsx")).substr(0, 3000));
  ShrinkRun run;
  const FileReport report = run.shrink(broken);
  EXPECT_EQ(report.outcome.name(), "failed");
  EXPECT_EQ(report.outcome.why, StepReason::Other);
  // before_bytes still reports the source size even though the run failed.
  EXPECT_EQ(report.before_bytes, 3000u);
  EXPECT_TRUE(ScratchDir::names_in(run.out.path()).empty());
}

// The stop flag is raised from inside the sink once progress passes 0.15, so cancellation happens
// mid-run.
TEST(ShrinkWorkbookTest, AStopWhileWritingCancels) {
  ShrinkRun run;
  run.options.stop_flag = std::make_shared<std::atomic<bool>>(false);
  run.sink = [&](const ProgressEvent& event) {
    if (std::get<StepEvent>(event).fraction > 0.15) run.options.stop_flag->store(true);
  };
  const FileReport report = run.shrink(fixture("xlsxwriter.xlsx"));
  EXPECT_EQ(report.outcome.text, "operation cancelled");
  EXPECT_EQ(report.outcome.why, StepReason::Other);
  EXPECT_TRUE(ScratchDir::names_in(run.out.path()).empty());
}

// Both std::bad_alloc and std::length_error thrown from the sink must map to the same memory-limit
// failure for this file only.
TEST(ShrinkWorkbookTest, RunningOutOfMemoryFailsTheFileAlone) {
  for (const bool length_error : {false, true}) {
    ShrinkRun run;
    run.sink = [&](const ProgressEvent& event) {
      if (std::get<StepEvent>(event).fraction <= 0.15) return;
      if (length_error) throw std::length_error("vector");
      throw std::bad_alloc();
    };
    const FileReport report = run.shrink(fixture("xlsxwriter.xlsx"));
    EXPECT_EQ(report.outcome.name(), "failed");
    EXPECT_EQ(report.outcome.text, "resource limit exceeded: memory");
    EXPECT_EQ(report.outcome.why, StepReason::Other);
    // 7515 is the file size of xlsxwriter.xlsx, the same value the missing-folder test passes as
    // the source size.
    EXPECT_EQ(report.before_bytes, 7515u);
    EXPECT_TRUE(ScratchDir::names_in(run.out.path()).empty());  // the candidate went with the stack
  }
}

// Each event's fraction must rise strictly, and the last event must reach exactly 1.0.
TEST(ShrinkWorkbookTest, ProgressRisesToTheEnd) {
  ShrinkRun run;
  const FileReport report = run.shrink(fixture("xlsxwriter.xlsx"));
  ASSERT_NE(report.outcome.name(), "failed") << report.outcome.text;
  double last = 0;
  for (const ProgressEvent& event : run.events) {
    const double fraction = std::get<StepEvent>(event).fraction;
    EXPECT_GT(fraction, last);
    last = fraction;
  }
  EXPECT_EQ(last, 1.0);
}

TEST(ShrinkWorkbookTest, AFolderThatRefusesFilesFailsAtTheCandidate) {
  // Root ignores the permission bits, so the check below would not fail for root.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ShrinkRun run;
  // Read and execute without write lets the folder be listed but refuses new files, so creating
  // the candidate fails.
  std::filesystem::permissions(run.out.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const FileReport report = run.shrink(fixture("xlsxwriter.xlsx"));
  EXPECT_TRUE(report.outcome.text.starts_with("Permission denied (os error 13) at path \"")) << report.outcome.text;
}

// The candidate path starts with the destination folder plus "/.tmp", so a missing folder fails as
// the candidate is created.
TEST(ShrinkWorkbookTest, AMissingDestinationFolderFailsAtTheCandidate) {
  ShrinkRun run;
  auto file = File::open_read(fixture("xlsxwriter.xlsx"));
  const auto folder = run.out / "missing";
  const FileReport report = shrink_workbook(fixture("xlsxwriter.xlsx"), std::move(*file), folder / "x.xlsx",
                                            run.options, 7515, run.sink);
  EXPECT_EQ(report.outcome.why, StepReason::Other);
  EXPECT_TRUE(report.outcome.text.starts_with("No such file or directory (os error 2) at path \"" +
                                              folder.string() + "/.tmp"))
      << report.outcome.text;
}

TEST(ShrinkWorkbookTest, TheOutputLimitFailsTheWorkbookWhileWriting) {
  ShrinkRun run;
  run.options.limits.output_bytes = 2000;
  const FileReport report = run.shrink(fixture("xlsxwriter.xlsx"));
  EXPECT_EQ(report.outcome.name(), "failed");
  // The limit may be reported directly or wrapped by the ZIP layer, so both texts are accepted.
  EXPECT_TRUE(report.outcome.text == "I/O error: output byte limit exceeded" ||
              report.outcome.text == "invalid ZIP: i/o error: output byte limit exceeded")
      << report.outcome.text;
  EXPECT_TRUE(ScratchDir::names_in(run.out.path()).empty());
}

// One byte of the last member's stored data is flipped after progress passes 0.15, and the run
// must fail rather than publish.
TEST(ShrinkWorkbookTest, ASourceDamagedDuringTheRunIsNeverPublished) {
  ScratchDir in;
  const auto source = in.write("book.xlsx", read_file(fixture("xlsxwriter.xlsx")));
  // Where the data of the last member starts: it is read last while writing.
  std::uint64_t data_offset = 0;
  {
    auto file = File::open_read(source);
    auto archive = zip::ZipReader::open(*file);
    const zip::MemberInfo& last = archive->info(archive->member_count() - 1);
    char header[30];
    ASSERT_TRUE(file->read_exact_at(last.local_header_offset, header).ok());
    const auto u16 = [&](int at) { return std::uint16_t(std::uint8_t(header[at]) | std::uint8_t(header[at + 1]) << 8); };
    // A ZIP local file header is 30 bytes, with the file name length at 26 and the extra field
    // length at 28, both little-endian; the member's data follows them.
    data_offset = last.local_header_offset + 30 + u16(26) + u16(28);
  }
  ShrinkRun run;
  bool damaged = false;
  run.sink = [&](const ProgressEvent& event) {
    // The damage is applied once, at the first event at or past 0.15.
    if (damaged || std::get<StepEvent>(event).fraction < 0.15) return;
    std::fstream file(source, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(std::streamoff(data_offset));
    // XOR with 0x55 guarantees that the written byte differs from the one read.
    const char byte = char(file.get() ^ 0x55);
    file.seekp(std::streamoff(data_offset));
    file.put(byte);
    damaged = true;
  };
  const FileReport report = run.shrink(source);
  ASSERT_TRUE(damaged);
  EXPECT_EQ(report.outcome.name(), "failed");
  EXPECT_TRUE(report.outcome.text.starts_with("I/O error: ")) << report.outcome.text;
  EXPECT_TRUE(ScratchDir::names_in(run.out.path()).empty());
}

// zlib's crc32 over the bytes, starting from 0.
std::uint32_t crc_of(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// `bytes` with the four bytes at `at` set so that its CRC-32 is `target`:
// over texts of one length the CRC-32 is affine in their bits, so the 32
// bits at `at` are solved for by elimination.
std::string with_crc(std::string bytes, std::size_t at, std::uint32_t target) {
  // Writes word little-endian into the four bytes at at.
  const auto set = [&](std::uint32_t word) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(word >> (8 * i));
  };
  set(0);
  const std::uint32_t base = crc_of(bytes);
  // Each row pairs the CRC change caused by one bit of the word with that bit itself, so XORing
  // rows keeps the pair consistent.
  std::array<std::uint64_t, 32> rows{};  // per bit of x: its effect (low 32) and the bit (high 32)
  for (std::size_t bit = 0; bit < 32; ++bit) {
    set(std::uint32_t{1} << bit);
    // Since the CRC is affine, setting one bit changes it by a fixed mask, found by XOR with the
    // all-zero base.
    rows[bit] = (crc_of(bytes) ^ base) | (std::uint64_t{1} << (32 + bit));
  }
  // Reduce to rows with one leading effect bit each, then combine those the target needs.
  for (std::size_t pivot = 0, row = 0; pivot < 32; ++pivot) {
    std::size_t found = row;
    while (found < 32 && !(rows[found] >> pivot & 1)) ++found;
    // No remaining row has this effect bit, so that CRC bit cannot be steered on its own and the
    // pivot is skipped.
    if (found == 32) continue;
    std::swap(rows[row], rows[found]);
    for (std::size_t other = 0; other < 32; ++other) {
      if (other != row && (rows[other] >> pivot & 1)) rows[other] ^= rows[row];
    }
    ++row;
  }
  // The change still needed is the XOR of target and base; each used row clears its leading bit
  // from it.
  std::uint32_t need = target ^ base;
  std::uint32_t word = 0;
  for (const std::uint64_t row : rows) {
    const std::uint32_t effect = static_cast<std::uint32_t>(row);
    // effect & -effect isolates the lowest set bit, which after the reduction is the row's pivot
    // bit and no other row shares it.
    if (effect != 0 && (need & (effect & -effect))) {
      need ^= effect;
      word ^= static_cast<std::uint32_t>(row >> 32);
    }
  }
  set(word);
  return bytes;
}

using testing::one_sheet_workbook;

// A source replaced after the rewrite of its worksheet, by bytes of the
// same length and CRC-32, is caught by the worksheet's verification.
TEST(ShrinkWorkbookTest, ASourceReplacedBeforeTheVerificationIsNeverPublished) {
  // The four digits of 1234 are the bytes with_crc rewrites, so replaced keeps the length of
  // sheet.
  const std::string sheet = "<worksheet xmlns=\"" + std::string(testing::kSpreadsheetMain) +
                            "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">"
                            "<is><t></t></is></c><c r=\"B1\"><v>1234</v></c></row></sheetData></worksheet>";
  // The worksheet is stored uncompressed, which is why find on the archive bytes locates it.
  testing::RawZip zip = one_sheet_workbook(sheet);
  ScratchDir in;
  const std::string original = zip.bytes();
  const auto source = in.write("book.xlsx", original);
  const std::size_t data = original.find(sheet);
  ASSERT_NE(data, std::string::npos);
  // The worksheet with its second cell moved and another value, of the same CRC-32.
  std::string replaced = sheet;
  // Renaming B1 to C1 changes the content, and the forged four bytes then restore the original
  // CRC-32.
  replaced[replaced.find("B1")] = 'C';
  const std::size_t value = replaced.find("1234");
  replaced = with_crc(replaced, value, crc_of(sheet));
  ASSERT_NE(replaced, sheet);
  ASSERT_EQ(crc_of(replaced), crc_of(sheet));

  ShrinkRun run;
  bool swapped = false;
  run.sink = [&](const ProgressEvent& event) {
    // The worksheet is overwritten in place once, after progress reaches 0.16, so only the later
    // verification can see the change.
    if (swapped || std::get<StepEvent>(event).fraction < 0.16) return;  // past the reads
    std::fstream file(source, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(data));
    file.write(replaced.data(), std::streamsize(replaced.size()));
    swapped = true;
  };
  const FileReport report = run.shrink(source);
  ASSERT_TRUE(swapped);
  EXPECT_EQ(report.outcome.name(), "failed");
  // The failure must name the worksheet that changed.
  EXPECT_EQ(report.outcome.text, "verification failed: source changed while checking xl/worksheets/sheet1.xml");
  EXPECT_TRUE(ScratchDir::names_in(run.out.path()).empty());
}

// A worksheet in another encoding than UTF-8 is refused with a text that
// names the encoding, and leaves nothing behind.
TEST(ShrinkWorkbookTest, AWorksheetInAnotherEncodingIsRefusedByName) {
  const std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet xmlns=\"" + std::string(testing::kSpreadsheetMain) +
                            "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t></t></is></c></row>"
                            "</sheetData></worksheet>";
  // The worksheet is UTF-16LE with its byte-order mark: each ASCII character is followed by a zero
  // byte.
  std::string utf16 = "\xFF\xFE";
  for (const char c : sheet) utf16 += std::string{c, '\0'};
  ScratchDir in;
  const auto source = in.write("book.xlsx", one_sheet_workbook(utf16).bytes());
  // The refusal is the same whether or not any worksheet reduction is chosen.
  for (const char* words : {"lossless", "all"}) {
    ShrinkRun run({words});
    const FileReport report = run.shrink(source);
    EXPECT_EQ(report.outcome.name(), "failed") << words;
    EXPECT_EQ(report.outcome.text,
              "unsupported input: XML encoding other than UTF-8 (UTF-16) in xl/worksheets/sheet1.xml")
        << words;
    EXPECT_TRUE(ScratchDir::names_in(run.out.path()).empty()) << words;
  }
}

}  // namespace
}  // namespace korvane
