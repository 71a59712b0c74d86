#include "support/temp_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <system_error>
#include <unistd.h>

namespace korvane {
namespace {

constexpr std::string_view kNameAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

IoError persist_error(const IoError& error) {
  return IoError{"failed to persist temporary file: " + error.text, error.os_code};
}

// The folder as an absolute path, resolved against the current directory
// now, so that the file's path stays valid if the directory changes later.
IoResult<std::filesystem::path> absolute_folder(const std::filesystem::path& folder) {
  if (folder.is_absolute()) return folder;
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return IoError::from_errno(error.value());
  return folder.empty() ? current : current / folder;
}

IoStatus sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return IoError::from_errno(errno);
  }
  return {};
}

// Gives `name` in `folder` the name `to`, failing with EEXIST when `to`
// exists.
IoStatus link_without_replacing(int folder, const std::string& name, const std::filesystem::path& to) {
  if (::renameat2(folder, name.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // Filesystems and kernels without the no-replace rename still refuse to
  // let a hard link replace anything.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) {
    return IoError::from_errno(errno);
  }
  if (::linkat(folder, name.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return IoError::from_errno(errno);
  ::unlinkat(folder, name.c_str(), 0);
  return {};
}

// The folder held open without reading it, so that the temporary file can
// be reached through it whatever the folder is called later.
IoResult<File> open_folder(const std::filesystem::path& folder) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return IoError::from_errno(errno);
  return File(fd);
}

// Best effort: the new name is already in place, so a folder that cannot be
// synced is no reason to report the file as unpublished.
std::filesystem::path folder_of(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  return folder;
}

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)sync(fd);
  ::close(fd);
}

}  // namespace

std::string random_temp_name() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kNameAlphabet.size() - 1);
  std::string name = ".tmp";
  for (int i = 0; i < 6; ++i) name.push_back(kNameAlphabet[pick(generator)]);
  return name;
}

IoResult<TempFile> TempFile::create_in(const std::filesystem::path& folder) {
  return create_in(folder, random_temp_name);
}

IoResult<TempFile> TempFile::create_in(const std::filesystem::path& folder,
                                       const std::function<std::string()>& next_name) {
  if (auto checked = check_path(folder); !checked) return checked.take_error();
  KORVANE_ASSIGN_OR_RETURN(const std::filesystem::path directory, absolute_folder(folder));
  auto folder_file = open_folder(directory);
  // Reported, as every refusal is, with the name of the file it would have
  // created.
  if (!folder_file) return folder_file.error().at_path((directory / next_name()).native());
  for (int attempt = 0; attempt < kMaxNames; ++attempt) {
    std::string name = next_name();
    std::filesystem::path candidate = directory / name;
    int fd;
    do {
      fd = ::openat(folder_file->fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return TempFile(File(fd), std::move(*folder_file), std::move(name), std::move(candidate));
    if (errno != EEXIST) return IoError::from_errno(errno).at_path(candidate.native());
  }
  return IoError{"too many temporary files exist", EEXIST}.at_path(directory.native());
}

TempFile::TempFile(TempFile&& other) noexcept
    : file_(std::move(other.file_)),
      folder_(std::move(other.folder_)),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      owns_name_(other.owns_name_) {
  other.owns_name_ = false;
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    remove_if_owned();
    file_ = std::move(other.file_);
    folder_ = std::move(other.folder_);
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
    owns_name_ = other.owns_name_;
    other.owns_name_ = false;
  }
  return *this;
}

TempFile::~TempFile() { remove_if_owned(); }

void TempFile::remove_if_owned() {
  if (owns_name_) ::unlinkat(folder_.fd(), name_.c_str(), 0);
  owns_name_ = false;
}

IoStatus TempFile::persist(const std::filesystem::path& destination) {
  if (auto checked = check_path(destination); !checked) return persist_error(checked.error());
  // The bytes reach the disk before the name does, so a crash never leaves
  // a partial file under the published name.
  if (auto synced = sync(file_.fd()); !synced) return persist_error(synced.error());
  // What the steps after the rename need is allocated before it: once the
  // file has its lasting name nothing may fail, not even for want of memory.
  std::filesystem::path persisted_path = destination;
  const std::filesystem::path folder = folder_of(destination);
  if (auto linked = link_without_replacing(folder_.fd(), name_, destination); !linked) return persist_error(linked.error());
  owns_name_ = false;
  path_ = std::move(persisted_path);
  folder_ = File();
  sync_folder(folder);
  return {};
}

}  // namespace korvane
