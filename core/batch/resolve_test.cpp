/*
 * Checks resolve against small trees built in a scratch folder. Each Case gives a tree, the queued
 * inputs, and the expected files and problem lines, all relative to the scratch folder. check
 * builds the tree, turns the inputs into absolute paths, runs resolve and compares both lists
 * exactly, in order. Separate tests cover relative inputs, which need the current folder changed
 * and then restored, problem text for bytes that are not UTF-8 or that hold a NUL, and a folder
 * that cannot be opened.
 */
#include "batch/resolve.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace korvane::batch {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// This must match the text not_a_workbook builds from the workbook extension list, order included.
constexpr const char* kNotAWorkbook = ": not a workbook (xlsx, xlsm, xltx, xltm)";
constexpr const char* kLink = ": symbolic link, not followed";

// What a case puts into the scratch folder: "d:name" a folder, "f:name" a
// file, "l:name>target" a symbolic link, "p:name" a named pipe.
void build(const fs::path& root, const Texts& tree) {
  for (const std::string& item : tree) {
    // The first two characters are the kind letter and the colon, so "f:f/a.xlsx" gives the spec
    // "f/a.xlsx".
    const std::string spec = item.substr(2);
    switch (item[0]) {
      case 'd': fs::create_directories(root / spec); break;
      case 'f': std::ofstream(root / spec) << "bytes"; break;
      case 'l': {
        const std::size_t arrow = spec.find('>');
        // The target is stored as written, so a relative target such as "../Book.xlsx" is read
        // from the link's own folder.
        fs::create_symlink(spec.substr(arrow + 1), root / spec.substr(0, arrow));
        break;
      }
      // An ASSERT inside this void helper returns from build only; the calling test is marked
      // failed but goes on with a partial tree.
      case 'p': ASSERT_EQ(::mkfifo((root / spec).c_str(), 0600), 0); break;
      default: FAIL() << item;
    }
  }
}

struct Case {
  const char* what;
  Texts tree;
  Texts inputs;    // relative to the scratch folder
  Texts files;     // likewise
  Texts problems;  // "{}" stands for the scratch folder
};

std::string fill(const std::string& text, const fs::path& root) {
  std::string filled = text;
  // Only the first "{}" is replaced; each expected problem line names the scratch folder once.
  if (const std::size_t at = filled.find("{}"); at != std::string::npos) filled.replace(at, 2, root.native());
  return filled;
}

void check(const Case& c) {
  testing::ScratchDir dir;
  build(dir.path(), c.tree);
  std::vector<fs::path> inputs;
  for (const std::string& input : c.inputs) inputs.push_back(dir.path() / input);
  const ResolvedInputs resolved = resolve(inputs);

  std::vector<std::string> files;
  for (const std::string& file : c.files) files.push_back((dir.path() / file).native());
  Texts problems;
  for (const std::string& problem : c.problems) problems.push_back(fill(problem, dir.path()));
  EXPECT_EQ(resolved.files, files) << c.what;
  EXPECT_EQ(resolved.problems, problems) << c.what;
}

