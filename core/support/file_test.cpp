#include "support/file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "testing/scratch_dir.h"

namespace korvane {
namespace {

using testing::ScratchDir;

std::string outcome(const Result<File>& opened) { return opened.ok() ? "ok" : opened.error().display(); }

// A FIFO with no writer would block a plain open for ever; a folder opens
// and then reads as nonsense. Each is refused at once with a clear text.
TEST(FileTest, OpensOnlyRegularFilesAndNeverBlocks) {
  ScratchDir dir;
  const auto fifo = dir / "pipe.xlsx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.xlsx");
  const auto regular = dir.write("book.xlsx", "PK");

  EXPECT_EQ(outcome(open_source_file(fifo)), "unsupported input: not a regular file");
  EXPECT_EQ(outcome(open_source_file(dir / "folder.xlsx")), "unsupported input: not a regular file");
  EXPECT_EQ(outcome(open_source_file("/dev/null")), "unsupported input: not a regular file");
  EXPECT_EQ(outcome(open_source_file(dir / "missing.xlsx")),
            "I/O error: No such file or directory (os error 2)");

  auto file = open_source_file(regular);
  ASSERT_TRUE(file.ok()) << outcome(file);
  EXPECT_EQ(::fcntl(file->fd(), F_GETFL) & O_NONBLOCK, 0);  // reads block again as usual
  EXPECT_EQ(*file->length(), 2u);

  auto plain = File::open_read(fifo);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().text, "not a regular file");
  EXPECT_TRUE(File::open_read(regular));
}

}  // namespace
}  // namespace korvane
