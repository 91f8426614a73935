// The sample home gives the profile statistics real figures: the default
// install with one account and recent code-panel sessions, WORK with several
// accounts, Research with none.

#include <gtest/gtest.h>

#include "profiles/profile_stats.hpp"
#include "profiles/sample_home_fixture.hpp"

namespace tandrel::profiles {
namespace {

using testing::SampleHome;

// get_profile_stats takes "default" for the main install and "profile:<name>" for a named profile.
// Every figure checked here comes from what scripts/sample-home built in SetUp.
TEST_F(SampleHome, ProfileStatisticsShowTheSampleFigures) {
    const auto main = get_profile_stats("default");
    ASSERT_TRUE(main) << main.error();
    EXPECT_TRUE(main->account_id && main->org_id && main->device_id);
    EXPECT_GT(main->tokens_today, 0u);
    ASSERT_EQ(main->identities.size(), 1u);
    EXPECT_TRUE(main->identities[0].is_owner);
    EXPECT_EQ(main->identities[0].agent_session_count, 3u);
    // All ten code-panel sessions fall in the last seven days and three in the last five hours.
    EXPECT_EQ(main->code_session_count, 10u);
    EXPECT_EQ(main->code_sessions_last_5h, 3u);
    EXPECT_EQ(main->code_sessions_last_7d, 10u);
    EXPECT_EQ(main->top_model_last_7d, "opus-4");
    EXPECT_EQ(main->code_recent_cwds, (std::vector<std::string>{(sample / "code/site").string()}));
    EXPECT_EQ(main->extension_count, 2u);
    EXPECT_EQ(main->cowork_skill_count, 2u);
    EXPECT_EQ(main->ssh_remote_count, 2u);
    EXPECT_TRUE(main->disk_bytes && main->code_panel_bytes && main->cowork_agent_bytes);

    // Identities keep a fixed order, with the owner first.
    const auto work = get_profile_stats("profile:work");
    ASSERT_TRUE(work) << work.error();
    ASSERT_EQ(work->identities.size(), 3u);
    EXPECT_TRUE(work->identities[0].is_owner);
    EXPECT_EQ(work->identities[1].account_name, "Jordan Lee");
    EXPECT_EQ(work->identities[2].last_activity_ms, std::nullopt);  // never ran anything
    EXPECT_EQ(work->cowork_session_count, 2u);
    EXPECT_EQ(work->code_sessions_last_5h, 1u);

    const auto research = get_profile_stats("profile:research");
    ASSERT_TRUE(research) << research.error();
    // A profile without accounts gives no identities and no account id. Its code-panel size is
    // absent rather than zero, while its session count is 0.
    EXPECT_TRUE(research->identities.empty());
    EXPECT_EQ(research->account_id, std::nullopt);
    EXPECT_EQ(research->code_session_count, 0u);
    EXPECT_EQ(research->code_panel_bytes, std::nullopt);
}

}  // namespace
}  // namespace tandrel::profiles
