#include "engine/shrink_workbook.h"

#include <map>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>

#include "engine/candidate_checks.h"
#include "engine/capped_output_file.h"
#include "engine/element_strip.h"
#include "engine/publish.h"
#include "engine/savings.h"
#include "opc/checked_member.h"
#include "opc/open_source.h"
#include "sheet/sheet_passes.h"
#include "styles/invisible_formats.h"
#include "support/heap_tuning.h"
#include "support/temp_file.h"
#include "support/zip/entry_metadata.h"
#include "support/zip/zip_writer.h"
#include "transforms/plan.h"
#include "transforms/registry.h"
#include "vocabulary/memory_account.h"
#include "vocabulary/memory_budget.h"
#include "xml_edit/edit_parts.h"

namespace korvane {

namespace {

constexpr std::size_t kCopyChunk = 65536;

// What the recompression says of a source member that no longer matches
// the strict read; a copied member that grew is said to have grown.
constexpr opc::MemberChangeTexts kStreamedChange{"source changed during recompression"};
constexpr opc::MemberChangeTexts kCopiedChange{"source changed during recompression", "source grew during recompression"};
// What the checks of the streamed members say of a source member that no
// longer matches the strict read.
constexpr opc::MemberChangeTexts kCheckedChange{"source changed while checking", {}, " "};

// The facts of a worksheet that was not scanned; shared, like the scanned
// ones, rather than copied for each pass.
const SheetScan kNoFacts;

// The road of one workbook from its strict read to a proven candidate.
class Shrinker {
 public:
  Shrinker(const File& source, TempFile& candidate, const BatchOptions& options, ProgressCallback& progress)
      : source_(source), candidate_(candidate), options_(options), progress_(progress) {}

  Result<engine::ProvenCandidate> run();

 private:
  Status check_candidate_empty();
  Status write_candidate(const zip::ZipReader& archive, const SourceWorkbook& workbook, const SheetScans& sheets,
                         const EditedParts& edited);
  Status write_member(zip::ZipWriter& writer, const zip::ZipReader& archive, std::size_t index,
                      const Member& member, const SheetScans& sheets, const EditedParts& edited);
  Status copy_member(zip::ZipWriter& writer, InputStream& stream, const Member& member);
  opc::MemberChecks streamed_checks(const zip::ZipReader& archive, const std::vector<Member>& members,
                                    const SheetScans& sheets, const EditedParts& edited);

