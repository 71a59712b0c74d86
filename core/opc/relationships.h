// Relationships parts: the strict parse of one part and the rules that every
// relationship of a package must pass.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vocabulary/progress_callback.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::opc {

// Member names lower-cased in ASCII -> names as stored, directories included.
using NameMap = std::map<std::string, std::string>;

struct Relationship {
  std::string id;
  std::string type;
  // Internal: the resolved, lower-cased part name. External: the Target as
  // written (after attribute-value normalization).
  std::string target;
  bool external = false;
};

using RelationshipsById = std::map<std::string, Relationship>;

struct RelationshipPart {
  std::string source;  // the described part; empty for the package itself
  RelationshipsById relationships;
  std::uint64_t external_count = 0;
};

// Parses one relationships part. `counter` runs over every part the caller
// parses, so that Limits::relationships bounds them together.
Result<RelationshipPart> parse_relationships(std::string_view rels_name, std::string_view bytes,
                                             const NameMap& names, const Limits& limits,
                                             ProgressCallback& progress, std::uint64_t& counter);

// True for content and relationship types of signatures, add-ins and macro
// sheets (ASCII case ignored). VBA projects are not among them.
bool is_signature_or_macro_type(std::string_view type);

// The relationships of the Transitional officeDocument type, in Id order.
std::vector<const Relationship*> office_document_relationships(const RelationshipsById& relationships);

}  // namespace korvane::opc
