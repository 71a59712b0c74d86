// Memory refused at any point of one workbook's road fails that workbook
// cleanly: each charge of a small workbook's handling is refused in turn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/shrink_workbook.h"
#include "testing/scratch_dir.h"
#include "transforms/reduction_words.h"
#include "vocabulary/memory_account.h"

namespace korvane {
namespace {

using testing::ScratchDir;


// Switches the refusal off however the test ends.
struct RefusedCharge {
  explicit RefusedCharge(std::uint64_t n) { fail_nth_charge_of_workbook_accounts(n); }
  ~RefusedCharge() { fail_nth_charge_of_workbook_accounts(0); }
};

// With every reduction, so that every step of the road runs. Under
// AddressSanitizer only zlib's and ICU's blocks are charged, and its leak
// check covers what a refusal leaves behind.
TEST(ShrinkWorkbookMemoryTest, EachChargeRefusedInTurnFailsAsMemoryAndLeavesNothing) {
  const std::filesystem::path source =
      std::filesystem::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures/libreoffice_pivot.xlsx";
  const std::uint64_t size = std::filesystem::file_size(source);
  ScratchDir out;
  BatchOptions options{out.path()};
  options.selected = *transforms::parse_reduction_words({"all"});
  options.min_saving_fraction = 0;
  const auto shrink = [&] {
    auto file = File::open_read(source);
    EXPECT_TRUE(file.ok());
    return shrink_workbook(source, std::move(*file), out / "copy.xlsx", options, size, [](const ProgressEvent&) {});
  };
  const FileReport normal = shrink();
  ASSERT_EQ(normal.outcome.name(), "shrunk") << normal.outcome.text;
  std::filesystem::remove(out / "copy.xlsx");

  std::uint64_t n = 1;
  for (;; ++n) {
    const std::uint64_t refused_before = charges_refused_on_purpose();
    const RefusedCharge refused(n);
    const FileReport report = shrink();
    if (charges_refused_on_purpose() == refused_before) {  // the road took fewer than n charges
      EXPECT_EQ(report.outcome.name(), normal.outcome.name());
      break;
    }
    if (report.outcome.name() == "failed") {
      ASSERT_EQ(report.outcome.text, "resource limit exceeded: memory") << "charge " << n;
      ASSERT_EQ(ScratchDir::names_in(out.path()), std::vector<std::string>{}) << "charge " << n;
    } else {
      // The refusal was met and got round: the same copy as without it.
      ASSERT_EQ(report.outcome.name(), normal.outcome.name()) << "charge " << n;
      ASSERT_EQ(report.after_bytes, normal.after_bytes) << "charge " << n;
      ASSERT_EQ(ScratchDir::names_in(out.path()), std::vector<std::string>{"copy.xlsx"}) << "charge " << n;
      std::filesystem::remove(out / "copy.xlsx");
    }
  }
  std::printf("%llu charges, each refused in turn\n", static_cast<unsigned long long>(n - 1));
  EXPECT_GT(n, operator_new_is_charged ? 1000u : 10u);
}

}  // namespace
}  // namespace korvane
