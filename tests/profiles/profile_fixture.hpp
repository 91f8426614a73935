#pragma once
// A home for the profile commands: HOME, an applications folder standing in
// for /Applications, TMPDIR inside the home, the stand-ins of libexec/ for
// osacompile, PlistBuddy and xattr, and recording fakes for open and for the
// process-table tools (so nothing counts as running unless a test says so).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/fake_tool.hpp"
#include "platform/system_tools.hpp"
#include "profiles/registry.hpp"
#include "support/temp_home.hpp"

namespace tandrel::testing {

struct ProfileHome : ::testing::Test {
    ProfileHome()
        : apps(home / "System Apps"),
          tools_dir(home / "tools"),
          open(tools_dir, "open"),
          ps(tools_dir, "ps"),
          lsof(tools_dir, "lsof"),
          mdfind(tools_dir, "mdfind") {
        home.set_env("TANDREL_APPS_ROOT", apps.string());
        home.set_env("TMPDIR", (home / "tmp").string());
        std::filesystem::create_directories(apps);
        std::filesystem::create_directories(home / "tmp");
        platform::SystemTools t = platform::default_system_tools();
        t.open = open.path();
        t.ps = ps.path();
        t.lsof = lsof.path();
        t.mdfind = mdfind.path();
        tools.emplace(t);
    }

    // A bundle with Contents/Resources holding the given files.
    static void make_app(const std::filesystem::path& app,
                         std::initializer_list<const char*> resources = {}) {
        std::filesystem::create_directories(app / "Contents/Resources");
        for (const char* name : resources)
            write_file(app / "Contents/Resources" / name, std::string("icon of ") + name);
    }

    // Replaces one tool of the table in force.
    void use_tool(platform::Path platform::SystemTools::*tool, const std::filesystem::path& at) {
        platform::SystemTools t = platform::system_tools();
        t.*tool = at;
        tools.reset();
        tools.emplace(t);
    }

    // Changes the first entry of the saved registry.
    void edit_registry(const std::function<void(profiles::RegistryProfile&)>& change) {
        auto registry = profiles::load_registry();
        ASSERT_TRUE(registry);
        change(registry->profiles.at(0));
        ASSERT_TRUE(profiles::save_registry(*registry));
    }

    nlohmann::json registry_json() const {
        return nlohmann::json::parse(read_file(home / ".config/orvane/profiles.json"));
    }

    std::string bundle_id(const std::filesystem::path& launcher) const {
        const std::string plist = read_file(launcher / "Contents/Info.plist");
        const auto key = plist.find("<key>CFBundleIdentifier</key>");
        if (key == std::string::npos) return {};
        const auto open_tag = plist.find("<string>", key) + 8;
        return plist.substr(open_tag, plist.find("</string>", open_tag) - open_tag);
    }

    std::string launcher_script_of(const std::filesystem::path& launcher) const {
        return read_file(launcher / "Contents/Resources/Scripts/main.applescript");
    }

    TempHome home;
    std::filesystem::path apps;
    std::filesystem::path tools_dir;
    FakeTool open;
    FakeTool ps;
    FakeTool lsof;
    FakeTool mdfind;
    std::optional<platform::ScopedSystemTools> tools;
};

}  // namespace tandrel::testing
