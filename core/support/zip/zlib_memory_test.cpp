#include "support/zip/zlib_memory.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "support/zip/zip_reader.h"
#include "support/zip/zip_writer.h"
#include "testing/file_output.h"
#include "testing/raw_zip.h"
#include "testing/scratch_file.h"
#include "vocabulary/memory_account.h"

namespace korvane::zip {
namespace {

using testing::FileOutput;
using testing::RawZip;
using testing::ScratchFile;

// A deflate stream's window, hash chains and pending output (some 260 KB at
// level 9) are charged while its account is current, and given back when
// it ends; a stream refused its memory gives back what it had.
TEST(ZlibMemoryTest, AStreamsMemoryIsChargedAndGivenBack) {
  MemoryAccount account(1 << 20);
  const ChargedScope scope(account);
  z_stream stream{};
  use_charged_memory(stream);
  ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  EXPECT_GE(account.used(), 256 * 1024);
  deflateEnd(&stream);
  EXPECT_EQ(account.used(), 0);

  MemoryAccount tight(100 * 1024);
  const ChargedScope tight_scope(tight);
  z_stream refused{};
  use_charged_memory(refused);
  EXPECT_EQ(deflateInit2(&refused, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_MEM_ERROR);
  EXPECT_EQ(tight.used(), 0);
}

// Memory refused to zlib ends the work as operator new's refusal does,
// never as a failure of the data: when the writer starts, and when a
// member's first read allocates the inflate window.
TEST(ZlibMemoryTest, ARefusalInZlibThrowsBadAlloc) {
  ScratchFile output_file;
  FileOutput output(output_file.file());
  {
    MemoryAccount tight(200 * 1024);
    const ChargedScope scope(tight);
    EXPECT_THROW((void)ZipWriter::create(output), std::bad_alloc);
  }

  RawZip zip;
  zip.add_deflated("a.xml", std::string(100'000, 'a'));
  ScratchFile archive_file(zip.bytes());
  auto reader = ZipReader::open(archive_file.file());
  ASSERT_TRUE(reader.ok());
  auto stream = reader->member_by_name("a.xml");
  ASSERT_TRUE(stream.ok());
  char buffer[4096];
  {
    MemoryAccount tight(4 * 1024);
    const ChargedScope scope(tight);
    EXPECT_THROW((void)stream->read(buffer), std::bad_alloc);
  }
}

}  // namespace
}  // namespace korvane::zip
