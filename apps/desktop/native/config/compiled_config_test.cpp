/*
 * Checks that the script hashes land in the script-src directive only, both for this build's
 * embedded assets and for two given hashes, and pins the window size defaults.
 */
#include "config/compiled_config.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace korvane::desktop {
namespace {

// The policy of this build carries the hash of every script of the page.
TEST(CompiledConfig, ThePagePolicyAllowsEveryCompiledScript) {
  const EmbeddedAssets& assets = embedded_assets();
  // Without at least one hash, the starts_with check below could not find a 'sha256- source right
  // after 'self'.
  ASSERT_FALSE(assets.script_hashes.empty());
  const std::string policy = build_app_config(assets).page_policy;
  EXPECT_TRUE(policy.starts_with("default-src 'self'; script-src 'self' 'sha256-")) << policy;
  EXPECT_TRUE(policy.ends_with("; style-src 'self' 'unsafe-inline'")) << policy;
  for (const std::string_view hash : assets.script_hashes) {
    // The leading space makes each hash match as a separate source in the policy.
    EXPECT_NE(policy.find(" " + std::string(hash)), std::string::npos) << hash;
  }
}

TEST(CompiledConfig, TheHashesGoIntoTheScriptSourcesOnly) {
  const std::string_view hashes[] = {"'sha256-AAA='", "'sha256-BBB='"};
  const EmbeddedAssets assets{{}, hashes};
  EXPECT_EQ(policy_with_script_hashes(kContentSecurityPolicy, assets),
            "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; style-src 'self' 'unsafe-inline'");
  // Pins the base policy's length, so any change to kContentSecurityPolicy must be made here too.
  EXPECT_EQ(kContentSecurityPolicy.size(), 71u);
  WindowConfig window;
  EXPECT_EQ(std::make_pair(window.width, window.height), std::make_pair(1160, 700));
  EXPECT_EQ(std::make_pair(window.min_width, window.min_height), std::make_pair(860, 560));
}

}  // namespace
}  // namespace korvane::desktop
