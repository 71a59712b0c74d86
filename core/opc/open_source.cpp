#include "opc/open_source.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "opc/category.h"
#include "opc/central_directory.h"
#include "opc/end_record.h"
#include "opc/local_entries.h"
#include "opc/member_data.h"
#include "opc/member_pieces.h"
#include "opc/package.h"
#include "opc/workbook_identity.h"
#include "opc/zip_guard.h"
#include "support/text.h"
#include "support/zip/zip_format.h"
#include "support/zip/zip_reader.h"

namespace korvane {
namespace {

// Enough of the file's start to recognise an export that only carries a
// workbook's name.
constexpr std::uint64_t kHeadLength = 4096;

constexpr const char* kChecksNote =
    "Checks cover ZIP integrity, package relationships, and workbook identity; full OOXML schema "
    "and Excel behavior are not validated.";
constexpr const char* kRecompressionNote =
    "Recompression omits ZIP container comments/extra fields and normalizes ZIP attributes; a "
    "member changes only where an enabled reduction edits or removes it.";
constexpr const char* kExternalTargetsNote =
    "External targets were not fetched. Moving or renaming a copy may change relative-link or "
    "formula behavior.";

// Up to the first 4096 bytes, in as many reads as it takes; fewer when the
// file ends or a read returns nothing.
Result<std::string> read_head(const File& file, std::uint64_t length) {
  std::string head(static_cast<std::size_t>(std::min(length, kHeadLength)), '\0');
  std::size_t filled = 0;
  while (filled < head.size()) {
    auto count = file.read_at(filled, std::span<char>(head).subspan(filled));
    if (!count) return Error::io(count.take_error());
    if (*count == 0) break;
    filled += *count;
  }
  head.resize(filled);
  return head;
}

// Length and start of the file: what can be judged before it is read as ZIP.
Result<std::uint64_t> check_length_and_head(const File& file, const Limits& limits) {
  auto length = file.length();
  if (!length) return Error::io(length.take_error());
  if (*length > limits.input_bytes) return Error::resource_limit("input bytes");
  KORVANE_ASSIGN_OR_RETURN(const std::string head, read_head(file, *length));
  KORVANE_TRY(zip_guard::mislabeled_export(head));
  if (*length < zip::format::kEndRecordSize) return zip_guard::invalid("not a ZIP workbook");
  return *length;
}

// The workbook part, read afresh from the archive for the identity check.
Result<std::string> read_workbook_part(const zip::ZipReader& reader, const std::string& name,
                                       const Limits& limits, ProgressCallback& progress,
                                       std::span<char> buffer) {
  auto stream = reader.member_by_name(name);
  if (!stream) return Error::zip(stream.take_error());
  const std::uint64_t declared = stream->info().size;
  if (declared > limits.workbook_part_bytes) return Error::resource_limit("workbook part bytes");
  std::string bytes;  // grows with what arrives, not with the declaration
  const auto mismatch = [] { return zip_guard::invalid("workbook length mismatch"); };
  KORVANE_TRY(opc::read_pieces(*stream, name, declared, buffer, progress, [&](std::string_view piece) {
    if (piece.size() > declared - bytes.size()) return Status(mismatch());
    bytes.append(piece);
    return Status();
  }));
  if (bytes.size() != declared) return mismatch();
  return bytes;
}

void label_members(std::vector<Member>& members, const opc::ContentTypes& content_types) {
  for (Member& member : members) {
    if (!member.is_dir && !text::equals_ignore_ascii_case(member.name, "[Content_Types].xml")) {
      if (auto type = content_types.get(member.name)) member.content_type = std::string(*type);
    }
    member.category = std::string(opc::category(member.name, member.content_type));
  }
}

std::vector<std::string> notes_for(std::uint64_t external_relationships) {
  std::vector<std::string> notes{kChecksNote, kRecompressionNote};
  if (external_relationships > 0) notes.emplace_back(kExternalTargetsNote);
  return notes;
}

// What the read found, with every member labelled by its content type and
// category.
SourceWorkbook workbook_record(opc::MemberData data, const opc::Package& package,
                               std::string workbook_part, std::uint64_t length) {
  label_members(data.members, package.content_types);
  SourceWorkbook result;
  result.workbook_part = std::move(workbook_part);
  result.pivot_cache_definitions = count_pivot_cache_definitions(data.members);
  result.members = std::move(data.members);
  result.notes = notes_for(package.external_relationships);
  result.size = length;
  result.compressed_bytes = data.compressed_bytes;
  result.decompressed_bytes = data.decompressed_bytes;
  result.external_relationships = package.external_relationships;
  result.metadata = std::move(data.retained);
  return result;
}

}  // namespace

Result<SourceWorkbook> open_source(const File& file, const Limits& limits, ProgressCallback& progress,
                                   const opc::MemberChecks& checks, opc::Retention retention) {
  if (progress.stopped()) return Error::cancelled();
  KORVANE_ASSIGN_OR_RETURN(const std::uint64_t length, check_length_and_head(file, limits));

  // The archive's structure, record by record.
  KORVANE_ASSIGN_OR_RETURN(const opc::CentralDirectoryBounds bounds,
                           opc::read_end_record(file, length, limits));
  KORVANE_ASSIGN_OR_RETURN(const std::vector<opc::CentralEntry> entries,
                           opc::read_central_directory(file, bounds, limits, progress));
  KORVANE_TRY(opc::check_local_entries(file, entries, bounds.offset, progress));

  // The members' data, through the archive reader, which must see the
  // same members.
  auto reader = zip::ZipReader::open(file, limits.central_directory_bytes);
  if (!reader) return Error::zip(reader.take_error());
  if (reader->member_count() != entries.size()) return zip_guard::invalid("ZIP index count mismatch");
  const auto buffer = std::make_unique_for_overwrite<char[]>(opc::kPieceSize);
  const std::span<char> pieces(buffer.get(), opc::kPieceSize);
  KORVANE_ASSIGN_OR_RETURN(opc::MemberData data,
                           opc::read_member_data(*reader, entries, limits, progress, pieces, checks, retention));

  // The package and its workbook.
  const auto content_types = data.names.find("[content_types].xml");
  if (content_types == data.names.end() || content_types->second != "[Content_Types].xml") {
    return zip_guard::invalid("missing canonical [Content_Types].xml");
  }
  KORVANE_ASSIGN_OR_RETURN(const opc::Package package,
                           opc::package(data.names, data.retained, limits, progress));
  const auto workbook = data.names.find(package.workbook_part);
  if (workbook == data.names.end()) return workbook_part_missing();
  std::string workbook_part = workbook->second;  // as stored
  // The strict read keeps the usual workbook part whole, checked against
  // its member's size: it is not inflated again. A part it did not keep is
  // read from the archive.
  std::string read_bytes;
  std::string_view workbook_bytes;
  if (const auto kept = data.retained.find(package.workbook_part); kept != data.retained.end()) {
    if (kept->second.size() > limits.workbook_part_bytes) return Error::resource_limit("workbook part bytes");
    workbook_bytes = kept->second;
  } else {
    KORVANE_ASSIGN_OR_RETURN(read_bytes, read_workbook_part(*reader, workbook_part, limits, progress, pieces));
    workbook_bytes = read_bytes;
  }
  KORVANE_TRY(check_workbook(package, workbook_bytes, limits, progress));
  if (retention == opc::Retention::PackageOnly) data.retained.clear();

  return workbook_record(std::move(data), package, std::move(workbook_part), length);
}

}  // namespace korvane
