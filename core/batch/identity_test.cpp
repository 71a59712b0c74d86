#include "batch/identity.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/scratch_dir.h"

namespace korvane::batch {
namespace {

namespace fs = std::filesystem;

// real/Book.xlsx, and link pointing at real.
class IdentityTest : public ::testing::Test {
 protected:
  IdentityTest() {
    fs::create_directory(dir / "real");
    dir.write("real/Book.xlsx", "book");
    fs::create_directory_symlink("real", dir / "link");
    root = fs::canonical(dir.path());
  }

  testing::ScratchDir dir;
  fs::path root;  // the scratch folder's own canonical path
};

TEST_F(IdentityTest, ResolvesWhatExistsAndKeepsWhatIsMissing) {
  const std::pair<std::string, std::string> cases[] = {
      {"real/Book.xlsx", "real/Book.xlsx"},
      {"link/Book.xlsx", "real/Book.xlsx"},
      {"link/../real/./Book.xlsx", "real/Book.xlsx"},
      {"link/new.xlsx", "real/new.xlsx"},  // not yet there, in a folder reached through a link
      {"link/x//y/new.xlsx", "real/x/y/new.xlsx"},
      {"link/new.xlsx/", "real/new.xlsx"},
      {"real/Book.xlsx/inside", "real/Book.xlsx/inside"},  // below a file: the file is the ancestor
      {std::string("real/a\0b", 8), std::string("real/a\0b", 8)},  // a NUL byte never resolves
  };
  for (const auto& [given, expected] : cases) {
    EXPECT_EQ(identity(dir.path() / given), root / expected) << given;
  }
}

TEST_F(IdentityTest, GivesUpAtAStepUpOrTheTop) {
  const fs::path missing_then_up = dir.path() / "missing/..";
  EXPECT_EQ(identity(missing_then_up), missing_then_up);
  EXPECT_EQ(identity("/"), fs::path("/"));
}

TEST_F(IdentityTest, RelativePathsStartAtTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(dir.path() / "link");
  const std::pair<std::string, std::string> cases[] = {
      {"Book.xlsx", "real/Book.xlsx"},
      {"./Book.xlsx", "real/Book.xlsx"},
      {"new.xlsx", "real/new.xlsx"},  // a missing first piece still lands in the current folder
      {"./new.xlsx", "real/new.xlsx"},
      {"x/new.xlsx", "real/x/new.xlsx"},
      {"", "real"},  // the folder of a one-piece relative path
      {".", "real"},
      {"../link", "real"},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(identity(given), root / expected) << given;
  fs::current_path(before);
}

TEST_F(IdentityTest, OnePathPerIdentityIsNew) {
  IdentitySet seen;
  EXPECT_TRUE(is_new_identity(seen, dir / "real/Book.xlsx"));
  EXPECT_FALSE(is_new_identity(seen, dir / "link/Book.xlsx"));
  EXPECT_FALSE(is_new_identity(seen, dir / "real//Book.xlsx"));
  EXPECT_TRUE(is_new_identity(seen, dir / "real/book.xlsx"));  // letter case matters
  EXPECT_TRUE(is_new_identity(seen, dir / "link/new.xlsx"));
  EXPECT_FALSE(is_new_identity(seen, dir / "real/new.xlsx"));
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace korvane::batch
