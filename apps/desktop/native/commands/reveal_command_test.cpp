/*
 * Tests reveal_folder with a recording opener in place of the system. Folders and links to folders
 * are passed on as sent. Anything else, including a path with a NUL byte, is refused before the
 * opener runs, and the opener's error text becomes the reply.
 */
#include "commands/reveal_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;

struct RecordingOpener {
  std::vector<std::string> opened;
  std::optional<std::string> failure;
  FolderOpener opener() {
    // Calls done at once with the set failure, so each reveal replies before reveal_folder returns
    // and the test can count the replies.
    return [this](const std::string& folder, const OpenDone& done) {
      opened.push_back(folder);
      done(failure);
    };
  }
};

// What one reveal replied; it must reply exactly once.
Reply reveal(const std::string& path, const FolderOpener& open) {
  std::vector<Reply> replies;
  // Collecting replies by reference works only because the recording opener answers before
  // reveal_folder returns.
  reveal_folder(path, [&replies](Reply reply) { replies.push_back(std::move(reply)); }, open);
  EXPECT_EQ(replies.size(), 1U) << path;
  return replies.empty() ? Reply::failure("no reply") : replies.front();
}

TEST(RevealFolder, OpensAFolderOrALinkToOne) {
  korvane::testing::ScratchDir dir;
  fs::create_directories(dir / "out");
  fs::create_directory_symlink(dir / "out", dir / "link");
  RecordingOpener system;
  EXPECT_EQ(reveal((dir / "out").string(), system.opener()), Reply::success("null"));
  EXPECT_EQ(reveal((dir / "link").string(), system.opener()), Reply::success("null"));
  // The link is handed on as given, not resolved to its target.
  EXPECT_EQ(system.opened, (std::vector<std::string>{(dir / "out").string(), (dir / "link").string()}));
}

TEST(RevealFolder, RefusesAnythingButAFolderThatIsThereWithThePathAsSent) {
  korvane::testing::ScratchDir dir;
  dir.write("Book.xlsx", "x");
  fs::create_directories(dir / "out");
  // Built with a count, because a NUL inside a string literal would end the string there.
  const std::string nul(1, '\0');
  RecordingOpener system;
  // A regular file, a missing folder with a trailing slash and the empty path are refused too.
  for (std::string path : {(dir / "Book.xlsx").string(), (dir / "gone").string() + "/", std::string(),
                           // The folder before the NUL byte is there; the path as sent is not.
                           "/etc" + nul + "/x", (dir / "out").string() + nul, nul}) {
    EXPECT_EQ(reveal(path, system.opener()), Reply::failure(path + " is not a folder that is there"));
  }
  // No refused path may reach the opener.
  EXPECT_TRUE(system.opened.empty());
}

TEST(RevealFolder, PassesOnTheOpenersError) {
  korvane::testing::ScratchDir dir;
  RecordingOpener system;
  system.failure = "No application is set up to open folders on this system.";
  // The opener's text is passed through unchanged as the failure.
  EXPECT_EQ(reveal(dir.path().string(), system.opener()), Reply::failure(*system.failure));
}

}  // namespace
}  // namespace korvane::desktop
