// The `queue` command: the page's whole queue expanded into workbook files,
// each with its size and whether an earlier file takes its output name.
#pragma once

#include <string>
#include <vector>

namespace korvane::desktop {

// {"files":[{"path","name","source","bytes","collides"}...],"total_bytes":N,"skipped":[...]}
// Keeps nothing between calls: the answer depends only on the paths and the
// file system now. Never fails; what cannot be used becomes a line of
// "skipped", a size that cannot be read becomes 0.
std::string queue_reply_json(const std::vector<std::string>& paths);

}  // namespace korvane::desktop
