// The sample home that scripts/sample-home builds must give real rows in
// every install list, so the application can be tried without accounts.

#include <gtest/gtest.h>

#include "platform/fake_tool.hpp"
#include "platform/process.hpp"
#include "platform/system_tools.hpp"
#include "profiles/installs.hpp"
#include "support/temp_home.hpp"

namespace tandrel::profiles {
namespace {

namespace fs = std::filesystem;
using testing::FakeTool;
using testing::TempHome;

template <class T>
std::vector<std::string> ids_of(const Result<std::vector<T>>& list) {
    EXPECT_TRUE(list) << list.error();
    std::vector<std::string> ids;
    if (list)
        for (const T& install : *list) ids.push_back(install.id);
    return ids;
}

TEST(SampleHome, ListsTheProgramsOwnFoldersAndTwoProfilesOfEach) {
    TempHome home;
    const fs::path sample = home / "sample";
    auto built = platform::run_process(
        {"/bin/bash", {std::string(TANDREL_SOURCE_DIR) + "/scripts/sample-home", sample.string()}});
    ASSERT_TRUE(built) << built.error();
    ASSERT_TRUE(built->succeeded()) << built->err;

    home.set_env("HOME", sample.string());
    home.set_env("TANDREL_APPS_ROOT", (sample / ".sample-system/Applications").string());
    FakeTool ps(home.path(), "ps");  // no instance of the sample apps is running
    platform::SystemTools tools = platform::default_system_tools();
    tools.ps = ps.path();
    const platform::ScopedSystemTools fakes(tools);

    EXPECT_EQ(ids_of(list_desktop_installs()),
              (std::vector<std::string>{"default", "profile:work", "profile:research"}));
    EXPECT_EQ(ids_of(list_codex_installs()),
              (std::vector<std::string>{"default", "profile:work", "profile:side-project"}));
    EXPECT_EQ(ids_of(list_code_installs()),
              (std::vector<std::string>{"default", "profile:work", "profile:research",
                                        "profile:side-project", "disk:scratch"}));
    auto desktop = list_desktop_installs();
    ASSERT_TRUE(desktop);
    EXPECT_EQ((*desktop)[0].app_path, (sample / ".sample-system/Applications/Claude.app").string());
    for (const DesktopInstall& install : *desktop)
        EXPECT_TRUE(fs::is_directory(install.data_dir)) << install.data_dir;

    // A folder that already holds something is never written into.
    auto again = platform::run_process(
        {"/bin/bash", {std::string(TANDREL_SOURCE_DIR) + "/scripts/sample-home", sample.string()}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 1);
}

}  // namespace
}  // namespace tandrel::profiles
