/*
 * Serves the page's compiled-in files. find_asset turns a request path into up to three candidate
 * keys and resolves each through asset_by_key, a binary search over the key-sorted table, and
 * falls back to "/index.html" when none matches. unpack_asset then decompresses the chosen entry's
 * Brotli stream into a buffer of exactly its recorded size. asset_content_type picks the MIME type
 * from the key's ending.
 */
#include "assets/asset_lookup.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace korvane::desktop {

const EmbeddedAsset* asset_by_key(const EmbeddedAssets& assets, std::string_view key) {
  // lower_bound relies on files being sorted by key: the first entry not less than key is the only
  // possible match, so an unsorted table would miss entries it holds.
  auto found = std::lower_bound(assets.files.begin(), assets.files.end(), key,
                                [](const EmbeddedAsset& asset, std::string_view k) { return asset.key < k; });
  if (found == assets.files.end() || found->key != key) return nullptr;
  return &*found;
}

const EmbeddedAsset* find_asset(const EmbeddedAssets& assets, std::string_view request_path) {
  std::string_view path = request_path;
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  // Example: "/docs" becomes "docs", so base is "/docs" and the keys tried are "/docs",
  // "/docs.html" and "/docs/index.html".
  const std::string base = "/" + std::string(path);
  for (const char* suffix : {"", ".html", "/index.html"}) {
    if (const EmbeddedAsset* asset = asset_by_key(assets, base + suffix)) return asset;
  }
  return asset_by_key(assets, "/index.html");
}

UnpackedAsset unpack_asset(const EmbeddedAsset& asset) {
  UnpackedAsset result;
  result.bytes.resize(static_cast<std::size_t>(asset.size));
  // decoded goes in as the buffer's capacity and comes out as the count of bytes actually written.
  std::size_t decoded = result.bytes.size();
  // The size is recorded at build time, so a stream that would unpack to more
  // is damaged and is refused rather than grown into.
  BrotliDecoderResult status =
      BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &decoded,
                              reinterpret_cast<std::uint8_t*>(result.bytes.data()));
  // A stream that needs more room fails to decode, and one that ends early leaves decoded short;
  // both return an empty result with ok false.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != result.bytes.size()) return {};
  result.ok = true;
  return result;
}

std::string_view asset_content_type(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes = {{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
  }};
  for (const auto& [extension, type] : kTypes) {
    if (key.ends_with(extension)) return type;
  }
  // Matching is case-sensitive, so "/logo.PNG" gets the fallback type.
  return "application/octet-stream";
}

}  // namespace korvane::desktop
