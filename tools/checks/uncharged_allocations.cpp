// Finds the heap allocations that a workbook's handling makes past its
// memory account. This program interposes the C library's allocation
// functions, so every block that any code of the process takes from the
// heap passes through it, whichever library asks; it notes each one made
// while an account is current, with the address it was called from.
//
// The charged blocks ask the heap from two places (malloc, and
// posix_memalign for an aligned block); the program learns them by taking
// one charged block of each kind. An allocation in a charged scope from
// anywhere else is uncharged: the test names the library it came from and
// fails. Each workbook is also checked against its account: as many
// charged allocations as the account counted charges.
//
// Built in the normal build only: the sanitizers interpose these functions
// themselves.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/shrink_workbook.h"
#include "testing/raw_zip.h"
#include "testing/scratch_dir.h"
#include "transforms/reduction_words.h"
#include "vocabulary/memory_account.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

// One place that allocations came from, filled without allocating: a
// fixed table probed by address.
struct Site {
  std::atomic<std::uintptr_t> address{0};
  std::atomic<std::uint64_t> calls{0};
  std::atomic<std::uint64_t> bytes{0};
};
constexpr std::size_t kSites = 4096;
std::array<Site, kSites> sites;
std::atomic<std::uint64_t> sites_lost{0};  // the table was full
// The charged blocks' own calls to the heap, once learned.
std::array<std::atomic<std::uintptr_t>, 2> charged_sites_known{};
// What the current account had counted at the latest charged block: its
// charges before that block's own.
std::atomic<std::uint64_t> charges_before_last{0};
// The most that the current account had held, as last seen.
std::atomic<std::int64_t> peak_seen{0};

void note(void* caller, std::size_t bytes) {
  const korvane::MemoryAccount* const account = korvane::current_memory_account();
  if (!account) return;
  peak_seen.store(account->peak(), std::memory_order_relaxed);
  const auto address = reinterpret_cast<std::uintptr_t>(caller);
  for (const auto& known : charged_sites_known) {
    if (known == address) charges_before_last.store(account->charges(), std::memory_order_relaxed);
  }
  for (std::size_t probe = 0; probe < kSites; ++probe) {
    Site& site = sites[(address / 16 + probe) % kSites];
    std::uintptr_t expected = 0;
    if (site.address.load() == address ||
        site.address.compare_exchange_strong(expected, address) || expected == address) {
      site.calls.fetch_add(1, std::memory_order_relaxed);
      site.bytes.fetch_add(bytes, std::memory_order_relaxed);
      return;
    }
  }
  sites_lost.fetch_add(1);
}

void forget_all() {
  for (Site& site : sites) {
    site.address = 0;
    site.calls = 0;
    site.bytes = 0;
  }
  charges_before_last = 0;
  peak_seen = 0;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  void* const block = __libc_malloc(size);
  if (block) note(__builtin_return_address(0), size);
  return block;
}

void* calloc(std::size_t count, std::size_t size) {
  void* const block = __libc_calloc(count, size);
  if (block) note(__builtin_return_address(0), count * size);
  return block;
}

void* realloc(void* old, std::size_t size) {
  void* const block = __libc_realloc(old, size);
  if (block) note(__builtin_return_address(0), size);
  return block;
}

// Interposed with the others so that each block goes back to the
// allocator that made it, whatever the C library would pick.
void free(void* block) { __libc_free(block); }

void* memalign(std::size_t alignment, std::size_t size) {
  void* const block = __libc_memalign(alignment, size);
  if (block) note(__builtin_return_address(0), size);
  return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  void* const block = __libc_memalign(alignment, size);
  if (block) note(__builtin_return_address(0), size);
  return block;
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* const block = __libc_memalign(alignment, size);
  if (!block) return ENOMEM;
  note(__builtin_return_address(0), size);
  *out = block;
  return 0;
}

}  // extern "C"

namespace korvane {
namespace {

using testing::RawZip;
using testing::ScratchDir;

struct Tally {
  std::uint64_t calls = 0;
  std::uint64_t bytes = 0;
};

// The object (the program or a shared library) that holds `address`.
std::string object_holding(std::uintptr_t address) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_fname) return "(unknown)";
  return std::filesystem::path(info.dli_fname).filename().string();
}

// The sites of the charged blocks' own calls to the heap, found by taking
// one block of each kind under an account.
std::vector<std::uintptr_t> charged_sites() {
  forget_all();
  MemoryAccount account(1 << 20);
  {
    const ChargedScope scope(account);
    free_charged_block(charged_block(100, 0, false));
    free_charged_block(charged_block(100, 64, false));
  }
  std::vector<std::uintptr_t> found;
  for (const Site& site : sites) {
    if (site.calls > 0) found.push_back(site.address);
  }
  for (std::size_t i = 0; i < found.size() && i < charged_sites_known.size(); ++i) charged_sites_known[i] = found[i];
  forget_all();
  return found;
}

struct Finding {
  Tally charged;                           // through the charged blocks
  std::map<std::string, Tally> uncharged;  // by the object that asked
  std::uint64_t charges = 0;               // what the account counted
  std::int64_t peak = 0;                   // the most it held at once, nearly
};

