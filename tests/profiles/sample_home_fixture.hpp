#pragma once
// HOME set to the sample home that scripts/sample-home builds, its own
// applications folder in force and a fake ps, so no instance of the sample
// apps counts as running.

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/fake_tool.hpp"
#include "platform/process.hpp"
#include "platform/system_tools.hpp"
#include "support/temp_home.hpp"

namespace tandrel::testing {

struct SampleHome : ::testing::Test {
    // Runs scripts/sample-home for `folder`.
    static Result<platform::ProcessOutcome> build_sample_home(const std::filesystem::path& folder) {
        return platform::run_process(
            {"/bin/bash",
             {std::string(TANDREL_SOURCE_DIR) + "/scripts/sample-home", folder.string()}});
    }

    void SetUp() override {
        auto built = build_sample_home(sample);
        ASSERT_TRUE(built) << built.error();
        ASSERT_TRUE(built->succeeded()) << built->err;

        home.set_env("HOME", sample.string());
        home.set_env("TANDREL_APPS_ROOT", (sample / ".sample-system/Applications").string());
        ps.emplace(home.path(), "ps");
        platform::SystemTools tools = platform::default_system_tools();
        tools.ps = ps->path();
        fakes.emplace(tools);
    }

    TempHome home;
    std::filesystem::path sample = home / "sample";
    std::optional<FakeTool> ps;
    std::optional<platform::ScopedSystemTools> fakes;
};

}  // namespace tandrel::testing
