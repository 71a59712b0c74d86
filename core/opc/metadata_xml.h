// The strict, bounded reader for the small XML parts that describe a
// package: "[Content_Types].xml", relationships parts and the workbook part.
// It refuses anything beyond plain, well-formed, namespace-correct UTF-8 XML
// and hands every element, with expanded names, to a handler.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/xml/xml_namespaces.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::opc {

struct XmlBudget {
  std::string label;  // placed before the limit messages: "metadata", "workbook"
  std::uint64_t max_bytes = 0;
  std::uint64_t max_events = 0;  // the end-of-input event included
  std::uint64_t max_depth = 0;   // elements open at once
  std::string part;    // the part's name, for refusals of its text; the label stands in when empty

  // "[Content_Types].xml" and relationships parts, named `part`.
  static XmlBudget metadata(const Limits& limits, std::string part);
  // The main workbook part, named `part`.
  static XmlBudget workbook(const Limits& limits, std::string part);
};

// A namespace (empty when none applies) and a local name.
struct ExpandedName {
  std::string ns;
  std::string local;
};

struct ExpandedNameView {
  std::string_view ns;
  std::string_view local;
};

// Orders by namespace bytes, then local-name bytes; also finds by views.
struct ExpandedNameLess {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    const int by_ns = std::string_view(a.ns).compare(std::string_view(b.ns));
    return by_ns != 0 ? by_ns < 0 : std::string_view(a.local) < std::string_view(b.local);
  }
};

// Attribute values after XML 1.0 normalization, keyed by expanded name.
// Namespace declarations are not in it.
using AttributeMap = std::map<ExpandedName, std::string, ExpandedNameLess>;

// One start or empty-element tag as the handler sees it.
struct XmlElement {
  std::size_t depth;  // elements open around it; 0 for the root
  std::string_view ns;
  std::string_view local;
  const AttributeMap& attributes;
  std::span<const ExpandedName> open;  // enclosing elements, outermost first
};

using ElementHandler = std::function<Status(const XmlElement&)>;

// Reads a whole part strictly. Reports progress (stage Reading) before every
// event; a false answer ends the read with Error::Cancelled. A handler's
// error ends the read with that error.
Status read_metadata_xml(std::string_view bytes, const XmlBudget& budget, ProgressCallback& progress,
                         const ElementHandler& handler);

// The value stored under (ns, local); absent: "missing <local> attribute".
Result<std::string_view> required_attribute(const AttributeMap& attributes, std::string_view ns,
                                            std::string_view local);

// The unprefixed TargetMode attribute, if any.
std::optional<std::string_view> target_mode(const AttributeMap& attributes);

// The namespace of a resolved name: empty when unbound, a copy of the bound
// namespace, or "undeclared XML namespace prefix".
Result<std::string> namespace_of(const xml::ResolvedName& name);

}  // namespace korvane::opc
