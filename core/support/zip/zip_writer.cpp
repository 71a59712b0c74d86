/*
 * Streams a ZIP archive to a seekable output. Each entry's local header is written with zero
 * CRC-32 and sizes, and file data is deflated through one heap-held zlib stream into a 64 KiB
 * buffer that is emitted as it fills. When the entry is completed, the writer seeks back to patch
 * the CRC-32 and sizes, then returns to position_. Entries stay in memory until finish writes the
 * central directory and end record from them. Every write goes through emit, which advances
 * position_, and every I/O failure goes through fail, which keeps the first one for later
 * refusals.
 */
#include "support/zip/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "support/zip/crc32.h"
#include "support/zip/zip_format.h"
#include "support/zip/zlib_memory.h"

namespace korvane::zip {
namespace {

constexpr std::size_t kOutputBufferSize = 64 * 1024;
// Sizes and offsets must stay below the values that announce ZIP64.
constexpr std::uint64_t kMaxSize32 = format::kZip64Value - 1;
// The largest allowed count is one below the ZIP64 count marker, so it still fits the 16-bit
// end-record fields without announcing ZIP64.
constexpr std::size_t kMaxEntries = format::kZip64Count - 1;
// Host system in the high byte and version in the low byte, as written into every central header.
constexpr std::uint16_t kMadeByUnix20 = (format::kHostUnix << 8) | format::kVersion20;

// Sets the UTF-8 flag as soon as any byte has its high bit set; names made only of bytes below
// 0x80 keep flag 0.
std::uint16_t name_flags(std::string_view name) {
  const bool ascii = std::all_of(name.begin(), name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? 0 : format::kFlagUtf8Name;
}

std::uint32_t external_attributes(std::uint32_t permissions, bool is_directory) {
  const std::uint32_t type = is_directory ? format::kUnixDirectory : format::kUnixRegularFile;
  const std::uint32_t dos = is_directory ? format::kDosDirectory : 0;
  // Permissions are masked to 0777, so 04755 is stored as 0755 beside the file-type bits.
  return ((type | (permissions & 0777)) << 16) | dos;
}

}  // namespace

// zlib's state points back at its z_stream, so the z_stream lives on the heap
// and never moves with the writer. One deflater serves every entry.
struct ZipWriter::Deflater {
  z_stream stream{};
  // The buffer is left uninitialised; only the first pending() bytes, which deflate wrote, are
  // ever emitted.
  std::unique_ptr<char[]> output = std::make_unique_for_overwrite<char[]>(kOutputBufferSize);
  // Set only after deflateInit2 succeeds, so a failed create destroys the Deflater without calling
  // deflateEnd.
  bool initialised = false;

