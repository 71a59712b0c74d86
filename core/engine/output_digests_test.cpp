/*
 * Shrinks each fixture workbook under each of three reduction words and checks the outcome, the
 * candidate's length and two BLAKE3 digests against a pinned table. The copy's digest is taken
 * over its file bytes, so it moves with the deflater, the member order and the ZIP fields; the
 * content digest hashes only member names and inflated bytes, so it stays put across deflaters.
 * Each row gets its own scratch directory, and mismatches are reported with EXPECT, so later rows
 * still run. A length or copy-digest failure names both the zlib the table was pinned with and the
 * one this build links.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/shrink_workbook.h"
#include "support/blake3.h"
#include "support/zip/zip_reader.h"
#include "testing/scratch_dir.h"
#include "testing/zip_checks.h"
#include "transforms/reduction_words.h"

namespace korvane {
namespace {

using korvane::testing::ScratchDir;

// The copies' compressed bytes are those of the deflater linked: these were
// pinned with zlib 1.2.13 (Debian 12's zlib1g-dev). Another zlib may deflate
// the same content to other bytes: where only the length and the digest of
// the copy fail, and not its content digest, the content is unchanged.
constexpr const char* kPinnedWithZlib = "1.2.13";

// What shrinking one fixture under one set of reductions gives: the outcome,
// the candidate's length and the BLAKE3 digest of the published copy ("none"
// when nothing was published), and the digest of its content, which no
// deflater changes (content_digest). Work on the speed of the engine must
// leave every one of these as it is: the copies are to stay the same, byte
// for byte.
struct PinnedOutput {
  // File name under core/testing/fixtures in the source tree.
  const char* fixture;
  // A reduction word handed to parse_reduction_words; the table uses lossless, all and none.
  const char* reductions;
  // Compared with the name of the report's outcome; every row here is shrunk.
  const char* outcome;
  // Compared with the report's after_bytes, the candidate's length in bytes.
  std::uint64_t after_bytes;
  // Hex BLAKE3 of the published copy's file bytes, or none when no copy was written.
  const char* digest;
  // Hex BLAKE3 from content_digest below, or none when no copy was written.
  const char* content_digest;
};

// Nineteen fixtures, each under lossless, then all, then none. Comparing groups shows what each
// word reaches: under all, only data_model, external_links, libreoffice_pivot and pivot_cache
// differ from their lossless rows, and under none only calc_chain, cf_copies, empty_strings,
// form_unprotected_gnumeric, libreoffice_indented and styled_past_data do. Two rows can share a
// content digest yet differ in copy digest, as calc_chain and xlsxwriter under lossless do: the
// same inflated members in different ZIP bytes. data_model under all pins the very bytes of
// calc_chain under lossless.
constexpr PinnedOutput kPinned[] = {
    {"calc_chain.xlsx", "lossless", "shrunk", 7503, "7670e1fbc15d9d8b33721ba18f622c79c749db85f37db57614bf6ae7ed66a070",
     "ec406d154959d8a3d96e6a3392ba4d4edfba31c6d9b1fb0a11f069b41281c0db"},
    {"cf_copies.xlsx", "lossless", "shrunk", 11659, "1d1205daf3a659b7eba1263e12589225efa89bdc9ed857bc6b5a8f93ab2d84d9",
     "afc4c9b79c402757596fadda0c6c8437f2e3c7ecc5a86152f1553e8e14d34711"},
    {"cf_interleaved.xlsx", "lossless", "shrunk", 5882, "9ef755409c0f00ed5d9d7113ef4a60282e69410a89e864fd5dbe549f700b014c",
     "93f177228f720a3cc9d9ce9eceb46729d9d7a60eea0705bca50404c0097573c1"},
    {"data_model.xlsx", "lossless", "shrunk", 8065, "9d4a6460cd5d068ac9aeb2b522456e6014a9b926ab88b1810c6810120dec4642",
     "c0c573588a44eb7f1765e2aa9c2be230c485b6904a4a17ab4b917af8021cd2e2"},
    {"empty_strings.xlsx", "lossless", "shrunk", 5281, "adba61332c0d4e9de8dfc7902b2a38cfe713a7502fb7dd19d09fe3e82eef6702",
     "b166f7f452d979fb0a682d60732fde33a61d1765aaf75d477c31a820858267cc"},
    {"external_links.xlsx", "lossless", "shrunk", 9927, "bbf829b4b603c5956ff24f237f7ea9533b44d149916a58ed289cf556f1efc1c4",
     "0ccc6b2544965c3dc88b4a4b9b306c2ebb5e5f34382628bd3b4ccea0f6e06c7e"},
    {"form_gnumeric.xlsx", "lossless", "shrunk", 4922, "4656a8c52a5f1718d19e9f1cbd975060a869992ca8c45527a482d159e7e4f34b",
     "cad2cb55f14ea5c6b9d24ac853dfa5db4dc106f8e351b942377dbd1f245d8a7a"},
    {"form_unprotected_gnumeric.xlsx", "lossless", "shrunk", 4446, "26797bf9b200016572b5653521120e0437495777c910c65a9ab77c70eab2834f",
     "66c2f7fe0fc730376ad21cf93ad9b0cdf2912c9b786cd8e975cb941d7b23fc6e"},
    {"form_libreoffice.xlsx", "lossless", "shrunk", 5948, "4dc4d36f4eaf7ec59ed7d1f6d682d75b98600b4fc92c30dcab0cb57a60798f47",
     "c6c2ae4f155878fb588fc084a8e44a04d045d7a6360ef30951ffde4eacc77062"},
    {"form_openpyxl.xlsx", "lossless", "shrunk", 5836, "cee79ba2dda670367e46ad8d17c3bc10505c5e533986529b7c69b9a3ac14d002",
     "540e8de646f8fabd46c1b04ab11152e90b200b4cd3d7881746e78d16d20c11fc"},
    {"form_xlsxwriter.xlsx", "lossless", "shrunk", 6226, "e34bf4054de31b334752c0f9a8bc8011d77f885b495e50e0b989de1ede606753",
     "2085d341d5c0f445fa6ca679c6d4636bd37bdb72733fdc6cc3ed6daf4247590c"},
    {"kept_formats.xlsx", "lossless", "shrunk", 5409, "52a5c4aa9efe511a4ba11c20d98301a84e9ad2388107aabe6a16d87b336fcc88",
     "984fd67439781158c041ee23e7e93273fadfbacdf67e6c38742c5deeff0ac6bd"},
    {"libreoffice.xlsx", "lossless", "shrunk", 8085, "99d737f30e0c6c9af4fbb76742c39919ddc2b3726a3b11ce8a512acbae66e7d2",
     "775dde56a9aaffba7505e8276b30738760d2fb00bea19c3b8898784bbfe8635f"},
    {"libreoffice_indented.xlsx", "lossless", "shrunk", 9738, "050e5a61d8573df4a839b4545527a76bdbfabf3621e4766c96c9c2718ed29104",
     "ad52cacfef5c6d8da3e1f82750135a91b78a55d2597a0ec302c2de2dc67e8064"},
    {"libreoffice_pivot.xlsx", "lossless", "shrunk", 12866, "aa22c9f099cad069aceb9beff160f7b87100fe54058907a3af36cd608bf5209f",
     "564f4af3ac8297a54b3c53c5dae3717716dce232a8888366d55cf0c275c77f29"},
    {"openpyxl.xlsx", "lossless", "shrunk", 6878, "3cf8435d0104d32b8c694312ac5480f1976c899def779dd0f855586c9f75d5c8",
     "28d8afafd995dc2323c29242d8701ad2872a4ba52c9a0102b2c1802b85b6ba12"},
    {"pivot_cache.xlsx", "lossless", "shrunk", 9412, "2601bccd728aaff83fe7cccef35ff69e865866b9c4cea5c5ff4ffb1d1cb3616d",
     "61d9456c8dfb74c4ed87cac47dc18c415b89ea5eab99c94a6661875aa5a743fc"},
    {"styled_past_data.xlsx", "lossless", "shrunk", 5746, "5c097d8927ab4240c39021545626d6aef8b885d7cdba4cc2533cd764e4824b9b",
     "466ceedb15dc2898ac08276f20a7bbfea93014f3f096e4fc11bed7258d17e489"},
    {"xlsxwriter.xlsx", "lossless", "shrunk", 7503, "237adc6a69a5db3138c128d32acceb662923b4098284889919417af61ce1e04b",
     "ec406d154959d8a3d96e6a3392ba4d4edfba31c6d9b1fb0a11f069b41281c0db"},
    {"calc_chain.xlsx", "all", "shrunk", 7503, "7670e1fbc15d9d8b33721ba18f622c79c749db85f37db57614bf6ae7ed66a070",
     "ec406d154959d8a3d96e6a3392ba4d4edfba31c6d9b1fb0a11f069b41281c0db"},
    {"cf_copies.xlsx", "all", "shrunk", 11659, "1d1205daf3a659b7eba1263e12589225efa89bdc9ed857bc6b5a8f93ab2d84d9",
     "afc4c9b79c402757596fadda0c6c8437f2e3c7ecc5a86152f1553e8e14d34711"},
    {"cf_interleaved.xlsx", "all", "shrunk", 5882, "9ef755409c0f00ed5d9d7113ef4a60282e69410a89e864fd5dbe549f700b014c",
     "93f177228f720a3cc9d9ce9eceb46729d9d7a60eea0705bca50404c0097573c1"},
    {"data_model.xlsx", "all", "shrunk", 7503, "7670e1fbc15d9d8b33721ba18f622c79c749db85f37db57614bf6ae7ed66a070",
     "ec406d154959d8a3d96e6a3392ba4d4edfba31c6d9b1fb0a11f069b41281c0db"},
    {"empty_strings.xlsx", "all", "shrunk", 5281, "adba61332c0d4e9de8dfc7902b2a38cfe713a7502fb7dd19d09fe3e82eef6702",
     "b166f7f452d979fb0a682d60732fde33a61d1765aaf75d477c31a820858267cc"},
    {"external_links.xlsx", "all", "shrunk", 8276, "fa370176be61e28d0a5a2b2ffb5be3c96d3a10cb4301636775d6eb57bfeec923",
     "349ed246165c184cd8121d09b1ca8ee670ec118826b309e55f5997d563e42224"},
    {"form_gnumeric.xlsx", "all", "shrunk", 4922, "4656a8c52a5f1718d19e9f1cbd975060a869992ca8c45527a482d159e7e4f34b",
     "cad2cb55f14ea5c6b9d24ac853dfa5db4dc106f8e351b942377dbd1f245d8a7a"},
    {"form_unprotected_gnumeric.xlsx", "all", "shrunk", 4446, "26797bf9b200016572b5653521120e0437495777c910c65a9ab77c70eab2834f",
     "66c2f7fe0fc730376ad21cf93ad9b0cdf2912c9b786cd8e975cb941d7b23fc6e"},
    {"form_libreoffice.xlsx", "all", "shrunk", 5948, "4dc4d36f4eaf7ec59ed7d1f6d682d75b98600b4fc92c30dcab0cb57a60798f47",
     "c6c2ae4f155878fb588fc084a8e44a04d045d7a6360ef30951ffde4eacc77062"},
    {"form_openpyxl.xlsx", "all", "shrunk", 5836, "cee79ba2dda670367e46ad8d17c3bc10505c5e533986529b7c69b9a3ac14d002",
     "540e8de646f8fabd46c1b04ab11152e90b200b4cd3d7881746e78d16d20c11fc"},
    {"form_xlsxwriter.xlsx", "all", "shrunk", 6226, "e34bf4054de31b334752c0f9a8bc8011d77f885b495e50e0b989de1ede606753",
     "2085d341d5c0f445fa6ca679c6d4636bd37bdb72733fdc6cc3ed6daf4247590c"},
    {"kept_formats.xlsx", "all", "shrunk", 5409, "52a5c4aa9efe511a4ba11c20d98301a84e9ad2388107aabe6a16d87b336fcc88",
     "984fd67439781158c041ee23e7e93273fadfbacdf67e6c38742c5deeff0ac6bd"},
    {"libreoffice.xlsx", "all", "shrunk", 8085, "99d737f30e0c6c9af4fbb76742c39919ddc2b3726a3b11ce8a512acbae66e7d2",
     "775dde56a9aaffba7505e8276b30738760d2fb00bea19c3b8898784bbfe8635f"},
    {"libreoffice_indented.xlsx", "all", "shrunk", 9738, "050e5a61d8573df4a839b4545527a76bdbfabf3621e4766c96c9c2718ed29104",
     "ad52cacfef5c6d8da3e1f82750135a91b78a55d2597a0ec302c2de2dc67e8064"},
    {"libreoffice_pivot.xlsx", "all", "shrunk", 11809, "571b1c7724958eafe7db490b1072d257cadc7daa68f18088c216b25d9f858777",
     "6c07a5e7b95c42b286dc9813ee4c79af54d8c510b128a05b998aad426b419848"},
    {"openpyxl.xlsx", "all", "shrunk", 6878, "3cf8435d0104d32b8c694312ac5480f1976c899def779dd0f855586c9f75d5c8",
     "28d8afafd995dc2323c29242d8701ad2872a4ba52c9a0102b2c1802b85b6ba12"},
    {"pivot_cache.xlsx", "all", "shrunk", 8042, "5c4c48770d25da220977e1a39a4734d18c2ad690f1bf2387c40b14dfec335c38",
     "2e45ce73261a12cc380cdbd2d19ab10ede3108c933e6442ed96a412f6822b8eb"},
    {"styled_past_data.xlsx", "all", "shrunk", 5746, "5c097d8927ab4240c39021545626d6aef8b885d7cdba4cc2533cd764e4824b9b",
     "466ceedb15dc2898ac08276f20a7bbfea93014f3f096e4fc11bed7258d17e489"},
    {"xlsxwriter.xlsx", "all", "shrunk", 7503, "237adc6a69a5db3138c128d32acceb662923b4098284889919417af61ce1e04b",
     "ec406d154959d8a3d96e6a3392ba4d4edfba31c6d9b1fb0a11f069b41281c0db"},
    {"calc_chain.xlsx", "none", "shrunk", 7914, "e5b90aee21109d5f22e2ad413d44af66b6197ddef62873543ad8a1ec160655fa",
     "208ecd950fe4fc748c956187625499ea56edd5e87d74dd5da3d08e6d9f75404c"},
    {"cf_copies.xlsx", "none", "shrunk", 13885, "fe8dd286b938e8bd86815b96f7af28833d6effe54c9e2ff53b823b8fde897ad5",
     "23851f7f5c3d4dcedd6603cb7e1418291357eddd6480ced01a78145e6f7be01d"},
    {"cf_interleaved.xlsx", "none", "shrunk", 5882, "9ef755409c0f00ed5d9d7113ef4a60282e69410a89e864fd5dbe549f700b014c",
     "93f177228f720a3cc9d9ce9eceb46729d9d7a60eea0705bca50404c0097573c1"},
    {"data_model.xlsx", "none", "shrunk", 8065, "9d4a6460cd5d068ac9aeb2b522456e6014a9b926ab88b1810c6810120dec4642",
     "c0c573588a44eb7f1765e2aa9c2be230c485b6904a4a17ab4b917af8021cd2e2"},
    {"empty_strings.xlsx", "none", "shrunk", 5339, "a00c67f3f5819324382376534dd577075574e9262a14eb205ed14184e6e78c33",
     "12f7bb20fa1c4abbca6c943490cf563c2dba8b63cd4f0fcd9852789f4b0846dd"},
    {"external_links.xlsx", "none", "shrunk", 9927, "bbf829b4b603c5956ff24f237f7ea9533b44d149916a58ed289cf556f1efc1c4",
     "0ccc6b2544965c3dc88b4a4b9b306c2ebb5e5f34382628bd3b4ccea0f6e06c7e"},
    {"form_gnumeric.xlsx", "none", "shrunk", 4922, "4656a8c52a5f1718d19e9f1cbd975060a869992ca8c45527a482d159e7e4f34b",
     "cad2cb55f14ea5c6b9d24ac853dfa5db4dc106f8e351b942377dbd1f245d8a7a"},
    {"form_unprotected_gnumeric.xlsx", "none", "shrunk", 5007, "eabc7d17d7dd4edde7143c3881a19bf8c2e0645b61df137bf10ff1167b0c0731",
     "9a4c36b8a08a71c6e9af4e45c39951320edd3e4d9966d3569f21bcc087778bdd"},
    {"form_libreoffice.xlsx", "none", "shrunk", 5948, "4dc4d36f4eaf7ec59ed7d1f6d682d75b98600b4fc92c30dcab0cb57a60798f47",
     "c6c2ae4f155878fb588fc084a8e44a04d045d7a6360ef30951ffde4eacc77062"},
    {"form_openpyxl.xlsx", "none", "shrunk", 5836, "cee79ba2dda670367e46ad8d17c3bc10505c5e533986529b7c69b9a3ac14d002",
     "540e8de646f8fabd46c1b04ab11152e90b200b4cd3d7881746e78d16d20c11fc"},
    {"form_xlsxwriter.xlsx", "none", "shrunk", 6226, "e34bf4054de31b334752c0f9a8bc8011d77f885b495e50e0b989de1ede606753",
     "2085d341d5c0f445fa6ca679c6d4636bd37bdb72733fdc6cc3ed6daf4247590c"},
    {"kept_formats.xlsx", "none", "shrunk", 5409, "52a5c4aa9efe511a4ba11c20d98301a84e9ad2388107aabe6a16d87b336fcc88",
     "984fd67439781158c041ee23e7e93273fadfbacdf67e6c38742c5deeff0ac6bd"},
    {"libreoffice.xlsx", "none", "shrunk", 8085, "99d737f30e0c6c9af4fbb76742c39919ddc2b3726a3b11ce8a512acbae66e7d2",
     "775dde56a9aaffba7505e8276b30738760d2fb00bea19c3b8898784bbfe8635f"},
    {"libreoffice_indented.xlsx", "none", "shrunk", 15969, "d3096aabbf89d7121d9f39252acd3ecf9fe48e2f0503d8f0acaf79656e02483c",
     "be10be4a7242ba0c980b6a897991e10b617a6f1938960340e41209808034feec"},
    {"libreoffice_pivot.xlsx", "none", "shrunk", 12866, "aa22c9f099cad069aceb9beff160f7b87100fe54058907a3af36cd608bf5209f",
     "564f4af3ac8297a54b3c53c5dae3717716dce232a8888366d55cf0c275c77f29"},
    {"openpyxl.xlsx", "none", "shrunk", 6878, "3cf8435d0104d32b8c694312ac5480f1976c899def779dd0f855586c9f75d5c8",
     "28d8afafd995dc2323c29242d8701ad2872a4ba52c9a0102b2c1802b85b6ba12"},
    {"pivot_cache.xlsx", "none", "shrunk", 9412, "2601bccd728aaff83fe7cccef35ff69e865866b9c4cea5c5ff4ffb1d1cb3616d",
     "61d9456c8dfb74c4ed87cac47dc18c415b89ea5eab99c94a6661875aa5a743fc"},
    {"styled_past_data.xlsx", "none", "shrunk", 22584, "ba0ab494786d5344620a7844291a47d15221b875ae6d30aca482b6275f8128df",
     "344e35929e00d700f98a4751428a207495d45cecfc1c9d92c724442792c0320f"},
    {"xlsxwriter.xlsx", "none", "shrunk", 7503, "237adc6a69a5db3138c128d32acceb662923b4098284889919417af61ce1e04b",
     "ec406d154959d8a3d96e6a3392ba4d4edfba31c6d9b1fb0a11f069b41281c0db"},
};

// Hex BLAKE3 of the given bytes; every pinned digest is 64 hex digits long.
std::string blake3_hex(std::string_view bytes) {
  Blake3 hash;
  hash.update(bytes);
  return hash.hex_digest();
}

// The BLAKE3 digest of the lines "{member name} {BLAKE3 of its inflated
// bytes}\n", in name order; "unreadable" for a copy that does not read. The
// members' order and their ZIP fields are pinned by the copy's digest alone.
std::string content_digest(const std::filesystem::path& copy) {
  // A failure to open the copy, read the archive, open a member or inflate it gives the word
  // unreadable, which no pinned row holds.
  auto file = File::open_read(copy);
  if (!file.ok()) return "unreadable";
  auto archive = zip::ZipReader::open(*file);
  if (!archive.ok()) return "unreadable";
  // Keyed by name so the lines come out sorted whatever order the archive holds its members in; a
  // name that occurs twice keeps the digest of its last member.
  std::map<std::string, std::string> members;
  for (std::size_t index = 0; index < archive->member_count(); ++index) {
    auto stream = archive->member(index);
    if (!stream.ok()) return "unreadable";
    // The whole member is inflated into memory before it is hashed.
    auto bytes = korvane::testing::read_to_end(*stream);
    if (!bytes.ok()) return "unreadable";
    members[archive->info(index).name] = blake3_hex(*bytes);
  }
  std::string lines;
  // For members named b then a, the hashed text is the line for a followed by the line for b, each
  // ending in a newline, and the lines are hashed as one string.
  for (const auto& [name, digest] : members) lines += name + " " + digest + "\n";
  return blake3_hex(lines);
}

TEST(OutputDigestsTest, FixturesShrinkToTheSameBytes) {
  for (const PinnedOutput& pinned : kPinned) {
    // A fresh scratch directory per row, so a copy left by an earlier row cannot be taken for this
    // one's.
    ScratchDir out;
    BatchOptions options{out.path()};
    // The row's single word becomes the set of reductions the shrink applies.
    options.selected = *transforms::parse_reduction_words({pinned.reductions});
    // Zero replaces the default minimum saving of 0.02, so the pinned outcomes are taken with no
    // minimum.
    options.min_saving_fraction = 0;
    // Fixtures are found under KORVANE_SOURCE_DIR rather than the working directory, so the test
    // does not depend on where it runs.
    const auto source = std::filesystem::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures" / pinned.fixture;
    auto file = File::open_read(source);
    // ASSERT ends the whole test, so a missing fixture also stops the rows after it.
    ASSERT_TRUE(file.ok()) << source;
    // The size passed in is the source file's, and the progress sink drops every event.
    const FileReport report = shrink_workbook(source, std::move(*file), out / pinned.fixture, options,
                                              std::filesystem::file_size(source), [](const ProgressEvent&) {});
    // The same path the shrink was given as its destination.
    const auto copy = out / pinned.fixture;
    std::string digest = "none";
    std::string content = "none";
    // With no copy both digests stay none, the value a row would pin when nothing is published.
    if (std::filesystem::exists(copy)) {
      // ScratchDir::read gives the file's raw bytes, still compressed, not its members.
      digest = blake3_hex(ScratchDir::read(copy));
      content = content_digest(copy);
    }
    const std::string label = std::string(pinned.fixture) + " under " + pinned.reductions;
    // The report's own text is printed on a mismatch to show why the outcome differs.
    EXPECT_EQ(report.outcome.name(), pinned.outcome) << label << ": " << report.outcome.text;
    // Its message says outright that the content changed, unlike the two deflater-dependent checks
    // below.
    EXPECT_EQ(content, pinned.content_digest) << label << ": the copy's content changed";
    // Naming both zlib versions tells a deflater change apart from an engine change when the
    // content digest still matches.
    const std::string deflater = std::string(" (the compressed bytes were pinned with zlib ") + kPinnedWithZlib +
                                 ", this build links zlib " + zlibVersion() + ")";
    // after_bytes is the candidate's length, which rests on the deflater just as the copy digest
    // does.
    EXPECT_EQ(report.after_bytes, pinned.after_bytes) << label << deflater;
    EXPECT_EQ(digest, pinned.digest) << label << deflater;
  }
}

}  // namespace
}  // namespace korvane
