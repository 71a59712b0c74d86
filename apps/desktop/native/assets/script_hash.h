// The content-security hash of a page script.
#pragma once

#include <string>
#include <string_view>

namespace korvane::desktop {

// 'sha256-<base64 of the SHA-256 digest>', the source expression a content
// security policy takes for a script whose bytes are exactly `script`.
std::string script_hash_expression(std::string_view script);

}  // namespace korvane::desktop