  const File& source_;
  TempFile& candidate_;
  const BatchOptions& options_;
  ProgressCallback& progress_;
};

Status Shrinker::check_candidate_empty() {
  auto length = candidate_.file().length();
  if (!length) return Error::io(length.take_error());
  if (*length != 0) return Error::invalid_package("candidate output must be empty");
  return {};
}

Result<engine::ProvenCandidate> Shrinker::run() {
  KORVANE_TRY(check_candidate_empty());
  KORVANE_ASSIGN_OR_RETURN(SourceWorkbook workbook, open_source(source_, options_.limits, progress_));

  const auto styles = workbook.metadata.find("xl/styles.xml");
  const styles::FormatSet invisible =
      styles == workbook.metadata.end() ? styles::FormatSet() : styles::invisible_cell_formats(styles->second);
  SheetScans sheets;
  if (transforms::needs_sheet_scan(options_.selected)) {
    const auto formats = options_.selected.contains(TransformId::ConditionalFormats)
                             ? sheet::ConditionalFormatBlocks::Held
                             : sheet::ConditionalFormatBlocks::Ignored;
    KORVANE_ASSIGN_OR_RETURN(sheets, sheet::scan_sheets(source_, workbook.members, workbook.metadata, invisible,
                                                        options_.limits, progress_, formats));
  }
  MemoryBudget memory(options_.limits.held_bytes);
  for (const auto& [name, bytes] : workbook.metadata) memory.count(bytes.size());
  const PlanContext context{workbook, workbook.metadata, options_.limits, sheets, invisible, &memory};
  KORVANE_ASSIGN_OR_RETURN(Plan plan, transforms::plan(context, options_.selected));

  // One reader of the source serves the edits, the candidate and its
  // checks: its central directory is parsed once, not once for each pass.
  auto archive = zip::ZipReader::open(source_);
  if (!archive) return Error::zip(archive.take_error());
  KORVANE_ASSIGN_OR_RETURN(EditedParts edited, edit_parts(*archive, workbook.members, workbook.metadata,
                                                          std::move(plan.edits), options_.limits.metadata_part_bytes));
  // From here on the new bytes stand for the held parts.
  workbook.metadata.clear();

  KORVANE_TRY(write_candidate(*archive, workbook, sheets, edited));
  auto length = candidate_.file().length();
  if (!length) return Error::io(length.take_error());
  // The proof needs only the size and digest of the written new bytes: the
  // re-read holds its own parts, not beside these.
  const auto planned = engine::planned_digests(edited.replaced);
  edited.replaced.clear();

  Limits reread_limits = options_.limits;
  reread_limits.input_bytes = options_.limits.output_bytes;
  // Every streamed member's check reads it as the re-read does. Were one
  // missing from the candidate, its check would not run, but then the
  // member sets differ below.
  KORVANE_ASSIGN_OR_RETURN(const SourceWorkbook copy,
                           engine::reread_candidate(candidate_.file(), reread_limits, progress_,
                                                    streamed_checks(*archive, workbook.members, sheets, edited)));

  std::set<std::string> streamed;
  for (const auto& [name, op] : edited.sheet_ops) streamed.insert(name);
  for (const auto& [name, element] : edited.strip) streamed.insert(name);
  KORVANE_TRY(engine::verify_candidate(workbook.members, copy.members, edited.removed, planned, streamed,
                                       progress_));
  return engine::ProvenCandidate{workbook.size, *length, engine::measure_savings(workbook, copy, plan.touched)};
}

Status Shrinker::write_candidate(const zip::ZipReader& archive, const SourceWorkbook& workbook,
                                 const SheetScans& sheets, const EditedParts& edited) {
  engine::CappedOutputFile output(candidate_.file(), options_.limits.output_bytes);
  auto writer = zip::ZipWriter::create(output);
  if (!writer) return Error::zip(writer.take_error());
  for (std::size_t index = 0; index < workbook.members.size(); ++index) {
    const Member& member = workbook.members[index];
    if (edited.removed.contains(member.name)) continue;
    KORVANE_TRY(write_member(*writer, archive, index, member, sheets, edited));
  }
  if (auto finished = writer->finish(); !finished) return Error::zip(finished.take_error());
  return {};
}

Status Shrinker::write_member(zip::ZipWriter& writer, const zip::ZipReader& archive, std::size_t index,
                              const Member& member, const SheetScans& sheets, const EditedParts& edited) {
  auto stream = archive.member(index);
  if (!stream) return Error::zip(stream.take_error());
  const zip::MemberInfo& info = stream->info();
  const zip::EntryOptions entry{zip::modification_time_or_epoch(info.modified),
                                zip::unix_permissions(info.external_attributes, info.host_system, member.is_dir)};
  if (member.is_dir) {
    if (auto added = writer.add_directory(member.name, entry); !added) return Error::zip(added.take_error());
    return {};
  }
  if (auto started = writer.start_file(member.name, entry); !started) return Error::zip(started.take_error());

  if (const auto op = edited.sheet_ops.find(member.name); op != edited.sheet_ops.end()) {
    const auto scan = sheets.find(member.name);
    opc::CheckedMemberStream checked(*stream, member, kStreamedChange);
    const Status rewritten = sheet::rewrite_sheet(checked, writer, op->second,
                                                  scan == sheets.end() ? kNoFacts : scan->second, member.name,
                                                  options_.limits, progress_);
    return checked.settle(rewritten);
  }
  if (const auto element = edited.strip.find(member.name); element != edited.strip.end()) {
    opc::CheckedMemberStream checked(*stream, member, kStreamedChange);
    auto stripped = engine::strip_elements(checked, writer, element->second, member.name, options_.limits,
                                           progress_);
    return checked.settle(stripped.ok() ? Status() : Status(stripped.take_error()));
  }
  if (const auto bytes = edited.replaced.find(member.name); bytes != edited.replaced.end()) {
    if (!progress_({member.name, 0, bytes->second.size(), Stage::Writing})) return Error::cancelled();
    if (auto written = writer.write_all(bytes->second); !written) return Error::io(written.take_error());
    return {};
  }
  return copy_member(writer, *stream, member);
}

Status Shrinker::copy_member(zip::ZipWriter& writer, InputStream& stream, const Member& member) {
  // Left uninitialised: zeroing 64 KiB for every member costs more than
  // copying a small one.
  const auto storage = std::make_unique_for_overwrite<char[]>(kCopyChunk);
  const std::span<char> buffer(storage.get(), kCopyChunk);
  // Stops at the recorded size: the bytes a grown member adds are never written.
  opc::CheckedMemberStream checked(stream, member, kCopiedChange);
  std::uint64_t count = 0;
  for (;;) {
    if (!progress_({member.name, count, member.size, Stage::Writing})) return Error::cancelled();
    auto read = checked.read(buffer);
    if (!read) return Error::io(read.take_error());
    if (*read == 0) break;
    count += *read;
    if (auto written = writer.write_all(std::string_view(storage.get(), *read)); !written) {
      return Error::io(written.take_error());
    }
  }
  return checked.settle({});
}

// The checks of the streamed members against fresh streams of the source,
// each proven to hold the bytes that the strict read hashed.
opc::MemberChecks Shrinker::streamed_checks(const zip::ZipReader& archive, const std::vector<Member>& members,
                                            const SheetScans& sheets, const EditedParts& edited) {
  opc::MemberChecks checks;
  std::map<std::string_view, const Member*> records;  // the first member of each name
  for (const Member& member : members) records.try_emplace(member.name, &member);
  const auto with_source = [&archive, &records](const std::string& name, auto check) -> opc::MemberCheck {
    // Streamed parts are source members by their stored names.
    const auto found = records.find(name);
    const Member* recorded = found == records.end() ? nullptr : found->second;
    return [&archive, recorded, name, check](InputStream& candidate) -> Status {
      if (!recorded) return Error::zip(ZipError::file_not_found());
      auto source = archive.member_by_name(name);
      if (!source) return Error::zip(source.take_error());
      opc::CheckedMemberStream checked(*source, *recorded, kCheckedChange);
      return checked.settle(check(checked, candidate));
    };
  };
  for (const auto& [name, op] : edited.sheet_ops) {
    const auto scan = sheets.find(name);
    const SheetScan& facts = scan == sheets.end() ? kNoFacts : scan->second;
    checks.emplace(name, with_source(name, [this, &op = op, &facts, &name = name](InputStream& source,
                                                                                  InputStream& candidate) {
      return sheet::verify_sheet(source, candidate, op, facts, name, options_.limits, progress_);
    }));
  }
  for (const auto& [name, element] : edited.strip) {
    checks.emplace(name, with_source(name, [this, &element = element, &name = name](InputStream& source,
                                                                                   InputStream& candidate) {
      return engine::verify_stripped(source, candidate, element, name, options_.limits, progress_);
    }));
  }
  return checks;
}

}  // namespace

namespace {

FileReport shrink_contained(const std::filesystem::path& source_path, File source_file,
                            const std::filesystem::path& destination, const BatchOptions& options,
                            std::uint64_t size, const EventSink& sink) {
  const File source = std::move(source_file);
  auto candidate = TempFile::create_in(destination.parent_path());
  if (!candidate) return FileReport::failed(source_path, candidate.error().text, StepReason::Other, size);
  FileProgress progress(options, sink, source_path);
  Shrinker shrinker(source, *candidate, options, progress);
  auto proven = shrinker.run();
  if (!proven) return FileReport::failed(source_path, proven.error().display(), StepReason::Other, size);
  // The candidate is removed when it goes out of scope unless it was published.
  return engine::publish_or_keep(source_path, destination, *candidate, options, size, std::move(*proven));
}

FileReport shrink_charged(MemoryAccount& account, const std::filesystem::path& source_path, File source_file,
                          const std::filesystem::path& destination, const BatchOptions& options, std::uint64_t size,
                          const EventSink& sink) {
  // Memory that runs out while one workbook is handled fails that workbook
  // alone; the candidate and the source are closed as the stack unwinds,
  // and the rest of the batch goes on. Everything the workbook allocates is
  // charged to its account, which fails the allocation that would pass
  // the ceiling; the report of the failure is made after the scope, from
  // memory that is not charged.
  try {
    const ChargedScope charged(account);
    return shrink_contained(source_path, std::move(source_file), destination, options, size, sink);
  } catch (const std::bad_alloc&) {
    return FileReport::failed(source_path, Error::resource_limit("memory").display(), StepReason::Other, size);
  } catch (const std::length_error&) {  // a container asked for more than it can ever hold
    return FileReport::failed(source_path, Error::resource_limit("memory").display(), StepReason::Other, size);
  }
}

}  // namespace

FileReport shrink_workbook(const std::filesystem::path& source_path, File source_file,
                           const std::filesystem::path& destination, const BatchOptions& options,
                           std::uint64_t size, const EventSink& sink) {
  MemoryAccount account(options.limits.memory_bytes);
  account.fail_charge(failing_charge_of_workbook_accounts());
  FileReport report = shrink_charged(account, source_path, std::move(source_file), destination, options, size, sink);
  // Whatever the workbook freed goes back to the system before the next
  // workbook starts, so that a run holds no more than one workbook's
  // ceiling for each worker.
  give_back_freed_memory(static_cast<std::uint64_t>(account.peak()));
  return report;
}

}  // namespace korvane
