#include "opc/checked_member.h"

#include <algorithm>
#include <memory>

#include "support/text.h"

namespace korvane::opc {

IoResult<std::size_t> CheckedMemberStream::read(std::span<char> buffer) {
  if (grew_ || buffer.empty()) return std::size_t{0};
  const std::uint64_t left = expected_.size - count_;
  if (left == 0) {
    // The read that ends the data is also where the member's CRC-32 is checked.
    char extra[1];
    auto more = inner_.read(extra);
    if (!more) return more.take_error();
    if (*more > 0) grew_ = true;
    return std::size_t{0};
  }
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
  auto count = inner_.read(buffer.first(wanted));
  if (!count) return count.take_error();
  if (*count == 0) ended_short_ = true;
  hash(std::string_view(buffer.data(), *count));
  count_ += *count;
  return *count;
}

Status CheckedMemberStream::settle(Status pass) {
  if (grew_ || ended_short_) return changed();
  // A pass that failed on changed bytes is told by the rest of them: they
  // are read, unless the run was stopped or a limit ended the pass: the
  // rest may then be long, and the limit is what the user must hear of.
  if (!pass.ok() && (pass.error().kind() == Error::Kind::Cancelled ||
                     pass.error().kind() == Error::Kind::ResourceLimit)) {
    return pass;
  }
  char buffer[8192];
  for (;;) {
    auto count = read(buffer);
    if (!count) return pass.ok() ? Status(Error::io(count.take_error())) : pass;
    if (*count == 0) break;
  }
  if (grew_ || count_ != expected_.size || hex_digest() != expected_.digest) return changed();
  return pass;
}

void CheckedMemberStream::hash(std::string_view bytes) {
  if (unhashed_.empty() && bytes.size() >= kHashPiece) {
    hash_.update(bytes);
    return;
  }
  unhashed_.reserve(kHashPiece);
  while (!bytes.empty()) {
    const std::size_t taken = std::min(bytes.size(), kHashPiece - unhashed_.size());
    unhashed_.insert(unhashed_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    bytes.remove_prefix(taken);
    if (unhashed_.size() == kHashPiece) {
      hash_.update(std::string_view(unhashed_.data(), unhashed_.size()));
      unhashed_.clear();
    }
  }
}

std::string CheckedMemberStream::hex_digest() {
  hash_.update(std::string_view(unhashed_.data(), unhashed_.size()));
  unhashed_.clear();
  return hash_.hex_digest();
}

Error CheckedMemberStream::changed() const {
  if (grew_ && !texts_.grew.empty()) return Error::verification(std::string(texts_.grew));
  return Error::verification(std::string(texts_.changed) + std::string(texts_.separator) +
                             text::excerpt(expected_.name));
}

Result<std::string> read_checked_member(InputStream& inner, const Member& expected, MemberChangeTexts texts) {
  CheckedMemberStream checked(inner, expected, texts);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(expected.size));
  constexpr std::size_t kPiece = 65536;
  const auto storage = std::make_unique_for_overwrite<char[]>(kPiece);
  for (;;) {
    auto count = checked.read(std::span<char>(storage.get(), kPiece));
    if (!count) return Error::io(count.take_error());
    if (*count == 0) break;
    bytes.append(storage.get(), *count);
  }
  KORVANE_TRY(checked.settle({}));
  return bytes;
}

}  // namespace korvane::opc
