#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/shrink_workbook.h"
#include "support/blake3.h"
#include "testing/scratch_dir.h"
#include "transforms/reduction_words.h"

namespace korvane {
namespace {

using korvane::testing::ScratchDir;

// What shrinking one fixture under one set of reductions gives: the outcome,
// the candidate's length and the BLAKE3 digest of the published copy ("none"
// when nothing was published). Work on the speed of the engine must leave
// every one of these as it is: the copies are to stay the same, byte for byte.
struct PinnedOutput {
  const char* fixture;
  const char* reductions;
  const char* outcome;
  std::uint64_t after_bytes;
  const char* digest;
};

constexpr PinnedOutput kPinned[] = {
    {"calc_chain.xlsx", "lossless", "shrunk", 7503, "7670e1fbc15d9d8b33721ba18f622c79c749db85f37db57614bf6ae7ed66a070"},
    {"cf_copies.xlsx", "lossless", "shrunk", 11659, "1d1205daf3a659b7eba1263e12589225efa89bdc9ed857bc6b5a8f93ab2d84d9"},
    {"cf_interleaved.xlsx", "lossless", "shrunk", 5882, "9ef755409c0f00ed5d9d7113ef4a60282e69410a89e864fd5dbe549f700b014c"},
    {"data_model.xlsx", "lossless", "shrunk", 8065, "9d4a6460cd5d068ac9aeb2b522456e6014a9b926ab88b1810c6810120dec4642"},
    {"empty_strings.xlsx", "lossless", "shrunk", 5281, "adba61332c0d4e9de8dfc7902b2a38cfe713a7502fb7dd19d09fe3e82eef6702"},
    {"external_links.xlsx", "lossless", "shrunk", 9927, "bbf829b4b603c5956ff24f237f7ea9533b44d149916a58ed289cf556f1efc1c4"},
    {"form_gnumeric.xlsx", "lossless", "shrunk", 4922, "4656a8c52a5f1718d19e9f1cbd975060a869992ca8c45527a482d159e7e4f34b"},
    {"form_unprotected_gnumeric.xlsx", "lossless", "shrunk", 4446, "26797bf9b200016572b5653521120e0437495777c910c65a9ab77c70eab2834f"},
    {"form_libreoffice.xlsx", "lossless", "shrunk", 5948, "4dc4d36f4eaf7ec59ed7d1f6d682d75b98600b4fc92c30dcab0cb57a60798f47"},
    {"form_openpyxl.xlsx", "lossless", "shrunk", 5836, "cee79ba2dda670367e46ad8d17c3bc10505c5e533986529b7c69b9a3ac14d002"},
    {"form_xlsxwriter.xlsx", "lossless", "shrunk", 6226, "e34bf4054de31b334752c0f9a8bc8011d77f885b495e50e0b989de1ede606753"},
    {"kept_formats.xlsx", "lossless", "shrunk", 5409, "52a5c4aa9efe511a4ba11c20d98301a84e9ad2388107aabe6a16d87b336fcc88"},
    {"libreoffice.xlsx", "lossless", "shrunk", 8085, "99d737f30e0c6c9af4fbb76742c39919ddc2b3726a3b11ce8a512acbae66e7d2"},
    {"libreoffice_indented.xlsx", "lossless", "shrunk", 9738, "050e5a61d8573df4a839b4545527a76bdbfabf3621e4766c96c9c2718ed29104"},
    {"libreoffice_pivot.xlsx", "lossless", "shrunk", 12866, "aa22c9f099cad069aceb9beff160f7b87100fe54058907a3af36cd608bf5209f"},
    {"openpyxl.xlsx", "lossless", "shrunk", 6878, "3cf8435d0104d32b8c694312ac5480f1976c899def779dd0f855586c9f75d5c8"},
    {"pivot_cache.xlsx", "lossless", "shrunk", 9412, "2601bccd728aaff83fe7cccef35ff69e865866b9c4cea5c5ff4ffb1d1cb3616d"},
    {"styled_past_data.xlsx", "lossless", "shrunk", 5746, "5c097d8927ab4240c39021545626d6aef8b885d7cdba4cc2533cd764e4824b9b"},
    {"xlsxwriter.xlsx", "lossless", "shrunk", 7503, "237adc6a69a5db3138c128d32acceb662923b4098284889919417af61ce1e04b"},
    {"calc_chain.xlsx", "all", "shrunk", 7503, "7670e1fbc15d9d8b33721ba18f622c79c749db85f37db57614bf6ae7ed66a070"},
    {"cf_copies.xlsx", "all", "shrunk", 11659, "1d1205daf3a659b7eba1263e12589225efa89bdc9ed857bc6b5a8f93ab2d84d9"},
    {"cf_interleaved.xlsx", "all", "shrunk", 5882, "9ef755409c0f00ed5d9d7113ef4a60282e69410a89e864fd5dbe549f700b014c"},
    {"data_model.xlsx", "all", "shrunk", 7503, "7670e1fbc15d9d8b33721ba18f622c79c749db85f37db57614bf6ae7ed66a070"},
    {"empty_strings.xlsx", "all", "shrunk", 5281, "adba61332c0d4e9de8dfc7902b2a38cfe713a7502fb7dd19d09fe3e82eef6702"},
    {"external_links.xlsx", "all", "shrunk", 8276, "fa370176be61e28d0a5a2b2ffb5be3c96d3a10cb4301636775d6eb57bfeec923"},
    {"form_gnumeric.xlsx", "all", "shrunk", 4922, "4656a8c52a5f1718d19e9f1cbd975060a869992ca8c45527a482d159e7e4f34b"},
    {"form_unprotected_gnumeric.xlsx", "all", "shrunk", 4446, "26797bf9b200016572b5653521120e0437495777c910c65a9ab77c70eab2834f"},
    {"form_libreoffice.xlsx", "all", "shrunk", 5948, "4dc4d36f4eaf7ec59ed7d1f6d682d75b98600b4fc92c30dcab0cb57a60798f47"},
    {"form_openpyxl.xlsx", "all", "shrunk", 5836, "cee79ba2dda670367e46ad8d17c3bc10505c5e533986529b7c69b9a3ac14d002"},
    {"form_xlsxwriter.xlsx", "all", "shrunk", 6226, "e34bf4054de31b334752c0f9a8bc8011d77f885b495e50e0b989de1ede606753"},
    {"kept_formats.xlsx", "all", "shrunk", 5409, "52a5c4aa9efe511a4ba11c20d98301a84e9ad2388107aabe6a16d87b336fcc88"},
    {"libreoffice.xlsx", "all", "shrunk", 8085, "99d737f30e0c6c9af4fbb76742c39919ddc2b3726a3b11ce8a512acbae66e7d2"},
    {"libreoffice_indented.xlsx", "all", "shrunk", 9738, "050e5a61d8573df4a839b4545527a76bdbfabf3621e4766c96c9c2718ed29104"},
    {"libreoffice_pivot.xlsx", "all", "shrunk", 11809, "571b1c7724958eafe7db490b1072d257cadc7daa68f18088c216b25d9f858777"},
    {"openpyxl.xlsx", "all", "shrunk", 6878, "3cf8435d0104d32b8c694312ac5480f1976c899def779dd0f855586c9f75d5c8"},
    {"pivot_cache.xlsx", "all", "shrunk", 8042, "5c4c48770d25da220977e1a39a4734d18c2ad690f1bf2387c40b14dfec335c38"},
    {"styled_past_data.xlsx", "all", "shrunk", 5746, "5c097d8927ab4240c39021545626d6aef8b885d7cdba4cc2533cd764e4824b9b"},
    {"xlsxwriter.xlsx", "all", "shrunk", 7503, "237adc6a69a5db3138c128d32acceb662923b4098284889919417af61ce1e04b"},
    {"calc_chain.xlsx", "none", "shrunk", 7914, "e5b90aee21109d5f22e2ad413d44af66b6197ddef62873543ad8a1ec160655fa"},
    {"cf_copies.xlsx", "none", "shrunk", 13885, "fe8dd286b938e8bd86815b96f7af28833d6effe54c9e2ff53b823b8fde897ad5"},
    {"cf_interleaved.xlsx", "none", "shrunk", 5882, "9ef755409c0f00ed5d9d7113ef4a60282e69410a89e864fd5dbe549f700b014c"},
    {"data_model.xlsx", "none", "shrunk", 8065, "9d4a6460cd5d068ac9aeb2b522456e6014a9b926ab88b1810c6810120dec4642"},
    {"empty_strings.xlsx", "none", "shrunk", 5339, "a00c67f3f5819324382376534dd577075574e9262a14eb205ed14184e6e78c33"},
    {"external_links.xlsx", "none", "shrunk", 9927, "bbf829b4b603c5956ff24f237f7ea9533b44d149916a58ed289cf556f1efc1c4"},
    {"form_gnumeric.xlsx", "none", "shrunk", 4922, "4656a8c52a5f1718d19e9f1cbd975060a869992ca8c45527a482d159e7e4f34b"},
    {"form_unprotected_gnumeric.xlsx", "none", "shrunk", 5007, "eabc7d17d7dd4edde7143c3881a19bf8c2e0645b61df137bf10ff1167b0c0731"},
    {"form_libreoffice.xlsx", "none", "shrunk", 5948, "4dc4d36f4eaf7ec59ed7d1f6d682d75b98600b4fc92c30dcab0cb57a60798f47"},
    {"form_openpyxl.xlsx", "none", "shrunk", 5836, "cee79ba2dda670367e46ad8d17c3bc10505c5e533986529b7c69b9a3ac14d002"},
    {"form_xlsxwriter.xlsx", "none", "shrunk", 6226, "e34bf4054de31b334752c0f9a8bc8011d77f885b495e50e0b989de1ede606753"},
    {"kept_formats.xlsx", "none", "shrunk", 5409, "52a5c4aa9efe511a4ba11c20d98301a84e9ad2388107aabe6a16d87b336fcc88"},
    {"libreoffice.xlsx", "none", "shrunk", 8085, "99d737f30e0c6c9af4fbb76742c39919ddc2b3726a3b11ce8a512acbae66e7d2"},
    {"libreoffice_indented.xlsx", "none", "shrunk", 15969, "d3096aabbf89d7121d9f39252acd3ecf9fe48e2f0503d8f0acaf79656e02483c"},
    {"libreoffice_pivot.xlsx", "none", "shrunk", 12866, "aa22c9f099cad069aceb9beff160f7b87100fe54058907a3af36cd608bf5209f"},
    {"openpyxl.xlsx", "none", "shrunk", 6878, "3cf8435d0104d32b8c694312ac5480f1976c899def779dd0f855586c9f75d5c8"},
    {"pivot_cache.xlsx", "none", "shrunk", 9412, "2601bccd728aaff83fe7cccef35ff69e865866b9c4cea5c5ff4ffb1d1cb3616d"},
    {"styled_past_data.xlsx", "none", "shrunk", 22584, "ba0ab494786d5344620a7844291a47d15221b875ae6d30aca482b6275f8128df"},
    {"xlsxwriter.xlsx", "none", "shrunk", 7503, "237adc6a69a5db3138c128d32acceb662923b4098284889919417af61ce1e04b"},
};

TEST(OutputDigestsTest, FixturesShrinkToTheSameBytes) {
  for (const PinnedOutput& pinned : kPinned) {
    ScratchDir out;
    BatchOptions options{out.path()};
    options.selected = *transforms::parse_reduction_words({pinned.reductions});
    options.min_saving_fraction = 0;
    const auto source = std::filesystem::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures" / pinned.fixture;
    auto file = File::open_read(source);
    ASSERT_TRUE(file.ok()) << source;
    const FileReport report = shrink_workbook(source, std::move(*file), out / pinned.fixture, options,
                                              std::filesystem::file_size(source), [](const ProgressEvent&) {});
    const auto copy = out / pinned.fixture;
    std::string digest = "none";
    if (std::filesystem::exists(copy)) {
      Blake3 hash;
      hash.update(ScratchDir::read(copy));
      digest = hash.hex_digest();
    }
    const std::string label = std::string(pinned.fixture) + " under " + pinned.reductions;
    EXPECT_EQ(report.outcome.name(), pinned.outcome) << label << ": " << report.outcome.text;
    EXPECT_EQ(report.after_bytes, pinned.after_bytes) << label;
    EXPECT_EQ(digest, pinned.digest) << label;
  }
}

}  // namespace
}  // namespace korvane
