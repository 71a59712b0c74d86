#include "opc/member_data.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "opc/member_pieces.h"
#include "opc/retention.h"
#include "opc/zip_guard.h"
#include "support/blake3.h"
#include "support/saturating.h"
#include "support/text.h"

namespace korvane::opc {
namespace {

bool same_metadata(const zip::MemberInfo& info, const CentralEntry& entry) {
  return info.name == entry.name && info.compressed_size == entry.compressed_size &&
         info.size == entry.size && info.crc32 == entry.crc32;
}

// One member's bytes as they arrive: counted against the declaration and
// the limits, hashed, and kept when the member is held. The CRC-32 is the
// member stream's to check: its read that ends the data compares it with the
// stream's metadata, which must equal the central entry's.
class MemberDigest {
 public:
  MemberDigest(const CentralEntry& entry, std::string* kept, std::uint64_t& observed_total,
               const Limits& limits)
      : entry_(entry), kept_(kept), observed_total_(observed_total), limits_(limits) {}

  Status add(std::string_view piece);
  Status finish() const;
  std::uint64_t count() const { return count_; }
  std::string hex_digest() const { return hash_.hex_digest(); }

 private:
  const CentralEntry& entry_;
  std::string* kept_;
  std::uint64_t& observed_total_;
  const Limits& limits_;
  std::uint64_t count_ = 0;
  Blake3 hash_;
};

Status MemberDigest::add(std::string_view piece) {
  count_ += piece.size();
  if (count_ > entry_.size) return zip_guard::invalid("decompressed size exceeds declaration");
  if (count_ > limits_.member_bytes) return Error::resource_limit("observed decompressed bytes");
  observed_total_ += piece.size();
  if (observed_total_ > limits_.total_bytes) return Error::resource_limit("observed decompressed bytes");
  hash_.update(piece);
  // Kept bytes grow with what arrives, not with the declared size, so that a
  // small file cannot make the read allocate what it never delivers.
  if (kept_) kept_->append(piece);
  return {};
}

Status MemberDigest::finish() const {
  if (count_ != entry_.size) {
    return zip_guard::invalid("length/CRC mismatch in " + text::excerpt(entry_.name));
  }
  return {};
}

// A member's bytes for a check, read in the pass's pieces: each piece is
// counted and hashed before the check sees it. What stops the pass (a limit,
// a stop answer) is kept and ends the check's stream with an error.
class TappedMember final : public InputStream {
 public:
  TappedMember(InputStream& stream, std::span<char> buffer, MemberDigest& digest, const ProgressCallback& progress)
      : stream_(stream), buffer_(buffer), digest_(digest), progress_(progress) {}

  IoResult<std::size_t> read(std::span<char> out) override {
    if (failure_) return IoError::other("member reading stopped");
    if (offset_ == filled_) {
      // The check reports its own progress: only a stop is looked for here.
      if (progress_.stopped()) return stop(Error::cancelled());
      auto count = stream_.read(buffer_);
      if (!count) return count.take_error();
      if (*count == 0) return std::size_t{0};
      if (auto added = digest_.add(std::string_view(buffer_.data(), *count)); !added.ok()) {
        return stop(added.take_error());
      }
      filled_ = *count;
      offset_ = 0;
    }
    const std::size_t taken = std::min(out.size(), filled_ - offset_);
    std::memcpy(out.data(), buffer_.data() + offset_, taken);
    offset_ += taken;
    return taken;
  }

  // The check's result, behind what stopped the pass; after a successful
  // check, the rest of the member is read.
  Status settle(Status check) {
    if (failure_) return *failure_;
    if (!check.ok()) return check;
    char rest[8192];
    for (;;) {
      auto count = read(rest);
      if (failure_) return *failure_;
      if (!count) return Error::io(count.take_error());
      if (*count == 0) return {};
    }
  }

 private:
  IoError stop(Error error) {
    failure_ = std::move(error);
    return IoError::other("member reading stopped");
  }

  InputStream& stream_;
  std::span<char> buffer_;
  MemberDigest& digest_;
  const ProgressCallback& progress_;
  std::size_t filled_ = 0;
  std::size_t offset_ = 0;
  std::optional<Error> failure_;
};

// The room the optional parts share: half of what the needed parts leave
// of the held bytes, by their declared sizes (so that where they stand in
// the archive does not matter). The other half is for the new bytes that
// the planners may make of them: a part held is one that may be edited.
std::uint64_t optional_room(const std::vector<CentralEntry>& entries, const Limits& limits) {
  std::uint64_t needed = 0;
  for (const CentralEntry& entry : entries) {
    if (is_needed_part(text::ascii_lowercase(entry.name))) needed = saturating_add(needed, entry.size);
  }
  return needed < limits.held_bytes ? (limits.held_bytes - needed) / 2 : 0;
}

}  // namespace

Result<MemberData> read_member_data(const zip::ZipReader& reader,
                                    const std::vector<CentralEntry>& entries, const Limits& limits,
                                    ProgressCallback& progress, std::span<char> buffer,
                                    const MemberChecks& checks, Retention retention) {
  MemberData data;
  data.members.reserve(entries.size());
  RetentionBudget budget;
  budget.retention = retention;
  budget.optional_room = optional_room(entries, limits);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const CentralEntry& entry = entries[i];
    auto stream = reader.member(i);
    if (!stream) return Error::zip(stream.take_error());
    if (!same_metadata(stream->info(), entry)) {
      return zip_guard::invalid("ZIP readers disagree about member metadata");
    }
    std::string lowered = text::ascii_lowercase(entry.name);
    KORVANE_ASSIGN_OR_RETURN(const bool retained, retain_member(lowered, entry.size, budget, limits));

    std::string kept;
    MemberDigest digest(entry, retained ? &kept : nullptr, data.decompressed_bytes, limits);
    if (const auto check = checks.find(entry.name); check != checks.end()) {
      TappedMember tapped(*stream, buffer, digest, progress);
      KORVANE_TRY(tapped.settle(check->second(tapped)));
    } else {
      KORVANE_TRY(read_pieces(*stream, entry.name, entry.size, buffer, progress,
                              [&digest](std::string_view piece) { return digest.add(piece); }));
    }
    KORVANE_TRY(digest.finish());

    data.compressed_bytes += entry.compressed_size;
    data.names.emplace(lowered, entry.name);
    if (retained) data.retained.emplace(std::move(lowered), std::move(kept));
    data.members.push_back(Member{entry.name, {}, digest.hex_digest(), std::nullopt,
                                  entry.compressed_size, digest.count(), entry.crc32,
                                  !entry.name.empty() && entry.name.back() == '/'});
  }
  return data;
}

}  // namespace korvane::opc