  ~Deflater() {
    if (initialised) deflateEnd(&stream);
  }
  // Bytes deflate has produced since the last rewind_output; for example, avail_out at 1,000 means
  // 65,536 − 1,000 = 64,536 bytes are pending.
  std::size_t pending() const { return kOutputBufferSize - stream.avail_out; }
  void rewind_output() {
    stream.next_out = reinterpret_cast<Bytef*>(output.get());
    stream.avail_out = kOutputBufferSize;
  }
};

ZipWriter::ZipWriter(SeekableOutput& output, std::uint64_t start, std::unique_ptr<Deflater> deflater)
    : output_(&output), position_(start), deflater_(std::move(deflater)) {}

ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

ZipResult<ZipWriter> ZipWriter::create(SeekableOutput& output) {
  // Offsets written into headers are absolute output positions, counted from the output's start,
  // including any bytes before this point.
  auto start = output.stream_position();
  if (!start) return ZipError::io(start.error());
  auto deflater = std::make_unique<Deflater>();
  use_charged_memory(deflater->stream);
  // Level 9, raw deflate data (negative window bits), zlib's default memory.
  const int status = deflateInit2(&deflater->stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Runs before the status check, so a refused allocation becomes std::bad_alloc rather than an
  // I/O error.
  throw_if_out_of_memory(status);
  if (status != Z_OK) return ZipError::io(IoError::other("cannot start deflating"));
  deflater->initialised = true;
  return ZipWriter(output, *start, std::move(deflater));
}

ZipStatus ZipWriter::start_file(std::string_view name, const EntryOptions& options) {
  KORVANE_TRY(check_usable());
  KORVANE_TRY(complete_open_entry());
  // The previous entry is completed before the name is checked, so a refused name leaves no entry
  // open.
  if (!name.empty() && name.back() == '/') {
    return ZipError::invalid_archive("a file entry's name must not end with '/'");
  }
  KORVANE_TRY(begin_entry(name, options, false));
  // Each file entry gets a fresh raw deflate stream with the same settings, without reallocating.
  // If the reset fails, the header is already out, but the recorded failure makes finish refuse.
  if (deflateReset(&deflater_->stream) != Z_OK) return fail_step(IoError::other("deflate failed"));
  deflater_->rewind_output();
  entry_open_ = true;
  return {};
}

ZipStatus ZipWriter::add_directory(std::string_view name, const EntryOptions& options) {
  KORVANE_TRY(check_usable());
  KORVANE_TRY(complete_open_entry());
  if (name.empty() || name.back() != '/') {
    return ZipError::invalid_archive("a directory entry's name must end with '/'");
  }
  // A directory never sets entry_open_, so its CRC-32 and sizes stay 0 in both headers and nothing
  // is patched later.
  return begin_entry(name, options, true);
}

IoStatus ZipWriter::write_all(std::string_view bytes) {
  // Returns the bare IoError, as the OutputStream interface expects. The "no entry open" refusal
  // is not recorded in failure_.
  if (failure_) return *failure_;
  if (!entry_open_) return IoError::other("no ZIP entry is open for writing");
  Entry& entry = entries_.back();
  // Written as a subtraction so it cannot wrap: entry.size never exceeds kMaxSize32, while
  // entry.size + bytes.size() could overflow.
  if (bytes.size() > kMaxSize32 - entry.size) {
    return fail(IoError::other("entry too large for an archive without ZIP64"));
  }
  entry.size += bytes.size();
  // The CRC-32 covers the uncompressed bytes and is updated before deflating.
  entry.crc32 = update_crc32(entry.crc32, bytes);
  return deflate_input(bytes);
}

ZipStatus ZipWriter::finish() {
  KORVANE_TRY(check_usable());
  KORVANE_TRY(complete_open_entry());
  const std::uint64_t directory_offset = position_;
  if (auto written = write_central_directory(); !written) return fail_step(written.take_error());
  // Offset and size come from position_ around the write, so the end record points at where the
  // directory actually landed.
  const std::uint64_t directory_size = position_ - directory_offset;
  // Checked after writing; the bytes are already out, but finished_ stays false and the failure is
  // recorded.
  if (directory_offset > kMaxSize32 || directory_size > kMaxSize32) {
    return fail_step(IoError::other("archive too large for a ZIP file without ZIP64"));
  }
  format::EndRecord end;
  // begin_entry caps entries_ at kMaxEntries, so the 16-bit cast keeps the whole count.
  end.entries_on_disk = end.entries = static_cast<std::uint16_t>(entries_.size());
  end.central_directory_size = static_cast<std::uint32_t>(directory_size);
  end.central_directory_offset = static_cast<std::uint32_t>(directory_offset);
  std::string record;
  format::append(record, end);
  if (auto written = emit(record); !written) return fail_step(written.take_error());
  finished_ = true;
  return {};
}

ZipStatus ZipWriter::check_usable() const {
  if (failure_) return ZipError::io(*failure_);
  if (finished_) return ZipError::invalid_archive("the archive is already finished");
  return {};
}

ZipStatus ZipWriter::begin_entry(std::string_view name, const EntryOptions& options,
                                 bool is_directory) {
  // These limits are checked before anything is written, so a refused entry leaves the output
  // unchanged and does not set failure_.
  if (name.size() > 0xFFFF) return ZipError::invalid_archive("entry name longer than 65,535 bytes");
  if (entries_.size() >= kMaxEntries) {
    return ZipError::unsupported_archive("too many entries for an archive without ZIP64");
  }
  // The central header narrows local_header_offset to 32 bits, so a header may not start past the
  // limit.
  if (position_ > kMaxSize32) {
    return ZipError::unsupported_archive("archive too large for a ZIP file without ZIP64");
  }
  Entry entry;
  entry.name = name;
  entry.flags = name_flags(name);
  entry.method = is_directory ? format::kMethodStored : format::kMethodDeflate;
  // An impossible date would be refused or misread by other tools.
  entry.modified = modification_time_or_epoch(options.modified);
  entry.external_attributes = external_attributes(options.permissions, is_directory);
  entry.local_header_offset = position_;

  // CRC-32 and sizes stay 0 until the entry is complete.
  format::LocalHeader header;
  header.flags = entry.flags;
  header.method = entry.method;
  header.time = entry.modified.time;
  header.date = entry.modified.date;
  header.name_length = static_cast<std::uint16_t>(name.size());
  std::string bytes;
  format::append(bytes, header);
  bytes.append(name);
  if (auto written = emit(bytes); !written) return fail_step(written.take_error());
  // Pushed only after its header is written; write_all and complete_open_entry treat
  // entries_.back() as the open entry.
  entries_.push_back(std::move(entry));
  return {};
}

ZipStatus ZipWriter::complete_open_entry() {
  if (!entry_open_) return {};
  // Cleared first, so even a failed completion leaves no entry to be completed again; the failure
  // is recorded anyway.
  entry_open_ = false;
  if (auto finished = deflate_finish(); !finished) return fail_step(finished.take_error());
  const Entry& entry = entries_.back();
  // write_all limits only the uncompressed size; the compressed size is known only after the final
  // flush.
  if (entry.compressed_size > kMaxSize32) {
    return fail_step(IoError::other("entry too large for an archive without ZIP64"));
  }
  if (auto written = write_local_sizes(entry); !written) return fail_step(written.take_error());
  return {};
}

IoStatus ZipWriter::deflate_input(std::string_view input) {
  z_stream& stream = deflater_->stream;
  while (!input.empty()) {
    // avail_in is a uInt, so larger views are fed in chunks of at most UINT_MAX bytes.
    const std::size_t chunk = std::min<std::size_t>(input.size(), UINT_MAX);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(chunk);
    // With output room left after a call, deflate has taken all its input.
    while (stream.avail_in > 0) {
      // Anything but progress (a broken stream state, or no progress with
      // room on both sides) would otherwise loop here for ever.
      if (deflate(&stream, Z_NO_FLUSH) != Z_OK) return fail(IoError::other("deflate failed"));
      // A full output buffer is emitted so deflate has room again; partly filled buffers wait
      // until full or until finish.
      if (stream.avail_out == 0) {
        if (auto written = write_deflated_output(); !written) return written;
      }
    }
    input.remove_prefix(chunk);
  }
  return {};
}

IoStatus ZipWriter::deflate_finish() {
  z_stream& stream = deflater_->stream;
  stream.avail_in = 0;
  for (;;) {
    const int status = deflate(&stream, Z_FINISH);
    // Z_BUF_ERROR without output means deflate cannot go on: another round
    // would find it in the same state.
    const bool stuck = status == Z_BUF_ERROR && deflater_->pending() == 0;
    if ((status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR) || stuck) {
      return fail(IoError::other("deflate failed"));
    }
    // Emits whatever this round produced, even a partly filled buffer, before checking for the end
    // of the stream.
    if (auto written = write_deflated_output(); !written) return written;
    if (status == Z_STREAM_END) return {};
  }
}

IoStatus ZipWriter::write_deflated_output() {
  const std::size_t count = deflater_->pending();
  if (auto written = emit(std::string_view(deflater_->output.get(), count)); !written) {
    return written;
  }
  // Counted only after emit succeeds, so compressed_size matches the bytes that actually reached
  // the output.
  entries_.back().compressed_size += count;
  deflater_->rewind_output();
  return {};
}

IoStatus ZipWriter::write_local_sizes(const Entry& entry) {
  char fields[12];
  format::store_le(fields, entry.crc32);
  format::store_le(fields + 4, static_cast<std::uint32_t>(entry.compressed_size));
  format::store_le(fields + 8, static_cast<std::uint32_t>(entry.size));
  // Patches the 12 bytes of CRC-32, compressed size and size inside the entry's local header, then
  // seeks back to position_. It bypasses emit so the patch does not move position_; the caller
  // records any failure.
  if (auto sought = output_->seek_from_start(entry.local_header_offset + format::kLocalCrcOffset);
      !sought) {
    return sought.take_error();
  }
  KORVANE_TRY(output_->write_all(std::string_view(fields, sizeof fields)));
  if (auto sought = output_->seek_from_start(position_); !sought) return sought.take_error();
  return {};
}

IoStatus ZipWriter::write_central_directory() {
  std::string bytes;
  // Each central header repeats the flags, method, time, CRC-32 and sizes that the local header
  // received.
  for (const Entry& entry : entries_) {
    format::CentralHeader header;
    header.version_made_by = kMadeByUnix20;
    header.flags = entry.flags;
    header.method = entry.method;
    header.time = entry.modified.time;
    header.date = entry.modified.date;
    header.crc32 = entry.crc32;
    header.compressed_size = static_cast<std::uint32_t>(entry.compressed_size);
    header.size = static_cast<std::uint32_t>(entry.size);
    header.name_length = static_cast<std::uint16_t>(entry.name.size());
    header.external_attributes = entry.external_attributes;
    header.local_header_offset = static_cast<std::uint32_t>(entry.local_header_offset);
    format::append(bytes, header);
    bytes.append(entry.name);
    // Written in pieces of about 64 KiB, like the entry data.
    if (bytes.size() >= kOutputBufferSize) {
      KORVANE_TRY(emit(bytes));
      bytes.clear();
    }
  }
  // Emits the remainder; an empty remainder is a no-op in emit.
  return emit(bytes);
}

IoStatus ZipWriter::emit(std::string_view bytes) {
  if (bytes.empty()) return {};
  if (auto written = output_->write_all(bytes); !written) return fail(written.take_error());
  // Advanced only after a successful write; a failed write is recorded through fail.
  position_ += bytes.size();
  return {};
}

IoError ZipWriter::fail(IoError error) {
  // Keeps the first failure for check_usable and write_all but returns the current error to its
  // caller.
  if (!failure_) failure_ = error;
  return error;
}

ZipError ZipWriter::fail_step(IoError error) { return ZipError::io(fail(std::move(error))); }

}  // namespace korvane::zip
