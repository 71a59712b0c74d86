// Everything the window shell needs to know about the application, fixed
// when it is built: identity, the one window and the page's security policy.
#pragma once

#include <string>
#include <string_view>

#include "assets/embedded_assets.h"

namespace korvane::desktop {

struct Identity {
  std::string_view product_name = "Korvane";
  std::string_view version = "0.1.0";
  std::string_view identifier = "com.haldrin.korvane";
  // The program name: the web view keeps the page's stored data under it, so
  // it must not follow the binary's file name.
  std::string_view program_name = "korvane";
};

struct WindowConfig {
  std::string_view label = "main";
  std::string_view title = "Korvane";
  std::string_view page = "index.html";
  int width = 1160;
  int height = 700;
  int min_width = 860;
  int min_height = 560;
};

// The page's own origin: pages are served only from here, and navigation
// never leaves it.
inline constexpr std::string_view kAppScheme = "korvane";
inline constexpr std::string_view kAppOrigin = "korvane://app";

// Scripts from the page's own files only; inline styles are allowed.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'";

struct AppConfig {
  Identity identity;
  WindowConfig window;
  const EmbeddedAssets* assets = nullptr;
  // The policy sent with the page's HTML: kContentSecurityPolicy with the
  // script hashes added to its script sources.
  std::string page_policy;
};

// The policy with each hash appended to the "script-src" directive.
std::string policy_with_script_hashes(std::string_view policy, const EmbeddedAssets& assets);

// The configuration of this build, over the given page files.
AppConfig build_app_config(const EmbeddedAssets& assets);

}  // namespace korvane::desktop
