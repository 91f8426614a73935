// The sample home must give every Claude Desktop profile real statistics, so
// the profile detail can be tried without accounts.

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/fake_tool.hpp"
#include "platform/process.hpp"
#include "platform/system_tools.hpp"
#include "profiles/profile_stats.hpp"
#include "support/temp_home.hpp"

namespace tandrel::profiles {
namespace {

namespace fs = std::filesystem;

TEST(SampleHome, EveryDesktopProfileHasStatistics) {
    testing::TempHome home;
    const fs::path sample = home / "sample";
    auto built = platform::run_process(
        {"/bin/bash", {std::string(TANDREL_SOURCE_DIR) + "/scripts/sample-home", sample.string()}});
    ASSERT_TRUE(built) << built.error();
    ASSERT_TRUE(built->succeeded()) << built->err;

    home.set_env("HOME", sample.string());
    home.set_env("TANDREL_APPS_ROOT", (sample / ".sample-system/Applications").string());
    testing::FakeTool ps(home.path(), "ps");
    platform::SystemTools tools = platform::default_system_tools();
    tools.ps = ps.path();
    const platform::ScopedSystemTools fakes(tools);

    const auto installs = list_desktop_installs();
    ASSERT_TRUE(installs) << installs.error();
    ASSERT_GE(installs->size(), 3u);
    for (const auto& install : *installs) {
        const auto s = get_profile_stats(install.id);
        ASSERT_TRUE(s) << s.error();
        SCOPED_TRACE(install.id);
        EXPECT_TRUE(s->account_id && s->org_id && s->device_id && s->tokens_today_date);
        EXPECT_GT(s->tokens_today, 0u);
        EXPECT_GE(s->identities.size(), 2u);
        EXPECT_TRUE(s->identities.front().is_owner);
        EXPECT_GT(s->cowork_session_count, 0u);
        EXPECT_GT(s->code_session_count, 0u);
        EXPECT_GT(s->code_sessions_last_7d, 0u);
        EXPECT_GT(s->code_sessions_last_30d, s->code_sessions_last_7d);
        EXPECT_TRUE(s->top_model_last_7d);
        EXPECT_FALSE(s->code_recent_cwds.empty());
        EXPECT_GT(s->extension_count, 0u);
        EXPECT_GT(s->mcp_server_count, 0u);
        EXPECT_EQ(s->cowork_skill_count, 3u);
        EXPECT_GT(s->ssh_remote_count, 0u);
        EXPECT_TRUE(s->disk_bytes && s->code_panel_bytes && s->cowork_agent_bytes);
    }
    // The code-panel workspace of the profile whose folder sorts last is linked
    // to the default one.
    const auto last = std::ranges::max(*installs, {}, &DesktopInstall::data_dir);
    for (const auto& install : *installs)
        EXPECT_EQ(get_profile_stats(install.id)->link_group.has_value(), install.id == last.id)
            << install.id;
}

}  // namespace
}  // namespace tandrel::profiles
