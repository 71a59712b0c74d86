// A temporary file that is removed when its owner lets it go, unless it was
// first persisted under a lasting name. Persisting never replaces a file
// that is already there, so two writers can never clobber each other or the
// user's files.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "support/file.h"
#include "vocabulary/result.h"

namespace korvane {

class TempFile {
 public:
  // How many names creation tries before it gives up.
  static constexpr int kMaxNames = 65536;

  // Creates an empty file ".tmp" + six random letters or digits in `folder`
  // (the current directory when empty; a relative folder is resolved against
  // it now), exclusively, readable and writable by the owner only.
  // Fails with "too many temporary files exist at path "<folder>"" when every
  // name tried exists, and with the system's text followed by
  // " at path "<candidate>"" for any other refusal.
  static IoResult<TempFile> create_in(const std::filesystem::path& folder);
  // The same with the names drawn from `next_name`, which gives whole file
  // names; lets tests provoke clashes.
  static IoResult<TempFile> create_in(const std::filesystem::path& folder,
                                      const std::function<std::string()>& next_name);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // Removes the file unless it was persisted; a failed removal is ignored.
  ~TempFile();

  // The file's path: the absolute temporary one, or after persist() the
  // destination as given. Removal and persisting do not go by this path but
  // by the folder the file was created in, held open, so that a folder
  // renamed meanwhile still loses its temporary file.
  const std::filesystem::path& path() const { return path_; }
  // The open read-write handle, for writing, positioned reads and seeks.
  File& file() { return file_; }

  // Flushes the file to disk and gives it the name `destination`, unless
  // anything of that name exists; then syncs the destination's folder so
  // that the name survives a crash. Errors read "failed to persist temporary
  // file: " + the system's text and keep its errno (EEXIST when the name is
  // taken). On failure the file keeps its temporary name and is still
  // removed when let go.
  IoStatus persist(const std::filesystem::path& destination);

 private:
  TempFile(File file, File folder, std::string name, std::filesystem::path path)
      : file_(std::move(file)), folder_(std::move(folder)), name_(std::move(name)), path_(std::move(path)) {}
  void remove_if_owned();

  File file_;
  File folder_;       // the folder the file was created in, open as a path
  std::string name_;  // the temporary name inside folder_
  std::filesystem::path path_;
  bool owns_name_ = true;
};

// ".tmp" followed by six characters drawn at random from A-Z, a-z and 0-9.
std::string random_temp_name();

}  // namespace korvane
