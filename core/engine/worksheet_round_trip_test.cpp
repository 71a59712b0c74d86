// Every producer fixture shrunk under each worksheet reduction, and every
// worksheet of the copy judged against its source by what it shows
// (testing/sheet_view_diff.h): the only differences allowed are the ones
// the chosen reductions exist for.
#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "engine/shrink_workbook.h"
#include "support/zip/zip_reader.h"
#include "testing/scratch_dir.h"
#include "testing/sheet_view_diff.h"
#include "testing/zip_checks.h"
#include "transforms/reduction_words.h"

namespace korvane {
namespace {

using korvane::testing::ScratchDir;

std::filesystem::path fixture(std::string_view name) {
  return std::filesystem::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures" / name;
}

// The members of a workbook file by name; none when it does not open.
std::map<std::string, std::string> members_of(const std::filesystem::path& path) {
  std::map<std::string, std::string> members;
  auto file = File::open_read(path);
  if (!file.ok()) return members;
  auto archive = zip::ZipReader::open(*file);
  if (!archive.ok()) return members;
  for (std::size_t i = 0; i < archive->member_count(); ++i) {
    auto stream = archive->member(i);
    if (!stream.ok()) continue;
    auto bytes = korvane::testing::read_to_end(*stream);
    if (bytes.ok()) members[archive->info(i).name] = *bytes;
  }
  return members;
}

bool is_worksheet(const std::string& name) {
  return name.starts_with("xl/worksheets/") && name.ends_with(".xml") && name.find("_rels") == std::string::npos;
}

// "lossless" holds every worksheet reduction, as "all" does.
testing::ViewAllowances allowances_of(std::string_view words) {
  const bool every = words == "all" || words == "lossless";
  testing::ViewAllowances allowed;
  allowed.invisible_past_data = words == "used-range" || every;
  allowed.paint_past_data = words == "used-range-aggressive" || every;
  allowed.empty_strings = words == "empty-strings" || every;
  return allowed;
}

struct Case {
  const char* fixture;
  const char* words;
};

// Test names and listings show the fixture and the reductions, not the
// case's bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.fixture << " with " << c.words; }

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::string(info.param.fixture) + "_" + info.param.words;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class WorksheetRoundTripTest : public ::testing::TestWithParam<Case> {};

TEST_P(WorksheetRoundTripTest, TheCopyShowsWhatTheSourceShows) {
  const Case& c = GetParam();

  ScratchDir out;
  BatchOptions options(out.path());
  options.selected = *transforms::parse_reduction_words({c.words});
  options.min_saving_fraction = 0;
  auto file = File::open_read(fixture(c.fixture));
  ASSERT_TRUE(file.ok());
  const FileReport report = shrink_workbook(fixture(c.fixture), std::move(*file), out / c.fixture, options,
                                            std::filesystem::file_size(fixture(c.fixture)), EventSink());
  ASSERT_NE(report.outcome.name(), "failed") << report.outcome.text;
  if (report.outcome.name() != "shrunk") return;  // nothing written, nothing to judge

  const auto source = members_of(fixture(c.fixture));
  const auto copy = members_of(out / c.fixture);
  const auto styles_part = source.find("xl/styles.xml");
  const testing::ViewStyles styles =
      styles_part == source.end() ? testing::ViewStyles{} : testing::ViewStyles::read(styles_part->second);
  std::size_t judged = 0;
  for (const auto& [name, xml] : source) {
    if (!is_worksheet(name)) continue;
    const auto copied = copy.find(name);
    ASSERT_NE(copied, copy.end()) << name << " is missing from the copy";
    const auto before = testing::SheetView::read(xml);
    ASSERT_TRUE(before.ok()) << name;
    const auto after = testing::SheetView::read(copied->second);
    ASSERT_TRUE(after.ok()) << name << " of the copy does not read: " << after.error().display();
    const auto judgement = testing::judge_views(*before, *after, styles, allowances_of(c.words));
    EXPECT_EQ(judgement.faults, 0u) << name << ": " << judgement.text();
    EXPECT_TRUE(judgement.not_judged.empty()) << name << ": " << judgement.text();
    ++judged;
  }
  EXPECT_GT(judged, 0u);
}

constexpr const char* kFixtures[] = {
    "calc_chain.xlsx",         "cf_copies.xlsx",
    "cf_interleaved.xlsx",     "data_model.xlsx",
    "empty_strings.xlsx",      "external_links.xlsx",
    "form_gnumeric.xlsx",      "form_libreoffice.xlsx",
    "form_openpyxl.xlsx",      "form_unprotected_gnumeric.xlsx",
    "form_xlsxwriter.xlsx",    "format0_border.xlsx",
    "format0_unlocked.xlsx",   "format0_yellow.xlsx",
    "hidden_rows.xlsx",        "normal_without_xf_id.xlsx",
    "normal_yellow.xlsx",      "two_patterns.xlsx",
    "kept_formats.xlsx",       "libreoffice.xlsx",
    "libreoffice_indented.xlsx", "libreoffice_pivot.xlsx",
    "lower_case_merge.xlsx",   "openpyxl.xlsx",
    "pivot_cache.xlsx",        "row_paint.xlsx",
    "row_paint_sheet.xlsx",    "spaced_flags.xlsx",
    "spaced_locked.xlsx",      "spaced_numbers.xlsx",
    "styled_past_data.xlsx",   "typeless_fill.xlsx",
    "typeless_fill_0.xlsx",    "unread_style_ids.xlsx",
    "untyped_pattern.xlsx",    "xlsxwriter.xlsx"};
constexpr const char* kWords[] = {"used-range", "used-range-aggressive", "conditional-formats", "empty-strings",
                                  "lossless", "all"};

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const char* name : kFixtures) {
    for (const char* words : kWords) cases.push_back({name, words});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ProducerFixtures, WorksheetRoundTripTest, ::testing::ValuesIn(all_cases()), case_name);

TEST(WorksheetRoundTripFixturesTest, EveryFixtureIsInTheTable) {
  std::set<std::string> listed(std::begin(kFixtures), std::end(kFixtures));
  for (const auto& entry : std::filesystem::directory_iterator(fixture(""))) {
    if (entry.path().extension() == ".xlsx") {
      EXPECT_TRUE(listed.count(entry.path().filename())) << entry.path();
    }
  }
}

}  // namespace
}  // namespace korvane
