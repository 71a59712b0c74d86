/*
 * Checks the asset lookup from four sides. On a hand-built table it checks the order in which
 * request paths are tried and the index fallback. It checks that unpacking refuses wrong sizes and
 * cut streams, and it checks the script hash against known SHA-256 digests. Finally it checks that
 * the table built into the application matches the page folder on disk file for file.
 */
#include "assets/asset_lookup.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assets/script_hash.h"

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;

// KORVANE_SOURCE_DIR comes from the build; this is the folder the compiled-in table is compared
// with.
const fs::path kPageFolder = fs::path(KORVANE_SOURCE_DIR) / "apps/desktop/src";

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::uint8_t> brotli(const std::string& text) {
  // The output holds the encoder's worst case plus some spare room; size goes in as capacity and
  // comes out as the stream's length.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

TEST(AssetLookup, TriesThePathThenHtmlThenIndexAndFallsBackToIndex) {
  const auto index = brotli("<!doctype html>");
  // The keys are listed in sorted order, as asset_by_key's binary search needs. All four share one
  // stream of the 15-byte "<!doctype html>".
  const EmbeddedAsset files[] = {
      {"/about.html", index, 15}, {"/docs/index.html", index, 15}, {"/index.html", index, 15}, {"/main.js", index, 15}};
  const EmbeddedAssets assets{files, {}};
  struct Case {
    const char* request;
    const char* key;
  };
  // "/MAIN.JS" falls back because keys match byte for byte. "/main.js/" tries "/main.js/",
  // "/main.js/.html" and "/main.js//index.html", finds none and falls back. "main.js" gets its
  // leading "/" added.
  const Case cases[] = {
      {"/", "/index.html"},          {"", "/index.html"},       {"/main.js", "/main.js"},
      {"/about", "/about.html"},     {"/docs", "/docs/index.html"}, {"/icons/32x32.png", "/index.html"},
      {"/MAIN.JS", "/index.html"},   {"main.js", "/main.js"},   {"/main.js/", "/index.html"},
  };
  for (const Case& c : cases) {
    const EmbeddedAsset* found = find_asset(assets, c.request);
    ASSERT_NE(found, nullptr) << c.request;
    EXPECT_EQ(found->key, c.key) << c.request;
  }
  // The first two entries hold no "/index.html", so an unmatched path has nothing to fall back to.
  const EmbeddedAssets no_index{std::span(files, 2), {}};
  EXPECT_EQ(find_asset(no_index, "/missing"), nullptr);
}

TEST(AssetLookup, ADamagedOrMismeasuredStreamIsRefused) {
  const auto packed = brotli("hello page");
  EXPECT_EQ(unpack_asset({"/a.html", packed, 10}).bytes, "hello page");
  // "hello page" is 10 bytes. Recording 9 makes the buffer too small, so decoding fails; recording
  // 11 leaves decoded at 10, one short of the buffer.
  EXPECT_FALSE(unpack_asset({"/a.html", packed, 9}).ok);
  EXPECT_FALSE(unpack_asset({"/a.html", packed, 11}).ok);
  // Dropping the last two bytes ends the stream before its end marker.
  std::vector<std::uint8_t> cut(packed.begin(), packed.end() - 2);
  EXPECT_FALSE(unpack_asset({"/a.html", cut, 10}).ok);
}

// Known SHA-256 digests, so that the policy's hashes are checked against
// the digest itself and not against a second copy of how it is computed.
TEST(ScriptHash, IsTheBase64OfTheSha256OfTheScript) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
      {"abc", "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"},
      {"alert(1);", "'sha256-5jFwrAK0UV47oFbVg/iCCBbxD8X1w+QvoOUepu4C2YA='"},
  };
  // The expected texts include the single quotes the policy syntax requires.
  for (const auto& [script, expression] : cases) EXPECT_EQ(script_hash_expression(script), expression) << script;
}

// The build compiles in every file of the page folder, with the hash of
// every script as it is served.
TEST(EmbeddedAssets, HoldEveryPageFileAndTheHashOfEveryScript) {
  const EmbeddedAssets& assets = embedded_assets();
  std::set<std::string> expected_keys;
  std::vector<std::string> expected_hashes;
  for (const auto& entry : fs::recursive_directory_iterator(kPageFolder)) {
    if (!entry.is_regular_file()) continue;
    // Keys are rebuilt as the build names them: "/" plus the path relative to the folder, with
    // forward slashes.
    std::string key = "/" + fs::relative(entry.path(), kPageFolder).generic_string();
    expected_keys.insert(key);
    const EmbeddedAsset* asset = asset_by_key(assets, key);
    ASSERT_NE(asset, nullptr) << key;
    UnpackedAsset unpacked = unpack_asset(*asset);
    ASSERT_TRUE(unpacked.ok) << key;
    EXPECT_EQ(unpacked.bytes, read(entry.path())) << key;
    if (key.ends_with(".js")) expected_hashes.push_back(script_hash_expression(unpacked.bytes));
  }
  // Every file on disk was found above, so equal counts mean the table holds nothing else.
  EXPECT_EQ(assets.files.size(), expected_keys.size());
  std::set<std::string> hashes(assets.script_hashes.begin(), assets.script_hashes.end());
  // Compared as sets, so the order of the hashes is not checked.
  EXPECT_EQ(hashes, std::set<std::string>(expected_hashes.begin(), expected_hashes.end()));
}

}  // namespace
}  // namespace korvane::desktop
