#include <string>

#include "opc/category.h"
#include "opc/checked_member.h"
#include "sheet/anchor_tables.h"
#include "sheet/sheet_passes.h"
#include "sheet/worksheet_scan.h"
#include "support/text.h"
#include "support/zip/zip_reader.h"

namespace korvane::sheet {

namespace {

// What the scan says of a worksheet that no longer matches the strict read.
constexpr opc::MemberChangeTexts kScannedChange{"source changed while its worksheets were scanned"};

}  // namespace

Result<SheetScans> scan_sheets(const File& source, const std::vector<Member>& members, const PartMap& parts,
                               const styles::FormatSet& invisible, const Limits& limits,
                               ProgressCallback& progress, ConditionalFormatBlocks formats) {
  std::vector<const Member*> worksheets;
  for (const Member& member : members) {
    if (member.category == opc::labels::worksheet) worksheets.push_back(&member);
  }
  SheetScans scans;
  if (worksheets.empty()) return scans;  // the source is not read again

  // Table relationships are resolved against every member's name.
  opc::NameMap member_names;
  for (const Member& member : members) member_names.emplace(text::ascii_lowercase(member.name), member.name);

  auto archive = zip::ZipReader::open(source);
  if (!archive) return Error::zip(archive.take_error());
  sheet::ScanBudget budget(limits);
  for (const Member* worksheet : worksheets) {
    auto stream = archive->member_by_name(worksheet->name);
    if (!stream) return Error::zip(stream.take_error());
    // The facts must be those of the bytes that the strict read hashed and
    // that the rewrite will read.
    opc::CheckedMemberStream checked(*stream, *worksheet, kScannedChange);
    auto scanned = sheet::scan_worksheet(checked, worksheet->name, invisible, limits, budget, progress, formats);
    KORVANE_TRY(checked.settle(scanned.ok() ? Status() : Status(scanned.error())));
    SheetScan scan = std::move(*scanned);
    if (scan.tables_unresolved) {
      KORVANE_TRY(sheet::anchor_tables(worksheet->name, scan, parts, member_names, limits, progress));
    }
    scans.insert_or_assign(worksheet->name, std::move(scan));
  }
  return scans;
}

}  // namespace korvane::sheet
