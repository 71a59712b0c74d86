#include "batch/identity.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "support/file.h"

namespace korvane::batch {

namespace {

std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  if (!check_path(path)) return std::nullopt;
  const char* spelled = path.empty() ? "." : path.c_str();
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(spelled, nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::filesystem::path(resolved.get());
}

// The path made of the first `count` pieces.
std::filesystem::path leading_pieces(const std::vector<PathComponent>& components, std::size_t count) {
  std::filesystem::path result;
  for (std::size_t i = 0; i < count; ++i) {
    switch (components[i].kind) {
      case PathComponent::Kind::root: result = "/"; break;
      case PathComponent::Kind::current: result /= "."; break;
      case PathComponent::Kind::parent: result /= ".."; break;
      case PathComponent::Kind::name: result /= components[i].name; break;
    }
  }
  return result;
}

}  // namespace

std::filesystem::path identity(const std::filesystem::path& path) {
  const std::vector<PathComponent> components = path_components(path.native());
  std::size_t existing = components.size();  // how many leading pieces are tried
  std::filesystem::path current = path;
  for (;;) {
    if (std::optional<std::filesystem::path> resolved = canonical_path(current)) {
      for (std::size_t i = existing; i < components.size(); ++i) *resolved /= components[i].name;
      return *resolved;
    }
    // Only an ordinary name can be missing; the empty path has been tried as
    // the current folder, and ".." or the root has nothing above it to try.
    if (existing == 0 || components[existing - 1].kind != PathComponent::Kind::name) return path;
    --existing;
    current = leading_pieces(components, existing);
  }
}

bool is_new_identity(IdentitySet& seen, const std::filesystem::path& path) {
  return seen.insert(identity(path).native()).second;
}

}  // namespace korvane::batch
