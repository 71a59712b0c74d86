// Finding and unpacking the page's files for the custom URL scheme.
#pragma once

#include <string>
#include <string_view>

#include "assets/embedded_assets.h"

namespace korvane::desktop {

// The entry served for a requested path: the leading "/" is dropped (an
// empty path means "index.html"), then the path is tried as is, with
// ".html" appended and with "/index.html" appended. A path that matches
// none of these is answered with "/index.html". Null only when the table
// holds no "/index.html".
const EmbeddedAsset* find_asset(const EmbeddedAssets& assets, std::string_view request_path);

// The entry stored under exactly this key, or null.
const EmbeddedAsset* asset_by_key(const EmbeddedAssets& assets, std::string_view key);

// The file's bytes, decompressed afresh. Empty with `ok` false when the
// stored stream is damaged or does not unpack to the recorded size.
struct UnpackedAsset {
  bool ok = false;
  std::string bytes;
};
UnpackedAsset unpack_asset(const EmbeddedAsset& asset);

// The MIME type told to the web view, from the key's extension.
std::string_view asset_content_type(std::string_view key);

}  // namespace korvane::desktop
