/*
 * Covers locating the skills-plugin account folder and reading its manifest.json.
 * find_skills_combo_dir walks device folders and then account folders under
 * local-agent-mode-sessions/skills-plugin. It returns the account folder with the newest
 * modification time, no folder when there is none, or an error naming a folder it could not list.
 * read_skills_manifest turns a missing or blank manifest into an empty skills list and reports
 * read and parse failures with the file path.
 */
#include "library/cowork_skills.hpp"

#include <sys/time.h>

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace tandrel::library {
namespace {

namespace fs = std::filesystem;
using testing::make_link;
using testing::TempHome;
using testing::write_file;

// Sets access and modification times to the same whole second; the test stops at once if utimes
// fails.
void set_mtime(const fs::path& p, long seconds) {
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(p.c_str(), times), 0);
}

TEST(FindSkillsComboDir, PicksTheNewestAccountFolder) {
    TempHome home;
    const fs::path data = home / "Claude";
    // A missing skills-plugin folder is success with no folder, not an error.
    EXPECT_EQ(find_skills_combo_dir(data).value(), std::nullopt);

    const fs::path plugin = data / "local-agent-mode-sessions/skills-plugin";
    write_file(plugin / "loose.json", "{}");
    write_file(plugin / "dev/loose.json", "{}");
    EXPECT_EQ(find_skills_combo_dir(data).value(), std::nullopt);  // files only

    fs::create_directories(plugin / "dev/older");
    fs::create_directories(home / "elsewhere/newer");
    make_link((home / "elsewhere").string(), plugin / "linked-dev");
    set_mtime(plugin / "dev/older", 1'000);
    set_mtime(home / "elsewhere/newer", 2'000);
    // The linked device folder is followed, and the newer time, 2,000 against 1,000, wins.
    EXPECT_EQ(find_skills_combo_dir(data).value(), plugin / "linked-dev/newer");

    // Equal times: the account folder met first in listing order stays.
    set_mtime(home / "elsewhere/newer", 1'000);
    std::optional<fs::path> first;
    // Listing order is not sorted, so the expected winner is found by the same walk: the first
    // account folder met under the device folders.
    for (const auto& device : fs::directory_iterator(plugin)) {
        if (!device.is_directory()) continue;
        for (const auto& account : fs::directory_iterator(device.path()))
            if (!first && account.is_directory()) first = account.path();
    }
    EXPECT_EQ(find_skills_combo_dir(data).value(), first);
}

TEST(FindSkillsComboDir, FailsWhenSkillsPluginCannotBeListed) {
    TempHome home;
    // A file where the folder should be makes listing fail instead of counting as missing.
    write_file(home / "Claude/local-agent-mode-sessions/skills-plugin", "not a folder");
    EXPECT_EQ(find_skills_combo_dir(home / "Claude").error(),
              "Read " + (home / "Claude/local-agent-mode-sessions/skills-plugin").string() +
                  ": Not a directory (os error 20)");
}

TEST(ReadSkillsManifest, MissingOrBlankIsAnEmptyCatalogue) {
    TempHome home;
    const fs::path combo = home / "combo";
    const nlohmann::json empty = {{"skills", nlohmann::json::array()}};
    EXPECT_EQ(read_skills_manifest(combo), empty);
    write_file(combo / "manifest.json", "  \n\t ");
    EXPECT_EQ(read_skills_manifest(combo), empty);
    write_file(combo / "manifest.json", R"([1, 2])");
    // Any non-blank JSON is returned as parsed, even when it is not an object.
    EXPECT_EQ(read_skills_manifest(combo), nlohmann::json::parse("[1,2]"));
    write_file(combo / "manifest.json", R"({"skills": [{"skillId": "a"}], "lastUpdated": 5})");
    EXPECT_EQ((*read_skills_manifest(combo))["skills"].size(), 1u);
}

TEST(ReadSkillsManifest, ReportsReadAndParseFailures) {
    TempHome home;
    const std::string file = (home / "combo/manifest.json").string();
    write_file(home / "combo/manifest.json", "{");
    const auto parsed = read_skills_manifest(home / "combo");
    ASSERT_FALSE(parsed);
    EXPECT_TRUE(parsed.error().starts_with("Parse " + file + ": ")) << parsed.error();
    fs::remove(file);
    // A folder in the manifest's place fails at the read, before any parsing.
    fs::create_directories(file);
    EXPECT_EQ(read_skills_manifest(home / "combo").error(),
              "Read " + file + ": Is a directory (os error 21)");
}

}  // namespace
}  // namespace tandrel::library
