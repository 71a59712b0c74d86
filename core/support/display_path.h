// Paths as text for people to read: messages, reports and the page.
#pragma once

#include <filesystem>
#include <string>

namespace korvane {

// The path's bytes decoded as UTF-8, with one U+FFFD in place of each
// invalid sequence (the longest start of a valid sequence, or a single
// byte). Never fails.
std::string display_path(const std::filesystem::path& path);

}  // namespace korvane
