// The `transforms` command: the reduction catalogue the page lists.
#pragma once

#include <string>

namespace korvane::desktop {

// A JSON array of the ten catalogue rows in id order, each object's keys in
// ascending order: default_on, describe, id, safety, slug.
std::string catalog_json();

}  // namespace korvane::desktop
