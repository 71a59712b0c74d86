// The page's files, compiled into the application: each stored
// Brotli-compressed under its path inside the page folder ("/index.html"),
// with the SHA-256 hashes of the page's scripts beside them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvane::desktop {

struct EmbeddedAsset {
  std::string_view key;                      // "/index.html", "/main.js", ...
  std::span<const std::uint8_t> compressed;  // Brotli stream of the file
  std::uint64_t size = 0;                    // the file's own size
};

struct EmbeddedAssets {
  std::span<const EmbeddedAsset> files;  // sorted by key
  // One policy source expression per script file, in key order:
  // 'sha256-<base64 of the file's SHA-256 digest>'.
  std::span<const std::string_view> script_hashes;
};

// The table generated from the page folder when the application is built.
const EmbeddedAssets& embedded_assets();

}  // namespace korvane::desktop
