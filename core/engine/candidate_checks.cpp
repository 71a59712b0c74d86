#include "engine/candidate_checks.h"

#include <algorithm>
#include <cstring>

#include "opc/open_source.h"
#include "support/blake3.h"
#include "support/zip/zip_reader.h"

namespace korvane::engine {

namespace {

constexpr std::size_t kCompareChunk = 65536;

Error differs(const char* what, const std::string& name) { return Error::verification(what + name); }

// Reads exactly buffer.size() bytes; a member that ends early is an I/O error.
Status read_exact(InputStream& stream, std::span<char> buffer) {
  while (!buffer.empty()) {
    auto count = stream.read(buffer);
    if (!count) return Error::io(count.take_error());
    if (*count == 0) return Error::io(IoError::unexpected_eof());
    buffer = buffer.subspan(*count);
  }
  return {};
}

Result<bool> yields_a_byte(InputStream& stream) {
  char extra[1];
  auto count = stream.read(extra);
  if (!count) return Error::io(count.take_error());
  return *count > 0;
}

// Compares one copied member's bytes as both archives deliver them now, and
// hashes the source's again against the digest of the strict read.
Status compare_member(const zip::ZipReader& source_archive, const zip::ZipReader& candidate_archive,
                      const Member& member, ProgressCallback& progress) {
  auto source = source_archive.member_by_name(member.name);
  if (!source) return Error::zip(source.take_error());
  auto candidate = candidate_archive.member_by_name(member.name);
  if (!candidate) return Error::zip(candidate.take_error());

  std::vector<char> source_chunk(kCompareChunk);
  std::vector<char> candidate_chunk(kCompareChunk);
  Blake3 hash;
  std::uint64_t compared = 0;
  while (compared < member.size) {
    if (!progress({member.name, compared, member.size, Stage::Verifying})) return Error::cancelled();
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kCompareChunk, member.size - compared));
    KORVANE_TRY(read_exact(*source, std::span(source_chunk).first(length)));
    KORVANE_TRY(read_exact(*candidate, std::span(candidate_chunk).first(length)));
    if (std::memcmp(source_chunk.data(), candidate_chunk.data(), length) != 0) {
      return differs("bytes differ for ", member.name);
    }
    hash.update(std::string_view(source_chunk.data(), length));
    compared += length;
  }
  KORVANE_ASSIGN_OR_RETURN(const bool source_longer, yields_a_byte(*source));
  KORVANE_ASSIGN_OR_RETURN(const bool candidate_longer, yields_a_byte(*candidate));
  if (source_longer || candidate_longer) return differs("length changed for ", member.name);
  if (hash.hex_digest() != member.digest) return differs("source changed while checking ", member.name);
  if (!progress({member.name, member.size, member.size, Stage::Verifying})) return Error::cancelled();
  return {};
}

std::map<std::string, const Member*> by_name(const std::vector<Member>& members) {
  std::map<std::string, const Member*> map;
  for (const Member& member : members) map.emplace(member.name, &member);
  return map;
}

}  // namespace

Result<SourceWorkbook> reread_candidate(const File& candidate, const Limits& limits, ProgressCallback& progress) {
  KORVANE_ASSIGN_OR_RETURN(SourceWorkbook workbook, open_source(candidate, limits, progress));
  workbook.metadata.clear();
  return workbook;
}

Status verify_candidate(const File& source, const File& candidate, const std::vector<Member>& source_members,
                        const std::vector<Member>& candidate_members, const std::set<std::string>& removed,
                        const std::map<std::string, std::string>& replaced,
                        const std::set<std::string>& streamed, ProgressCallback& progress) {
  std::vector<std::string> expected;
  for (const Member& member : source_members) {
    if (!removed.contains(member.name)) expected.push_back(member.name);
  }
  std::vector<std::string> actual;
  for (const Member& member : candidate_members) actual.push_back(member.name);
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  if (expected != actual) return Error::verification("member sets differ from the plan");

  auto source_archive = zip::ZipReader::open(source);
  if (!source_archive) return Error::zip(source_archive.take_error());
  auto candidate_archive = zip::ZipReader::open(candidate);
  if (!candidate_archive) return Error::zip(candidate_archive.take_error());

  const auto sources = by_name(source_members);
  const auto candidates = by_name(candidate_members);
  for (const std::string& name : expected) {
    if (streamed.contains(name)) continue;
    const Member& before = *sources.at(name);
    const Member& after = *candidates.at(name);
    if (const auto planned = replaced.find(name); planned != replaced.end()) {
      Blake3 hash;
      hash.update(planned->second);
      if (after.size != planned->second.size() || after.digest != hash.hex_digest()) {
        return differs("rewritten member does not match the plan: ", name);
      }
      continue;
    }
    if (before.size != after.size || before.digest != after.digest) return differs("contents differ for ", name);
    KORVANE_TRY(compare_member(*source_archive, *candidate_archive, before, progress));
  }
  return {};
}

}  // namespace korvane::engine