// In the sorted case "B.xlsx" comes first because 'B' is a lower byte than 'a', and "a.b.xltx"
// precedes "a.xlsm" because 'b' is lower than 'x'.
TEST(ResolveTest, FoldersGiveTheirWorkbookFilesOnly) {
  // In the one-level case only Book1.xlsx is taken: the other names fail the name test, Old.xlsx
  // is a folder, Deep.xlsx is one level down, and the pipe is neither a file nor a link.
  const Case cases[] = {
      {"nothing queued", {}, {}, {}, {}},
      {"one level of a folder",
       {"d:f", "f:f/Book1.xlsx", "f:f/notes.txt", "f:f/~$Book1.xlsx", "f:f/.hidden.xlsx", "d:f/Old.xlsx",
        "d:f/sub", "f:f/sub/Deep.xlsx", "p:f/pipe.xlsx"},
       {"f"},
       {"f/Book1.xlsx"},
       {}},
      {"sorted in path order", {"d:f", "f:f/b.xlsx", "f:f/B.xlsx", "f:f/a.xlsm", "f:f/a.b.xltx"}, {"f"},
       {"f/B.xlsx", "f/a.b.xltx", "f/a.xlsm", "f/b.xlsx"}, {}},
      {"an empty folder", {"d:f"}, {"f"}, {}, {}},
      // Links inside a folder are never followed; one a case, as the
      // listing order is the system's.
      {"a link to a workbook inside", {"d:f", "f:Book.xlsx", "l:f/Book.xlsx>../Book.xlsx"}, {"f"}, {},
       {"{}/f/Book.xlsx" + std::string(kLink)}},
      {"a link to a folder inside", {"d:f", "d:real", "l:f/Dir.xlsx>../real"}, {"f"}, {},
       {"{}/f/Dir.xlsx" + std::string(kLink)}},
      {"a dangling link inside", {"d:f", "l:f/Gone.xlsx>../nowhere"}, {"f"}, {}, {"{}/f/Gone.xlsx" + std::string(kLink)}},
      {"a link that is no workbook's name", {"d:f", "f:Book.xlsx", "l:f/other>../Book.xlsx"}, {"f"}, {}, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ResolveTest, QueuedPathsAreCheckedOneByOne) {
  // Inputs are checked in the order given, but files come out sorted, so "Book.XLSX" precedes
  // "Book.xltm" although it is queued second.
  const Case cases[] = {
      {"workbooks in any letter case", {"f:Book.XLSX", "f:Book.xltm"}, {"Book.xltm", "Book.XLSX"},
       {"Book.XLSX", "Book.xltm"}, {}},
      {"not a workbook", {"f:report.csv", "f:xlsx"}, {"report.csv", "xlsx"}, {},
       {"{}/report.csv" + std::string(kNotAWorkbook), "{}/xlsx" + std::string(kNotAWorkbook)}},
      {"a lock file queued directly", {"f:~$Book.xlsx"}, {"~$Book.xlsx"}, {},
       {"{}/~$Book.xlsx" + std::string(kNotAWorkbook)}},
      {"missing", {}, {"gone.xlsx"}, {}, {"{}/gone.xlsx: No such file or directory (os error 2)"}},
      {"below a file", {"f:Book.xlsx"}, {"Book.xlsx/x.xlsx"}, {},
       {"{}/Book.xlsx/x.xlsx: Not a directory (os error 20)"}},
      {"a named pipe", {"p:pipe.xlsx"}, {"pipe.xlsx"}, {}, {"{}/pipe.xlsx: not a regular file"}},
      {"problems keep the input order", {"f:b.csv", "f:a.csv"}, {"b.csv", "missing", "a.csv"}, {},
       {"{}/b.csv" + std::string(kNotAWorkbook), "{}/missing: No such file or directory (os error 2)",
        "{}/a.csv" + std::string(kNotAWorkbook)}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ResolveTest, QueuedLinksAreFollowedOnlyToFolders) {
  // A queued link is stat'ed again through to its end; link2 reaches real by way of link, and the
  // file keeps the spelling link2/Book.xlsx.
  const Case cases[] = {
      {"a link to a workbook", {"f:Book.xlsx", "l:Link.xlsx>Book.xlsx"}, {"Link.xlsx"}, {},
       {"{}/Link.xlsx" + std::string(kLink)}},
      {"a dangling link", {"l:Gone.xlsx>nowhere.xlsx"}, {"Gone.xlsx"}, {}, {"{}/Gone.xlsx" + std::string(kLink)}},
      {"a link to a folder", {"d:real", "f:real/Book.xlsx", "l:link>real"}, {"link"}, {"link/Book.xlsx"}, {}},
      {"a link to a link to a folder", {"d:real", "f:real/Book.xlsx", "l:link>real", "l:link2>link"}, {"link2"},
       {"link2/Book.xlsx"}, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ResolveTest, EachFileIsListedOnceUnderThePathThatSortsFirst) {
  // In each case the queued spelling that sorts first is kept: "a/Book.xlsx" wins over
  // "z/Book.xlsx" although it is queued second, and "f//Book.xlsx" is equal to "f/Book.xlsx" in
  // path order, so the stable sort keeps the one queued first.
  const Case cases[] = {
      {"directly and through its folder", {"d:f", "f:f/Book.xlsx"}, {"f/Book.xlsx", "f"}, {"f/Book.xlsx"}, {}},
      {"through a link that sorts after the folder", {"d:f", "f:f/Book.xlsx", "l:link>f"}, {"link", "f/Book.xlsx"},
       {"f/Book.xlsx"}, {}},
      {"through a link that sorts before the folder", {"d:z", "f:z/Book.xlsx", "l:a>z"}, {"z/Book.xlsx", "a"},
       {"a/Book.xlsx"}, {}},
      {"two spellings keep the first queued", {"d:f", "f:f/Book.xlsx"}, {"f//Book.xlsx", "f/Book.xlsx"},
       {"f//Book.xlsx"}, {}},
      {"the same folder twice", {"d:f", "f:f/a.xlsx", "f:f/b.xlsx"}, {"f", "f/"}, {"f/a.xlsx", "f/b.xlsx"}, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ResolveTest, RelativePathsAreKeptAsGiven) {
  testing::ScratchDir dir;
  build(dir.path(), {"d:f", "f:f/Book.xlsx", "f:Top.xlsx"});
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  // "./Top.xlsx" and the absolute spelling reach one file; the absolute one begins with the root
  // piece and so sorts first.
  const std::vector<fs::path> inputs = {"f", "./Top.xlsx", "f/Book.xlsx", dir.path() / "Top.xlsx"};
  const ResolvedInputs resolved = resolve(inputs);
  fs::current_path(before);
  // The absolute spelling sorts first and stands for Top.xlsx.
  const std::vector<std::string> files = {(dir.path() / "Top.xlsx").native(), "f/Book.xlsx"};
  EXPECT_EQ(resolved.files, files);
  EXPECT_TRUE(resolved.problems.empty());
}

TEST(ResolveTest, ProblemsShowPathsAsText) {
  testing::ScratchDir dir;
  // The 0xFF byte is expected to display as U+FFFD, and the NUL path is refused by the path check
  // before any stat.
  const std::vector<fs::path> inputs = {dir.path() / "b\xFF.xlsx", dir.path() / std::string("a\0b.xlsx", 8)};
  const Texts expected = {
      dir.path().native() + "/b\xEF\xBF\xBD.xlsx: No such file or directory (os error 2)",
      dir.path().native() + "/a" + std::string(1, '\0') + "b.xlsx: file name contained an unexpected NUL byte",
  };
  EXPECT_EQ(resolve(inputs).problems, expected);
}

TEST(ResolveTest, AFolderThatCannotBeOpenedIsAProblem) {
  testing::ScratchDir dir;
  build(dir.path(), {"d:locked", "f:locked/Book.xlsx"});
  fs::permissions(dir / "locked", fs::perms::none);
  // Where this user can still read the folder (for example root), the test is skipped rather than
  // failed.
  if (::access((dir / "locked").c_str(), R_OK) == 0) GTEST_SKIP() << "permissions do not bind this user";
  const std::vector<fs::path> inputs = {dir / "locked"};
  const ResolvedInputs resolved = resolve(inputs);
  EXPECT_TRUE(resolved.files.empty());
  EXPECT_EQ(resolved.problems, Texts{(dir / "locked").native() + ": Permission denied (os error 13)"});
}

}  // namespace
}  // namespace korvane::batch
