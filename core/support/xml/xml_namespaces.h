// Namespace scopes as a reader tracks them: the bindings that start and
// empty tags declare, in force until the element ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/xml/xml_error.h"

namespace korvane::xml {

inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";
// Declared bindings that may be in scope at once.
inline constexpr std::size_t kMaxNamespaceBindings = 128;

enum class PrefixState : std::uint8_t {
  Unbound,     // no namespace applies
  Bound,       // bound to namespace_uri
  Undeclared,  // a prefix that no declaration in scope binds
};

struct ResolvedName {
  PrefixState state = PrefixState::Unbound;
  std::string_view namespace_uri;  // the declaration's raw value when Bound
  std::string_view local_name;     // after the first ':', or the whole name
};

class NamespaceScopes {
 public:
  // Takes in the "xmlns" and "xmlns:p" attributes of a start or empty tag
  // as a new innermost scope. Namespace errors:
  //   "the namespace prefix 'xml' cannot be bound to 'URI'"
  //   "the namespace prefix 'xmlns' cannot be bound to 'URI'"
  //   "the namespace prefix 'P' cannot be bound to '<XML namespace>'"
  //   "the namespace prefix 'P' cannot be bound to '<xmlns namespace>'"
  //   "too many namespace bindings in scope (more than 128)"
  // Attribute reading stops quietly at a malformed attribute; the caller's
  // own attribute walk reports it.
  XmlStatus push(std::string_view tag_raw, std::size_t name_length);
  // Drops the innermost scope.
  void pop();

  // Element names take the default namespace when they have no prefix;
  // attribute names never do.
  ResolvedName resolve_element(std::string_view qualified_name) const;
  ResolvedName resolve_attribute(std::string_view qualified_name) const;

 private:
  struct Binding {
    std::size_t prefix_start, prefix_length;  // in storage_
    std::size_t value_start, value_length;
    std::size_t level;
  };
  ResolvedName resolve(std::string_view qualified_name, bool use_default) const;

  std::string storage_;
  std::vector<Binding> bindings_;
  std::size_t level_ = 0;
};

}  // namespace korvane::xml
