// Writes a ZIP archive entry by entry into a seekable output.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/streams.h"
#include "support/zip/entry_metadata.h"
#include "support/zip/zip_result.h"
#include "vocabulary/result.h"

namespace korvane::zip {

struct EntryOptions {
  DosDateTime modified = kDosEpoch;  // an invalid date or time is written as kDosEpoch
  std::uint32_t permissions = 0644;  // Unix permission bits; only 0777 is kept
};

// Files are deflated at level 9, directories stored empty. The archive holds
// no ZIP64 records, encryption, comments or extra fields, and needs version
// 2.0 to extract. Entries are made on Unix: their external attributes carry a
// regular-file or directory mode with the given permissions.
//
// Entries are pushed: start_file opens an entry, write_all (this object is
// the entry's output stream) adds its bytes, and the next start_file,
// add_directory or finish completes it by writing back its CRC-32 and sizes
// into its local header. The writer borrows the output and never closes it;
// nothing is written unless a step asks for it, and an archive is complete
// only once finish succeeds.
//
// Errors: a step's own I/O failure is ZipError "i/o error: ..."; a failure
// while writing entry bytes is that IoError itself. After any failure the
// writer refuses every later step with the first failure, so an entry cut
// short can never end up in an archive that reports success. zlib's memory
// is charged to the current memory account; when it is refused, create
// throws std::bad_alloc, as operator new would.
class ZipWriter final : public OutputStream {
 public:
  // Starts the archive at the output's current position.
  static ZipResult<ZipWriter> create(SeekableOutput& output);

  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ~ZipWriter() override;

  // Completes the open entry, if any, and starts a file entry named `name`
  // (which must not end with "/").
  ZipStatus start_file(std::string_view name, const EntryOptions& options);
  // Completes the open entry, if any, and adds an empty directory entry
  // named `name` (which must end with "/").
  ZipStatus add_directory(std::string_view name, const EntryOptions& options);
  // Adds bytes to the open file entry.
  IoStatus write_all(std::string_view bytes) override;
  // Completes the open entry, if any, and writes the central directory and
  // the end record.
  ZipStatus finish();

 private:
  struct Deflater;
  struct Entry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    DosDateTime modified;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
    std::uint32_t external_attributes = 0;
    std::uint64_t local_header_offset = 0;
  };

  ZipWriter(SeekableOutput& output, std::uint64_t start, std::unique_ptr<Deflater> deflater);

  ZipStatus check_usable() const;
  ZipStatus begin_entry(std::string_view name, const EntryOptions& options, bool is_directory);
  ZipStatus complete_open_entry();
  IoStatus deflate_input(std::string_view input);
  IoStatus deflate_finish();
  IoStatus write_deflated_output();
  IoStatus write_local_sizes(const Entry& entry);
  IoStatus write_central_directory();
  IoStatus emit(std::string_view bytes);
  IoError fail(IoError error);
  ZipError fail_step(IoError error);

  SeekableOutput* output_;
  std::uint64_t position_;  // where the next archive byte goes
  std::unique_ptr<Deflater> deflater_;
  std::vector<Entry> entries_;
  bool entry_open_ = false;
  bool finished_ = false;
  std::optional<IoError> failure_;
};

}  // namespace korvane::zip
