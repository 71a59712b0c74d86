/*
 * Keeps a stack of namespace declarations, storing every prefix and its URI side by side in one
 * string and each binding's offsets and nesting level in a vector. push raises the level and
 * appends that tag's declarations. pop drops the bindings of the current level and lowers it, so
 * calls must pair with element nesting. Resolution searches bindings innermost first, then falls
 * back to the fixed xml and xmlns prefixes.
 */
#include "support/xml/xml_namespaces.h"

#include "support/text.h"
#include "support/xml/xml_attributes.h"

namespace korvane::xml {
namespace {

XmlError namespace_error(std::string text) { return XmlError{XmlError::Kind::Namespace, std::move(text)}; }

XmlError cannot_bind(std::string_view prefix, std::string_view uri) {
  return namespace_error("the namespace prefix '" + text::excerpt(prefix) + "' cannot be bound to '" +
                         text::excerpt(uri) + "'");
}

}  // namespace

XmlStatus NamespaceScopes::push(std::string_view tag_raw, std::size_t name_length) {
  // The level rises before any error return, so bindings already appended by a failing push carry
  // it and a later pop removes them.
  ++level_;
  AttributeIterator attributes(tag_raw, name_length, false);
  while (auto item = attributes.next()) {
    if (!item->ok()) break;
    const Attribute& attribute = item->value();
    std::string_view prefix;
    if (attribute.name == "xmlns") {
      prefix = {};
    } else if (attribute.name.starts_with("xmlns:") && attribute.name.size() > 6) {
      prefix = attribute.name.substr(6);
    } else {
      continue;
    }
    const std::string_view uri = attribute.raw_value;
    // True only for the prefixed form; the default declaration "xmlns" has exactly 5 bytes and
    // skips these checks.
    if (attribute.name.size() > 5) {
      if (prefix == "xml") {
        if (uri != kXmlNamespace) return cannot_bind("xml", uri);
        // Not stored, because resolve already maps xml to this URI.
        continue;  // already bound so
      }
      if (prefix == "xmlns") return cannot_bind("xmlns", uri);
      if (uri == kXmlNamespace || uri == kXmlnsNamespace) return cannot_bind(prefix, uri);
    }
    // Checked before appending, so at most 128 bindings are in scope and the 129th fails the push.
    if (bindings_.size() == kMaxNamespaceBindings) {
      return namespace_error("too many namespace bindings in scope (more than 128)");
    }
    // Offsets rather than views, because appending may reallocate storage_. For example, with
    // storage_ empty, xmlns:x="u" gives prefix 0+1 and value 1+1.
    Binding binding{storage_.size(), prefix.size(), storage_.size() + prefix.size(), uri.size(), level_};
    storage_.append(prefix);
    storage_.append(uri);
    bindings_.push_back(binding);
  }
  return {};
}

void NamespaceScopes::pop() {
  while (!bindings_.empty() && bindings_.back().level == level_) {
    // Bindings are appended in level order, so the current level's bindings sit at the back.
    // Truncating to the prefix_start of each one drops its bytes too.
    storage_.resize(bindings_.back().prefix_start);
    bindings_.pop_back();
  }
  // Keeps an unmatched pop at level 0 from wrapping the counter.
  if (level_ > 0) --level_;
}

ResolvedName NamespaceScopes::resolve_element(std::string_view qualified_name) const {
  return resolve(qualified_name, true);
}

ResolvedName NamespaceScopes::resolve_attribute(std::string_view qualified_name) const {
  return resolve(qualified_name, false);
}

ResolvedName NamespaceScopes::resolve(std::string_view qualified_name, bool use_default) const {
  const std::size_t colon = qualified_name.find(':');
  const bool has_prefix = colon != std::string_view::npos;
  const std::string_view prefix = has_prefix ? qualified_name.substr(0, colon) : std::string_view();
  ResolvedName result;
  result.local_name = has_prefix ? qualified_name.substr(colon + 1) : qualified_name;
  // Unprefixed attributes are Unbound without a search. Unprefixed elements go on to match the
  // empty prefix that push stores for "xmlns".
  if (!has_prefix && !use_default) return result;  // Unbound
  // Searching from the back lets an inner declaration shadow an outer one of the same prefix.
  for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding) {
    const std::string_view bound_prefix(storage_.data() + binding->prefix_start, binding->prefix_length);
    if (bound_prefix != prefix) continue;
    const std::string_view uri(storage_.data() + binding->value_start, binding->value_length);
    if (uri.empty()) {
      // xmlns="" undoes the default namespace; xmlns:p="" undeclares p.
      result.state = has_prefix ? PrefixState::Undeclared : PrefixState::Unbound;
    } else {
      result.state = PrefixState::Bound;
      // The view points into storage_ and stays valid only until a push or pop changes it.
      result.namespace_uri = uri;
    }
    return result;
  }
  if (!has_prefix) return result;  // no default namespace in scope
  // Reached only when no declaration binds these prefixes; push never stores one for xml and
  // rejects one for xmlns.
  if (prefix == "xml") {
    result.state = PrefixState::Bound;
    result.namespace_uri = kXmlNamespace;
  } else if (prefix == "xmlns") {
    result.state = PrefixState::Bound;
    result.namespace_uri = kXmlnsNamespace;
  } else {
    result.state = PrefixState::Undeclared;
  }
  return result;
}

}  // namespace korvane::xml