Finding shrink_and_tally(const std::filesystem::path& source, const std::vector<std::uintptr_t>& charged_at) {
  ScratchDir out;
  BatchOptions options{out.path()};
  options.selected = *transforms::parse_reduction_words({"all"});
  options.min_saving_fraction = 0;
  auto file = File::open_read(source);
  EXPECT_TRUE(file.ok()) << source;
  const std::uint64_t size = std::filesystem::file_size(source);
  forget_all();
  const FileReport report = shrink_workbook(source, std::move(*file), out / "copy.xlsx", options, size, [](auto&) {});
  EXPECT_NE(report.outcome.text, "resource limit exceeded: memory") << source;

  Finding finding;
  for (const Site& site : sites) {
    if (site.calls == 0) continue;
    const bool charged = std::find(charged_at.begin(), charged_at.end(), site.address) != charged_at.end();
    Tally& tally = charged ? finding.charged : finding.uncharged[object_holding(site.address)];
    tally.calls += site.calls;
    tally.bytes += site.bytes;
  }
  // The last charged block was charged too.
  finding.charges = charges_before_last + 1;
  finding.peak = peak_seen;
  EXPECT_EQ(sites_lost, 0u);
  return finding;
}

const char* const kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(</Types>)";

const char* const kRootRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

const char* const kWorkbookRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)"
    R"(</Relationships>)";

std::string sheet(std::string_view data, std::string_view after = {}) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)") +
         std::string(data) + "</sheetData>" + std::string(after) + "</worksheet>";
}

std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// A workbook of two sheets: `first` as the first one's part, and the second
// named `second_name`.
std::string workbook(const std::string& first, const std::string& second_name = "Second") {
  RawZip zip;
  zip.add_deflated("[Content_Types].xml", kContentTypes);
  zip.add_deflated("_rels/.rels", kRootRelationships);
  zip.add_deflated("xl/workbook.xml",
                   R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                   R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                   R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                   R"(<sheets><sheet name="Data" sheetId="1" r:id="rId1"/><sheet name=")" +
                       second_name + R"(" sheetId="2" r:id="rId2"/></sheets></workbook>)");
  zip.add_deflated("xl/_rels/workbook.xml.rels", kWorkbookRelationships);
  zip.add_deflated("xl/worksheets/sheet1.xml", first);
  zip.add_deflated("xl/worksheets/sheet2.xml", sheet(R"(<row r="1"><c r="A1"><v>2</v></c></row>)"));
  return zip.bytes();
}

// Small forms of the shapes that make the engine hold or work much.
std::map<std::string, std::string> hostile_shapes() {
  const std::string one_cell = sheet(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  return {
      {"long-sheet-name", workbook(one_cell, std::string(300'000, 'N'))},
      {"long-text", workbook(sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + std::string(2'000'000, 'x') +
                                   "</t></is></c></row>"))},
      {"deep-nesting", workbook(sheet(R"(<row r="1"><c r="A1">)" + repeated("<x>", 100'000)))},
      {"cf-pasted", workbook(sheet("", [] {
         std::string formats;
         for (int i = 1; i <= 2'000; ++i) {
           formats += R"(<conditionalFormatting sqref="A)" + std::to_string(i) +
                      R"("><cfRule type="cellIs" dxfId="0" priority=")" + std::to_string(i) +
                      R"(" operator="equal"><formula>1</formula></cfRule></conditionalFormatting>)";
         }
         return formats;
       }()))},
      {"cols-full-width", workbook(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                   R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cols>)" +
                                   repeated(R"(<col min="1" max="16384" style="1"/>)", 20'000) +
                                   "</cols><sheetData/></worksheet>")},
  };
}

TEST(UnchargedAllocationsTest, EveryAllocationInAChargedScopeIsCharged) {
  const std::vector<std::uintptr_t> charged_at = charged_sites();
  ASSERT_EQ(charged_at.size(), 2u) << "one site for malloc, one for posix_memalign";

  ScratchDir in;
  std::vector<std::filesystem::path> sources;
  for (const auto& [name, bytes] : hostile_shapes()) sources.push_back(in.write(name + ".xlsx", bytes));
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures")) {
    sources.push_back(entry.path());
  }
  std::sort(sources.begin(), sources.end());

  for (const auto& source : sources) {
    const Finding finding = shrink_and_tally(source, charged_at);
    std::string uncharged;
    for (const auto& [object, tally] : finding.uncharged) {
      uncharged += " " + object + ": " + std::to_string(tally.calls) + " calls, " + std::to_string(tally.bytes) +
                   " bytes;";
    }
    std::printf("%s: %llu charged allocations of %llu bytes, at most %lld held;%s\n", source.filename().c_str(),
                static_cast<unsigned long long>(finding.charged.calls),
                static_cast<unsigned long long>(finding.charged.bytes), static_cast<long long>(finding.peak),
                uncharged.empty() ? " nothing uncharged" : uncharged.c_str());
    EXPECT_TRUE(finding.uncharged.empty()) << source.filename() << ":" << uncharged;
    EXPECT_EQ(finding.charged.calls, finding.charges) << source.filename();
  }
}

}  // namespace
}  // namespace korvane
