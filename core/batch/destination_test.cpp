/*
 * Tests reading, making and unmaking a destination inside a scratch folder that holds real/E, a
 * link to real and a plain file. Reading cases compare the spelled found part, the missing names
 * and the resolved identity. Creation cases check what the MadeFolders destructor leaves behind.
 */
#include "batch/destination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace korvane::batch {
namespace {

namespace fs = std::filesystem;
using korvane::testing::ScratchDir;

// real/E, and link pointing at real.
class DestinationTest : public ::testing::Test {
 protected:
  DestinationTest() {
    fs::create_directories(dir / "real/E");
    fs::create_directory_symlink("real", dir / "link");
    dir.write("file", "x");
  }

  // Joined as a string, not with operator/, so the given path keeps its ".", ".." and doubled
  // separators for read_destination to see.
  fs::path at(const std::string& below) const { return dir.path().native() + "/" + below; }

  ScratchDir dir;
};

TEST_F(DestinationTest, ReadsTheMissingTailAsTheSystemWouldOnceItExists) {
  struct Case {
    std::string given;
    std::string existing;               // as spelled
    std::vector<std::string> missing;
    std::string identity;               // below the scratch folder's real path
  };
  // In "link/../real//E/.", the ".." follows a found folder, so it stays spelled in `existing`
  // while identity resolves it through the link. In "file/inside", stat of "inside" under a plain
  // file fails, so it counts as missing; reading does not refuse a file.
  const Case cases[] = {
      {"real/E", "real/E", {}, "real/E"},
      {"link/E/", "link/E", {}, "real/E"},
      {"link/../real//E/.", "link/../real/E", {}, "real/E"},  // ".." out of a found folder is the system's
      {"x/../real/E/new", "real/E", {"new"}, "real/E/new"},
      {"x/y/../../link/E", "link/E", {}, "real/E"},
      {"real/new/..", "real", {}, "real"},
      {"link/a/./b//c/../d/", "link", {"a", "b", "d"}, "real/a/b/d"},
      {"file/inside", "file", {"inside"}, "file/inside"},
  };
  // canonical, because identity is a real path and the scratch folder's own path may pass through
  // links.
  const fs::path real = fs::canonical(dir.path());
  for (const Case& c : cases) {
    auto read = read_destination(at(c.given));
    ASSERT_TRUE(read.ok()) << c.given;
    EXPECT_EQ(read->existing, at(c.existing)) << c.given;
    EXPECT_EQ(read->missing, c.missing) << c.given;
    fs::path folder = read->existing;
    for (const std::string& name : c.missing) folder /= name;
    EXPECT_EQ(read->folder, folder) << c.given;
    EXPECT_EQ(read->identity, real / c.identity) << c.given;
  }
}

TEST_F(DestinationTest, RefusesWhatCheckDestinationRefuses) {
  EXPECT_EQ(read_destination("").error().display(), "Choose a destination folder before starting a run.");
  EXPECT_EQ(read_destination("out").error().display(), "The destination folder must be a full path: out.");
}

TEST_F(DestinationTest, RemovesOnlyTheFoldersItsCreationMade) {
  auto destination = read_destination(at("a/b/c"));
  ASSERT_TRUE(destination.ok());
  fs::create_directory(at("a"));  // another program's, made after the reading
  {
    MadeFolders made;
    // mkdir of "a" fails with EEXIST and is passed over, so only a/b and a/b/c are recorded.
    // Leaving the scope removes those two, and "a" stays.
    ASSERT_TRUE(create_destination(*destination, made).ok());
    EXPECT_TRUE(fs::is_directory(at("a/b/c")));
  }
  EXPECT_TRUE(fs::is_directory(at("a")));
  EXPECT_FALSE(fs::exists(at("a/b")));
}

TEST_F(DestinationTest, GoesOnPastAFolderThatCannotBeRemoved) {
  auto destination = read_destination(at("a/b/c"));
  ASSERT_TRUE(destination.ok());
  {
    MadeFolders made;
    ASSERT_TRUE(create_destination(*destination, made).ok());
    fs::remove(at("a/b/c"));  // gone before the run removes it
  }
  // rmdir of the vanished c fails, yet b and a are still removed.
  EXPECT_FALSE(fs::exists(at("a")));
  {
    MadeFolders made;
    ASSERT_TRUE(create_destination(*destination, made).ok());
    dir.write("a/b/c/kept", "x");  // not empty: it stays, and so do the folders holding it
  }
  EXPECT_TRUE(fs::exists(at("a/b/c/kept")));
}

TEST_F(DestinationTest, ADestinationMadeInPartIsUnmadeAndNamed) {
  const std::string too_long(300, 'n');
  // The 300-byte name is longer than the system allows for one name, so mkdir fails only after a
  // and a/b are made. The error names the whole destination, not the failing part.
  auto destination = read_destination(at("a/b/" + too_long + "/c"));
  ASSERT_TRUE(destination.ok());
  {
    MadeFolders made;
    const Status created = create_destination(*destination, made);
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error().display(), "I/O error: File name too long (os error 36) at path \"" +
                                             at("a/b/" + too_long + "/c").native() + "\"");
    EXPECT_TRUE(fs::is_directory(at("a/b")));
  }
  // Both recorded folders, a/b and a, are removed even though creation failed.
  EXPECT_FALSE(fs::exists(at("a")));
}

TEST_F(DestinationTest, KeptFoldersStayAndAFileIsNoFolder) {
  auto destination = read_destination(at("a/b"));
  ASSERT_TRUE(destination.ok());
  {
    MadeFolders made;
    ASSERT_TRUE(create_destination(*destination, made).ok());
    made.keep();
  }
  EXPECT_TRUE(fs::is_directory(at("a/b")));

  // stat finds "file", so nothing is missing and nothing is made. The S_ISDIR check then fails
  // with ENOTDIR.
  auto file = read_destination(at("file"));
  ASSERT_TRUE(file.ok());
  MadeFolders made;
  EXPECT_EQ(create_destination(*file, made).error().display(),
            "I/O error: Not a directory (os error 20) at path \"" + at("file").native() + "\"");
}

}  // namespace
}  // namespace korvane::batch
