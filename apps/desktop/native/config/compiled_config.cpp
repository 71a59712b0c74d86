/*
 * Builds the app configuration and splices the embedded scripts' hashes into the page's security
 * policy.
 */
#include "config/compiled_config.h"

namespace korvane::desktop {

std::string policy_with_script_hashes(std::string_view policy, const EmbeddedAssets& assets) {
  constexpr std::string_view kDirective = "script-src 'self'";
  std::string result(policy);
  std::size_t at = result.find(kDirective);
  // A policy without this directive comes back unchanged, with no hashes added.
  if (at == std::string::npos) return result;
  std::string hashes;
  for (std::string_view hash : assets.script_hashes) {
    hashes += ' ';
    hashes += hash;
  }
  // Only the first match gets the hashes, right after 'self', so hashes 'a' and 'b' give
  // script-src 'self' 'a' 'b' and later directives stay untouched.
  result.insert(at + kDirective.size(), hashes);
  return result;
}

AppConfig build_app_config(const EmbeddedAssets& assets) {
  AppConfig config;
  config.assets = &assets;
  config.page_policy = policy_with_script_hashes(kContentSecurityPolicy, assets);
  return config;
}

}  // namespace korvane::desktop
