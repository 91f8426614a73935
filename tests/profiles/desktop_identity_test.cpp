/*
 * Tests that read_account_id and read_org_id take identifiers from JSON files in a given data
 * folder. Each returns an empty optional when the file is missing or its content does not fit, and
 * an error only when the read itself fails. Each case rewrites the same file and checks the parsed
 * value.
 */
#include "profiles/desktop_identity.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_home.hpp"

namespace tandrel::profiles {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;
using testing::write_file;

TEST(ReadAccountId, TrimmedOwnerAccountIdOrNone) {
    TempHome home;
    const fs::path data = home / "Claude";
    // No file at all is not an error: the value is present and empty.
    EXPECT_EQ(read_account_id(data).value(), std::nullopt);
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {R"({"ownerAccountId": "  acct-7\n"})", "acct-7"},
        {R"({"ownerAccountId": "   "})", std::nullopt},
        {R"({"ownerAccountId": 7})", std::nullopt},
        {R"({"other": "x"})", std::nullopt},
        {R"(["ownerAccountId"])", std::nullopt},
        {"{broken", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        // Each pass overwrites the file, so every case is judged alone; streaming text names the
        // failing input.
        write_file(data / "cowork-enabled-cli-ops.json", text);
        EXPECT_EQ(read_account_id(data).value(), want) << text;
    }
    fs::remove(data / "cowork-enabled-cli-ops.json");
    // A folder at the file's name makes the read fail, which checks the error path with the OS
    // text and errno 21.
    fs::create_directories(data / "cowork-enabled-cli-ops.json");
    EXPECT_EQ(read_account_id(data).error(), "Read " +
                                                 (data / "cowork-enabled-cli-ops.json").string() +
                                                 ": Is a directory (os error 21)");
}

TEST(ReadOrgId, ThirtySixHexDigitsAndHyphensAfterOrganizations) {
    TempHome home;
    const fs::path data = home / "Claude";
    EXPECT_EQ(read_org_id(data).value(), std::nullopt);
    const std::string id = "0123abcd-0123-4567-89ab-0123456789ab";
    const std::string upper = "0123ABCD-0123-4567-89AB-0123456789AB";
    // Builds a one-element JSON array whose object's url field ends with the given tail, the shape
    // read_org_id expects.
    const auto url = [](const std::string& tail) {
        return nlohmann::json::array({{{"url", "https://claude.ai/api/organizations/" + tail}}})
            .dump();
    };
    // The id must be exactly 36 characters of hex digits and hyphens, in either case, and case is
    // kept. An id one character short or long, a non-hex g, another API path, a non-string url, an
    // empty array or a top-level object all give no id.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {url(id + "/blocklist"), id},
        {url(id), id},
        {url(upper + "/x/y"), upper},
        {url(id.substr(1) + "/x"), std::nullopt},  // 35 characters
        {url(id + "0/x"), std::nullopt},           // 37 characters
        {url("0123abcd-0123-4567-89ab-0123456789ag/x"), std::nullopt},
        {R"([{"url": "https://claude.ai/api/other/x"}])", std::nullopt},
        {R"([{"url": 5}])", std::nullopt},
        {R"([])", std::nullopt},
        {R"({"url": "https://claude.ai/api/organizations/0123abcd-0123-4567-89ab-0123456789ab"})",
         std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        write_file(data / "extensions-blocklist.json", text);
        EXPECT_EQ(read_org_id(data).value(), want) << text;
    }
}

}  // namespace
}  // namespace tandrel::profiles
