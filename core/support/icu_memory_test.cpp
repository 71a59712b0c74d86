// ICU takes its memory from the charged blocks from the program's start.
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <string>

#include "vocabulary/memory_account.h"

namespace korvane {
namespace {

TEST(IcuMemoryTest, IcusAllocationsAreChargedAndCanBeRefused) {
  const std::u16string text(100'000, u'a');
  MemoryAccount account(1 << 20);
  {
    const ChargedScope scope(account);
    const icu::UnicodeString copy(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_FALSE(copy.isBogus());
    EXPECT_GE(account.used(), 200'000);
  }
  EXPECT_EQ(account.used(), 0);

  MemoryAccount tight(100'000);
  const ChargedScope scope(tight);
  const icu::UnicodeString refused(text.data(), static_cast<int32_t>(text.size()));
  EXPECT_TRUE(refused.isBogus());  // ICU's own mark of an allocation that failed
  EXPECT_EQ(tight.used(), 0);
}

}  // namespace
}  // namespace korvane
