/*
 * Checks list_extensions_in_dir. It lists the folders in "Claude Extensions" as extension ids and
 * marks each one by whether "Claude Extensions Settings" holds a matching <id>.json.
 */
#include "library/extensions.hpp"

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace tandrel::library {
namespace {

namespace fs = std::filesystem;
using testing::make_link;
using testing::TempHome;
using testing::write_file;

// Flattens entries into id and settings-flag pairs; a failed listing fails the test and yields no
// pairs.
std::vector<std::pair<std::string, bool>> listed(const fs::path& data) {
    std::vector<std::pair<std::string, bool>> out;
    const auto entries = list_extensions_in_dir(data);
    EXPECT_TRUE(entries) << entries.error();
    if (entries)
        for (const auto& e : *entries) out.emplace_back(e.id, e.has_settings);
    return out;
}

TEST(ListExtensionsInDir, ListsRealFoldersInIdOrder) {
    TempHome home;
    const fs::path data = home / "Claude";
    // A missing extensions folder lists as empty, not as an error.
    EXPECT_TRUE(listed(data).empty());  // no "Claude Extensions"
    fs::create_directories(data / "Claude Extensions");
    EXPECT_TRUE(listed(data).empty());

    fs::create_directories(data / "Claude Extensions/zeta");
    fs::create_directories(data / "Claude Extensions/Alpha");
    fs::create_directories(data / "Claude Extensions/beta");
    write_file(data / "Claude Extensions/stray.json", "{}");
    fs::create_directories(home / "other/linked");
    make_link((home / "other/linked").string(), data / "Claude Extensions/linked");
    write_file(data / "Claude Extensions Settings/beta.json", "{}");
    write_file(home / "settings.json", "{}");
    make_link((home / "settings.json").string(), data / "Claude Extensions Settings/zeta.json");
    write_file(data / "Claude Extensions Settings/orphan.json", "{}");

    const std::vector<std::pair<std::string, bool>> want = {
        {"Alpha", false}, {"beta", true}, {"zeta", true}};
    EXPECT_EQ(listed(data), want);
}

TEST(ListExtensionsInDir, FollowsALinkedExtensionsFolder) {
    TempHome home;
    fs::create_directories(home / "pool/ext-a");
    // A link standing for the extensions folder itself is followed, unlike links inside it.
    make_link((home / "pool").string(), home / "Claude/Claude Extensions");
    const std::vector<std::pair<std::string, bool>> want = {{"ext-a", false}};
    EXPECT_EQ(listed(home / "Claude"), want);
}

TEST(ListExtensionsInDir, FailsWhenTheFolderCannotBeListed) {
    TempHome home;
    // A file in the folder's place makes the listing fail rather than come back empty.
    write_file(home / "Claude/Claude Extensions", "a file");
    EXPECT_EQ(list_extensions_in_dir(home / "Claude").error(),
              "Read extension directory: Not a directory (os error 20)");
}

}  // namespace
}  // namespace tandrel::library
