// One planned change of one package part, as the in-memory edits apply it.
#pragma once

#include <string>
#include <variant>

#include "sheet/sheet_op.h"

namespace korvane {

// One planned change of one package part. edit_parts handles each kind of
// action with std::visit: a kind added here does not compile until it is
// handled there.
struct Edit {
  struct RemovePart {};
  struct RemoveContentTypeOverride {};
  struct RemoveRelationshipsTo {};
  struct SetRootAttribute { std::string name, value; };
  struct RemoveRootAttribute { std::string name; };
  struct Replace { std::string bytes; };
  struct StripElement { std::string element; };  // an element's local name
  struct Sheet { SheetOp op; };
  using Action = std::variant<RemovePart, RemoveContentTypeOverride, RemoveRelationshipsTo,
                              SetRootAttribute, RemoveRootAttribute, Replace, StripElement, Sheet>;

  std::string part;  // the part's name as the planner found it
  Action action;
};

}  // namespace korvane
