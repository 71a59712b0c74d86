/*
 * Streams one archive member's bytes, copying stored data straight from the file or running it
 * through zlib for deflate. start picks the path from the method and sets up an inflater only for
 * deflate. read sends each call to read_stored or read_deflated, folds every delivered byte into a
 * running CRC-32, and checks it against the central directory's value when a read finds no more
 * data. The first error is kept and returned by every later read.
 */
#include "support/zip/member_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

#include "support/text.h"
#include "support/zip/crc32.h"
#include "support/zip/zip_format.h"
#include "support/zip/zlib_memory.h"

namespace korvane::zip {
namespace {

// This is how many compressed bytes each refill_input pulls from the file at most.
constexpr std::size_t kInputBufferSize = 64 * 1024;

}  // namespace

// zlib's state points back at its z_stream, so the z_stream lives on the heap
// and never moves with the MemberStream.
struct MemberStream::Inflater {
  z_stream stream{};
  // The buffer is left uninitialised because refill_input overwrites it before zlib reads any of
  // it.
  std::unique_ptr<char[]> input = std::make_unique_for_overwrite<char[]>(kInputBufferSize);
  bool initialised = false;
  bool finished = false;  // the deflate data's end marker was read

  ~Inflater() {
    if (initialised) inflateEnd(&stream);
  }
};

MemberStream::MemberStream(const File& file, MemberInfo info, std::uint64_t data_offset,
                           std::unique_ptr<Inflater> inflater)
    : file_(&file),
      info_(std::move(info)),
      next_offset_(data_offset),
      compressed_left_(info_.compressed_size),
      inflater_(std::move(inflater)) {}

MemberStream::MemberStream(MemberStream&&) noexcept = default;
MemberStream& MemberStream::operator=(MemberStream&&) noexcept = default;
MemberStream::~MemberStream() = default;

ZipResult<MemberStream> MemberStream::start(const File& file, MemberInfo info,
                                                   std::uint64_t data_offset) {
  // The inflater stays null for stored data, and that null is what makes read choose read_stored.
  std::unique_ptr<Inflater> inflater;
  if (info.method == format::kMethodDeflate) {
    inflater = std::make_unique<Inflater>();
    // The allocator must be set before inflateInit2, which makes its first allocation.
    use_charged_memory(inflater->stream);
    // Negative window bits: raw deflate data, as ZIP stores it.
    const int status = inflateInit2(&inflater->stream, -MAX_WBITS);
    throw_if_out_of_memory(status);
    if (status != Z_OK) return ZipError::io(IoError::other("cannot start inflating"));
    inflater->initialised = true;
  } else if (info.method != format::kMethodStored) {
    return ZipError::compression_method(std::to_string(info.method));
  }
  return MemberStream(file, std::move(info), data_offset, std::move(inflater));
}

IoResult<std::size_t> MemberStream::read(std::span<char> buffer) {
  // Once a read has failed, every later read returns the saved error without touching the file.
  if (failure_) return *failure_;
  // An empty buffer gets 0 and does not mark the data as ended.
  if (buffer.empty()) return std::size_t{0};
  // After the end, each further read repeats the CRC check, so a bad checksum keeps failing and a
  // good one keeps returning 0.
  if (data_ended_) return end_of_data();
  auto count = inflater_ ? read_deflated(buffer) : read_stored(buffer);
  if (!count) return fail(count.take_error());
  // A zero count here means stored bytes are used up or the deflate end marker was read. Nothing
  // limits output to info_.size.
  if (*count == 0) {
    data_ended_ = true;
    return end_of_data();
  }
  crc_ = update_crc32(crc_, buffer.first(*count));
  return count;
}

IoResult<std::size_t> MemberStream::end_of_data() {
  if (crc_ != info_.crc32) return fail(IoError::other("Invalid checksum in " + text::excerpt(info_.name)));
  return std::size_t{0};
}

IoError MemberStream::fail(IoError error) {
  failure_ = error;
  return error;
}

IoResult<std::size_t> MemberStream::read_stored(std::span<char> buffer) {
  // compressed_left_ stops stored reads at the member's compressed size, even if the file holds
  // more bytes.
  if (compressed_left_ == 0) return std::size_t{0};
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), compressed_left_));
  auto count = file_->read_at(next_offset_, buffer.first(wanted));
  if (!count) return count.take_error();
  if (*count == 0) return IoError::unexpected_eof();  // the file is shorter than the entry
  next_offset_ += *count;
  compressed_left_ -= *count;
  return count;
}

IoStatus MemberStream::refill_input() {
  // This is only called when avail_in is 0, so overwriting the buffer loses no unread input.
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(kInputBufferSize, compressed_left_));
  auto count = file_->read_at(next_offset_, std::span<char>(inflater_->input.get(), wanted));
  if (!count) return count.take_error();
  if (*count == 0) return IoError::unexpected_eof();
  next_offset_ += *count;
  compressed_left_ -= *count;
  inflater_->stream.next_in = reinterpret_cast<Bytef*>(inflater_->input.get());
  inflater_->stream.avail_in = static_cast<uInt>(*count);
  return {};
}

IoResult<std::size_t> MemberStream::read_deflated(std::span<char> buffer) {
  if (inflater_->finished) return std::size_t{0};
  z_stream& stream = inflater_->stream;
  // avail_out is a uInt, so a larger buffer is clamped and only partly filled by this call.
  const uInt capacity = static_cast<uInt>(std::min<std::size_t>(buffer.size(), UINT_MAX));
  stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
  stream.avail_out = capacity;
  // The loop runs until the buffer is full or the stream ends, refilling input whenever zlib has
  // used it all.
  while (stream.avail_out > 0) {
    if (stream.avail_in == 0 && compressed_left_ > 0) {
      if (auto refilled = refill_input(); !refilled) return refilled.take_error();
    }
    const int status = inflate(&stream, Z_NO_FLUSH);
    throw_if_out_of_memory(status);  // the window, allocated on first use
    if (status == Z_STREAM_END) {
      inflater_->finished = true;
      break;
    }
    // Z_BUF_ERROR: no progress is possible, which only happens once every
    // compressed byte of the entry has been used.
    if (status == Z_BUF_ERROR) return IoError::other("deflate data ends early");
    if (status != Z_OK) {
      return IoError::other(std::string("corrupt deflate stream") +
                            (stream.msg ? std::string(": ") + stream.msg : std::string()));
    }
  }
  // The result is the bytes produced: for example, capacity 65536 with 1000 left over returns
  // 64536.
  return static_cast<std::size_t>(capacity - stream.avail_out);
}

}  // namespace korvane::zip
