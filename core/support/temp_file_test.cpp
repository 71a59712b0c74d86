/*
 * Exercises TempFile on a real scratch folder: random names, owner-only creation, removal on
 * destruction and on move, a relative folder resolved at creation, retries on taken names, and the
 * exact refusal texts and codes. It also covers persisting without replacing anything. Several
 * tests rename the creation folder between create_in and persist or destruction, to show that both
 * go through the folder handle held open rather than the stored path.
 */
#include "support/temp_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "testing/scratch_dir.h"

namespace korvane {
namespace {

using ::testing::MatchesRegex;
using testing::ScratchDir;

// Permission bits plus the set-id and sticky bits, with the file-type bits masked off; a failed
// stat is reported and yields 0 from the zeroed struct.
unsigned permissions_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Two draws differing is a loose check: 62 characters in six places make a clash possible but
// rare.
TEST(TempFileTest, RandomNamesUseTheAlphabet) {
  for (int i = 0; i < 200; ++i) EXPECT_THAT(random_temp_name(), MatchesRegex("\\.tmp[A-Za-z0-9]{6}"));
  EXPECT_NE(random_temp_name(), random_temp_name());
}

TEST(TempFileTest, CreatesAnEmptyOwnerOnlyFileThatCanBeWrittenAndReadBack) {
  ScratchDir dir;
  auto temp = TempFile::create_in(dir.path());
  ASSERT_TRUE(temp) << temp.error().text;
  EXPECT_EQ(temp->path().parent_path(), dir.path());
  EXPECT_THAT(temp->path().filename().string(), MatchesRegex("\\.tmp[A-Za-z0-9]{6}"));
  EXPECT_EQ(permissions_of(temp->path()), 0600u);
  EXPECT_EQ(*temp->file().length(), 0u);

  ASSERT_EQ(::write(temp->file().fd(), "hello", 5), 5);
  char back[5];
  ASSERT_TRUE(temp->file().read_exact_at(0, back));
  EXPECT_EQ(std::string_view(back, 5), "hello");
}

// The folder is renamed while the candidate is written: the file must not
// be left behind under the folder's new name, and publishing into the old
// name must not find a way around it.
TEST(TempFileTest, IsRemovedFromItsFolderEvenAfterTheFolderWasRenamed) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "out");
  {
    auto temp = TempFile::create_in(dir / "out");
    ASSERT_TRUE(temp) << temp.error().text;
    std::filesystem::rename(dir / "out", dir / "renamed");
    std::filesystem::create_directory(dir / "out");  // a new folder under the old name
    // The destination's folder does not exist, so the link fails with ENOENT; the temporary file
    // is still the only entry in the renamed folder.
    const IoStatus persisted = temp->persist(dir / "elsewhere" / "book.xlsx");
    ASSERT_FALSE(persisted);
    EXPECT_EQ(persisted.error().os_code, ENOENT);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "renamed"), {}), 1);
  }
  // Leaving the scope removed the file through the held folder, so the renamed folder is empty and
  // the new folder under the old name never got anything.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "renamed"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));

  // Persisting after the rename takes the file from where it now is.
  auto temp = TempFile::create_in(dir / "renamed");
  ASSERT_TRUE(temp);
  std::filesystem::rename(dir / "renamed", dir / "moved");
  // Persist takes the file from the held folder, now called moved, to out/book.xlsx, leaving moved
  // empty.
  ASSERT_TRUE(temp->persist(dir / "out" / "book.xlsx"));
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "book.xlsx"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "moved"));
}

