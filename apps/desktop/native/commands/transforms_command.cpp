/*
 * Builds the `transforms` command's reply: one JSON object per catalogue entry, serialised
 * compactly.
 */
#include "commands/transforms_command.h"

#include "commands/compact_json.h"
#include "transforms/registry.h"

namespace korvane::desktop {

std::string catalog_json() {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const CatalogEntry& entry : transforms::catalog()) {
    // ordered_json keeps keys in insertion order, so assigning them alphabetically gives the
    // ascending key order the reply promises.
    nlohmann::ordered_json row;
    row["default_on"] = entry.default_on;
    row["describe"] = entry.describe;
    row["id"] = entry.id.key();
    row["safety"] = safety_name(entry.safety);
    row["slug"] = entry.slug;
    rows.push_back(std::move(row));
  }
  return compact_json(rows);
}

}  // namespace korvane::desktop
