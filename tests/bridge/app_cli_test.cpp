/*
 * Runs the command-line invoker against a small table of its own and checks what it shows from
 * outside: the result printed as compact JSON on standard output, failures and emitted events as
 * lines on standard error, and the exit status 0, 1 or 2. The `run` helper captures both streams
 * in string buffers for each call, so every test compares exact text.
 */
#include "app_cli.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace tandrel {
namespace {

// The result type of the harness row; the `to_json` below is what turns it into the printed
// object, with keys in the order written because it builds an `ordered_json`.
struct Profile {
    std::string id;
    bool managed = false;
};
void to_json(nlohmann::ordered_json& j, const Profile& p) {
    j = nlohmann::ordered_json{{"id", p.id}, {"managed", p.managed}};
}

// Rows for the harness only; the application's table holds none of them.
const CommandTable& harness_table() {
    // Two rows: one returning a value and one taking the application handle and emitting events.
    // The keys are the harness's own, and no row is named "list_backups", so a request for it ends
    // in "not found".
    static const CommandTable table{{
        command("create_code_profile", {"name", "seedFromDefault"},
                [](std::string name, bool seed) -> Result<Profile> {
                    // The body's failure text reaches standard error unchanged, as the first case
                    // of the error test expects.
                    if (name.empty()) return fail("Profile name is empty");
                    return Profile{"profile:" + name, seed};
                }),
        command("create_backup", {"reason", "label"},
                [](AppHandle& app, std::string reason, std::string label) -> Status {
                    // Events may come from a worker thread as well.
                    std::jthread worker(
                        [&] { (void)app.emit("tandrel://backup-failed", "disk full"); });
                    // The worker is joined before the second emit, so the failure event is always
                    // written first, as the expected output requires.
                    worker.join();
                    (void)app.emit("tandrel://backup", {{"reason", reason}, {"label", label}});
                    return {};
                }),
    }};
    return table;
}

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Fresh buffers on every call keep one run's output out of the next; `args` carries no program
// name, so its first element is the command name.
CliRun run(std::vector<std::string> args) {
    std::ostringstream out, err;
    int status = run_invoke_cli(harness_table(), args, out, err);
    return {status, out.str(), err.str()};
}

TEST(InvokeCli, PrintsTheResultAsCompactJson) {
    CliRun r = run({"create_code_profile", R"({"name":"work","seedFromDefault":true})"});
    EXPECT_EQ(r.status, 0);
    // "managed" is true because `seedFromDefault` was true.
    EXPECT_EQ(r.out, "{\"id\":\"profile:work\",\"managed\":true}\n");
    EXPECT_EQ(r.err, "");
}

// Each case pairs the arguments with the exact text expected on standard error. With no JSON
// argument, no key is present, so the first key, "name", is reported missing. A trailing space in
// the name is enough to miss the row.
TEST(InvokeCli, ErrorsGoToStandardErrorWithStatusOne) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"create_code_profile", R"({"name":"","seedFromDefault":false})"},
         "Profile name is empty\n"},
        {{"create_code_profile"},
         "invalid args `name` for command `create_code_profile`: command create_code_profile "
         "missing required key name\n"},
        {{"create_code_profile", R"({"name":"w","seedFromDefault":"yes"})"},
         "invalid args `seedFromDefault` for command `create_code_profile`: invalid type: string "
         "\"yes\", expected a boolean\n"},
        {{"create_code_profile ", "{}"}, "Command create_code_profile  not found\n"},
        {{"list_backups"}, "Command list_backups not found\n"},
    };
    // Every failing case must also leave standard output empty and exit with 1.
    for (const auto& [args, err] : cases) {
        CliRun r = run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_EQ(r.err, err) << args[0];
    }
}

TEST(InvokeCli, EveryEventIsOneLineOnStandardError) {
    CliRun r = run({"create_backup", R"({"reason":"manual","label":"Before · “x”"})"});
    EXPECT_EQ(r.status, 0);
    // A body returning `Status` with no error prints "null" as its result.
    EXPECT_EQ(r.out, "null\n");
    // The backup payload's keys come out sorted ("label" before "reason") because `nlohmann::json`
    // keeps object keys in a sorted map; the non-ASCII label is written as-is, not escaped.
    EXPECT_EQ(r.err,
              "event tandrel://backup-failed \"disk full\"\n"
              "event tandrel://backup {\"label\":\"Before · “x”\",\"reason\":\"manual\"}\n");
}

TEST(InvokeCli, UnreadableArgumentsAndUsage) {
    // "{name:1}" has an unquoted key, so parsing fails; only the prefix of the JSON library's
    // message is checked.
    CliRun bad = run({"create_code_profile", "{name:1}"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.starts_with("Invalid JSON arguments: [json.exception.parse_error"))
        << bad.err;
    // No arguments at all gives status 2, while three arguments print the usage line.
    EXPECT_EQ(run({}).status, 2);
    EXPECT_EQ(run({"a", "{}", "extra"}).err, "usage: tandrel-invoke NAME [JSON-ARGS]\n");
}

}  // namespace
}  // namespace tandrel