TEST(TempFileTest, IsRemovedWhenLetGoAndMovingKeepsOneOwner) {
  ScratchDir dir;
  std::filesystem::path path;
  {
    auto temp = TempFile::create_in(dir.path());
    ASSERT_TRUE(temp);
    path = temp->path();
    TempFile moved = std::move(*temp);
    EXPECT_TRUE(std::filesystem::exists(path));
    TempFile other = TempFile::create_in(dir.path()).value();
    const std::filesystem::path other_path = other.path();
    // Move assignment first removes the file the target owned, then takes over the moved file,
    // whose earlier holders no longer own a name.
    other = std::move(moved);  // the file held before is removed now
    EXPECT_FALSE(std::filesystem::exists(other_path));
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  // Only other owned the file at the end of the scope, so its destruction removed it; the
  // moved-from objects removed nothing.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempFileTest, FolderIsResolvedAgainstTheCurrentDirectoryAtCreation) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "sub");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto here = TempFile::create_in("");
  auto below = TempFile::create_in("sub");
  // The working directory is restored before the checks, which still find the scratch folder,
  // because both paths were made absolute at creation.
  std::filesystem::current_path(before);
  ASSERT_TRUE(here);
  ASSERT_TRUE(below);
  EXPECT_EQ(here->path().parent_path(), dir.path());
  EXPECT_EQ(below->path().parent_path(), dir / "sub");
}

TEST(TempFileTest, ATakenNameIsReplacedByAFreshOne) {
  ScratchDir dir;
  dir.write(".tmpAAAAAA", "keep");
  int calls = 0;
  auto temp = TempFile::create_in(dir.path(), [&] { return ++calls < 3 ? ".tmpAAAAAA" : ".tmpBBBBBB"; });
  ASSERT_TRUE(temp);
  // The taken name was tried twice and skipped, each attempt drawing one name; the existing file
  // kept its contents because creation is exclusive.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(temp->path(), dir / ".tmpBBBBBB");
  EXPECT_EQ(ScratchDir::read(dir / ".tmpAAAAAA"), "keep");
}

TEST(TempFileTest, Refusals) {
  ScratchDir dir;
  dir.write(".tmpAAAAAA", "");
  int calls = 0;
  auto exhausted = TempFile::create_in(dir.path(), [&] {
    ++calls;
    return ".tmpAAAAAA";
  });
  ASSERT_FALSE(exhausted);
  // The folder opens, so no name is drawn for an error text, and each of the kMaxNames attempts
  // draws exactly one.
  EXPECT_EQ(calls, TempFile::kMaxNames);
  EXPECT_EQ(exhausted.error().text, "too many temporary files exist at path \"" + dir.path().string() + "\"");
  EXPECT_EQ(exhausted.error().os_code, EEXIST);

  // A missing folder fails before any attempt, and the text names the file that would have been
  // created, drawing one name for it.
  auto missing = TempFile::create_in(dir / "missing", [] { return ".tmpCCCCCC"; });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2) at path \"" +
                                      (dir / "missing" / ".tmpCCCCCC").string() + "\"");
  EXPECT_EQ(missing.error().os_code, ENOENT);

  auto nul = TempFile::create_in(std::string("a\0b", 3));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().text, "file name contained an unexpected NUL byte");
}

TEST(TempFileTest, PersistGivesTheFileItsNameAndKeepsIt) {
  ScratchDir dir;
  std::filesystem::path temp_path;
  {
    auto temp = TempFile::create_in(dir.path());
    ASSERT_TRUE(temp);
    temp_path = temp->path();
    ASSERT_EQ(::write(temp->file().fd(), "book", 4), 4);
    ASSERT_TRUE(temp->persist(dir / "out.xlsx"));
    EXPECT_EQ(temp->path(), dir / "out.xlsx");
  }
  EXPECT_FALSE(std::filesystem::exists(temp_path));
  EXPECT_EQ(ScratchDir::read(dir / "out.xlsx"), "book");
  // Persisting renames the same file, so the 0600 mode set at creation carries over.
  EXPECT_EQ(permissions_of(dir / "out.xlsx"), 0600u);
}

TEST(TempFileTest, PersistNeverReplacesAndFailureLeavesTheTemporaryToBeRemoved) {
  ScratchDir dir;
  dir.write("taken.xlsx", "original");
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::filesystem::path destination;
    std::string text;
    int os_code;
  };
  const Case cases[] = {
      {dir / "taken.xlsx", "failed to persist temporary file: File exists (os error 17)", EEXIST},
      {dir / "folder", "failed to persist temporary file: File exists (os error 17)", EEXIST},
      {dir / "missing" / "out.xlsx", "failed to persist temporary file: No such file or directory (os error 2)",
       ENOENT},
      {dir / std::string("o\0ut.xlsx", 9),
       "failed to persist temporary file: file name contained an unexpected NUL byte", 0},
  };
  for (const auto& [destination, text, os_code] : cases) {
    std::filesystem::path temp_path;
    {
      auto temp = TempFile::create_in(dir.path());
      ASSERT_TRUE(temp);
      temp_path = temp->path();
      auto persisted = temp->persist(destination);
      ASSERT_FALSE(persisted);
      EXPECT_EQ(persisted.error().text, text);
      EXPECT_EQ(persisted.error().os_code, os_code);
      // A failed persist leaves path() at the temporary name, which the destructor then removes.
      EXPECT_EQ(temp->path(), temp_path);
    }
    EXPECT_FALSE(std::filesystem::exists(temp_path));
  }
  EXPECT_EQ(ScratchDir::read(dir / "taken.xlsx"), "original");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

}  // namespace
}  // namespace korvane
