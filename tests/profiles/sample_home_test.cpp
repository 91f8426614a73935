// The sample home that scripts/sample-home builds must give real rows in
// every install list, so the application can be tried without accounts.

#include <gtest/gtest.h>

#include "profiles/installs.hpp"
#include "profiles/sample_home_fixture.hpp"

namespace tandrel::profiles {
namespace {

namespace fs = std::filesystem;
using testing::SampleHome;

template <class T>
std::vector<std::string> ids_of(const Result<std::vector<T>>& list) {
    EXPECT_TRUE(list) << list.error();
    std::vector<std::string> ids;
    if (list)
        for (const T& install : *list) ids.push_back(install.id);
    return ids;
}

TEST_F(SampleHome, ListsTheProgramsOwnFoldersAndTwoProfilesOfEach) {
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
    auto again = build_sample_home(sample);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 1);
}

}  // namespace
}  // namespace tandrel::profiles
