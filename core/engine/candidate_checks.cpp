/*
 * Proves a finished candidate against its plan from the member records of two strict reads.
 * reread_candidate opens the candidate keeping only the package; planned_digests reduces each
 * replaced part's new bytes to a size and a BLAKE3 digest; verify_candidate compares the sets of
 * names first and then each member's size and digest. Streamed members are left out of the content
 * comparison, replaced members are held to their planned record, and every other member is held to
 * the source's record.
 */
#include "engine/candidate_checks.h"

#include <algorithm>

#include "opc/open_source.h"
#include "support/blake3.h"
#include "support/text.h"

namespace korvane::engine {

namespace {

// The error text is `what` followed by an excerpt of the member name.
Error differs(const char* what, const std::string& name) { return Error::verification(what + text::excerpt(name)); }

// emplace keeps the first member when two share a name; the pointers stay valid only while
// `members` is alive and unchanged.
std::map<std::string, const Member*> by_name(const std::vector<Member>& members) {
  std::map<std::string, const Member*> map;
  for (const Member& member : members) map.emplace(member.name, &member);
  return map;
}

}  // namespace

Result<SourceWorkbook> reread_candidate(const File& candidate, const Limits& limits, ProgressCallback& progress,
                                        const opc::MemberChecks& checks) {
  return open_source(candidate, limits, progress, checks, opc::Retention::PackageOnly);
}

std::map<std::string, PlannedBytes> planned_digests(const std::map<std::string, std::string>& replaced) {
  std::map<std::string, PlannedBytes> planned;
  for (const auto& [name, bytes] : replaced) {
    Blake3 hash;
    hash.update(bytes);
    // An empty replacement yields size 0 and the digest of zero bytes.
    planned.emplace(name, PlannedBytes{bytes.size(), hash.hex_digest()});
  }
  return planned;
}

Status verify_candidate(const std::vector<Member>& source_members,
                        const std::vector<Member>& candidate_members, const std::set<std::string>& removed,
                        const std::map<std::string, PlannedBytes>& replaced,
                        const std::set<std::string>& streamed, ProgressCallback& progress) {
  std::vector<std::string> expected;
  for (const Member& member : source_members) {
    if (!removed.contains(member.name)) expected.push_back(member.name);
  }
  std::vector<std::string> actual;
  for (const Member& member : candidate_members) actual.push_back(member.name);
  // Sorting makes the comparison blind to order, while duplicates must still match in count, so a
  // doubled member fails here.
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  // Any missing, extra or unremoved name ends the check here, which also ensures that both at()
  // lookups below find their name.
  if (expected != actual) return Error::verification("member sets differ from the plan");

  const auto sources = by_name(source_members);
  const auto candidates = by_name(candidate_members);
  for (const std::string& name : expected) {
    // A streamed name is skipped even if it is also in `replaced`.
    if (streamed.contains(name)) continue;
    const Member& before = *sources.at(name);
    const Member& after = *candidates.at(name);
    // The planned record takes precedence: a replaced member is never compared with its source.
    if (const auto planned = replaced.find(name); planned != replaced.end()) {
      if (after.size != planned->second.size || after.digest != planned->second.digest) {
        return differs("rewritten member does not match the plan: ", name);
      }
      continue;
    }
    // Both digests were taken from the bytes as inflated and checked by the
    // strict reads, and the copy into the candidate hashed the source again
    // against its record, so equal records prove the copy without
    // inflating either member once more.
    if (before.size != after.size || before.digest != after.digest) return differs("contents differ for ", name);
    // Reports only copied members, with the member's size in both count fields; a false return
    // cancels the whole check.
    if (!progress({name, before.size, before.size, Stage::Verifying})) return Error::cancelled();
  }
  return {};
}

}  // namespace korvane::engine
