/*
 * Wraps a source member's stream so that bytes fed to a recompression pass can be proved equal to
 * the size and BLAKE3 digest recorded by the strict read. read caps delivery at the recorded size,
 * hashes what it hands out, and notes a member that ends early or has an extra byte past its size.
 * settle is called once after the pass: it reports a seen change ahead of the pass's own error,
 * otherwise reads the rest and compares count and digest.
 */
#include "engine/source_stream.h"

#include <algorithm>

namespace korvane::engine {

IoResult<std::size_t> CheckedSourceStream::read(std::span<char> buffer) {
  // Once an extra byte has been seen, the stream stays at its end.
  if (grew_ || buffer.empty()) return std::size_t{0};
  const std::uint64_t left = expected_.size - count_;
  if (left == 0) {
    // The read that ends the data is also where the member's CRC-32 is checked.
    char extra[1];
    // The extra byte is never hashed or delivered; with 12 recorded bytes and 13 present, this
    // read returns 1 and marks the member grown.
    auto more = inner_.read(extra);
    if (!more) return more.take_error();
    if (*more > 0) grew_ = true;
    return std::size_t{0};
  }
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
  auto count = inner_.read(buffer.first(wanted));
  if (!count) return count.take_error();
  // A zero count before the recorded size is reached means the source is shorter than recorded.
  if (*count == 0) ended_short_ = true;
  hash(std::string_view(buffer.data(), *count));
  count_ += *count;
  return *count;
}

Status CheckedSourceStream::settle(Status pass) {
  // Checked before pass, so a truncated or grown source is reported as changed even when the pass
  // failed on the bad bytes.
  if (grew_ || ended_short_) return source_changed(expected_.name);
  if (!pass.ok()) return pass;
  char buffer[8192];
  // Drains what the pass left unread, so the digest covers every byte up to the recorded size.
  for (;;) {
    auto count = read(buffer);
    if (!count) return Error::io(count.take_error());
    if (*count == 0) break;
  }
  if (grew_ || count_ != expected_.size || hex_digest() != expected_.digest) {
    return source_changed(expected_.name);
  }
  return {};
}

void CheckedSourceStream::hash(std::string_view bytes) {
  // Large pieces skip the buffer only when nothing is buffered, so the bytes reach the hasher in
  // order.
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

std::string CheckedSourceStream::hex_digest() {
  // Flushes the partial piece before the digest is taken.
  hash_.update(std::string_view(unhashed_.data(), unhashed_.size()));
  unhashed_.clear();
  return hash_.hex_digest();
}

Error source_changed(const std::string& name) {
  return Error::verification("source changed during recompression: " + name);
}

}  // namespace korvane::engine
