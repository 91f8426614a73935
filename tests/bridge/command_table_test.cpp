/*
 * Drives `dispatch` over a test table whose bodies write into the shared `calls` list, and checks
 * how request names are matched, how JSON arguments are decoded into each body's parameters in
 * declared order, how failures are worded, and what each row reports about its parameters and
 * result. `RecordingApp` keeps every event a body emits, so a test can see that the body got the
 * shell's handle. The last test checks the application's own table.
 */
#include "app.hpp"

#include <gtest/gtest.h>

#include <set>

#include "bridge/change_records.hpp"

namespace tandrel {
namespace {

using bridge::LibraryCellChange;
using bridge::PairDesktopCodeHistoryChange;
using bridge::PairMcpServerChange;
using nlohmann::ordered_json;

// One emitted event, with its name and payload as the body passed them.
struct Emitted {
    std::string event;
    nlohmann::json payload;
};

class RecordingApp final : public AppHandle {
public:
    // Always succeeds, so no body here ever sees a failed emit.
    Status emit(std::string_view event, const nlohmann::json& payload) override {
        events.push_back({std::string(event), payload});
        return {};
    }
    std::vector<Emitted> events;
};

struct Backup {
    std::string id;
    std::int64_t created_at_ms = 0;
};
// The camelCase key "createdAtMs" is what the list_backups answer shows.
void to_json(ordered_json& j, const Backup& b) {
    j = ordered_json{{"id", b.id}, {"createdAtMs", b.created_at_ms}};
}

// What the bodies of the test table saw, in call order.
std::vector<std::string> calls;

Result<std::vector<Backup>> list_backups() {
    calls.push_back("list_backups");
    return std::vector<Backup>{{"b1", 1}, {"b2", 2}};
}

Status send_feedback(std::string message, std::optional<std::string> email) {
    // An absent email is recorded as "none" and a present one in brackets, so an empty string
    // shows as "[]" and stays distinct from absence.
    calls.push_back("send_feedback " + message + " " + (email ? "[" + *email + "]" : "none"));
    return {};
}

// Emits one event, so a test can check which handle the body got. It returns the row ids, each
// followed by "<source" when a source is given: rows a, b (source d) and c give "a;b<d;c;".
Result<std::string> apply_library_changes(AppHandle& app, std::string kind,
                                          std::vector<LibraryCellChange> changes) {
    calls.push_back("apply " + kind + " " + std::to_string(changes.size()));
    (void)app.emit("tandrel://backup", {{"id", "x"}});
    std::string rows;
    for (const auto& c : changes)
        rows += c.row_id + (c.source_install_id ? "<" + *c.source_install_id : "") + ";";
    return rows;
}

Status delete_desktop_profile(std::string install_id, bool delete_data) {
    calls.push_back("delete " + install_id + (delete_data ? " with data" : ""));
    // Always fails after recording, so a test can check that a body's error passes through.
    return fail("Profile " + install_id + " is running");
}

Result<std::size_t> apply_pair_mcp_sharing(std::string, std::string,
                                           std::vector<PairMcpServerChange> changes) {
    // Returns the count, so a list mixing both record forms shows as 2.
    return changes.size();
}

Result<bool> apply_pair_desktop_code_history(std::string, std::string,
                                             PairDesktopCodeHistoryChange change) {
    return change.shared;
}

const CommandTable& test_table() {
    // Key lists name only the JSON arguments: the handle parameters of apply_library_changes and
    // delete_content_path take no key, and rows whose functions take no arguments give no list.
    static const CommandTable table{{
        command("list_backups", &list_backups),
        command("send_feedback", {"message", "email"}, &send_feedback),
        command("apply_library_changes", {"kind", "changes"}, &apply_library_changes),
        command("delete_desktop_profile", {"installId", "deleteData"}, &delete_desktop_profile),
        command("delete_content_path", {"path"},
                [](AppHandle&, std::string path) -> Status {
                    calls.push_back("snapshot, then delete " + path);
                    return {};
                }),
        command("apply_pair_mcp_sharing", {"sourceDataDir", "targetDataDir", "changes"},
                &apply_pair_mcp_sharing),
        command("apply_pair_desktop_code_history", {"sourceDataDir", "targetDataDir", "change"},
                &apply_pair_desktop_code_history),
        command("list_extension_library", [] { return std::vector<std::string>{"e"}; }),
    }};
    return table;
}

class CommandTableTest : public ::testing::Test {
protected:
    // `calls` is a global shared by all tests, so it is emptied before each one.
    void SetUp() override { calls.clear(); }

    // The answer to one request whose arguments are given as JSON text.
    std::optional<CommandReply> request(std::string_view name, std::string_view args_json) {
        auto args = bridge::parse_request_json(args_json);
        if (!args) ADD_FAILURE() << args.error();
        // `dispatch` answers with no value when the name is not in the table; otherwise the reply
        // holds the body's JSON result or an error text.
        return dispatch(test_table(), app, name, args.value_or(ordered_json()));
    }
    std::string answer(std::string_view name, std::string_view args_json) {
        auto reply = request(name, args_json);
        // The three outcomes as text: "not in table", "ok " and the compact JSON, or "err " and
        // the message.
        if (!reply) return "not in table";
        return *reply ? "ok " + (*reply)->dump() : "err " + reply->error();
    }

    RecordingApp app;
};

TEST_F(CommandTableTest, NamesMatchWholeAndCaseSensitive) {
    EXPECT_EQ(answer("list_backups", "{}"),
              R"(ok [{"id":"b1","createdAtMs":1},{"id":"b2","createdAtMs":2}])");
    // Case, a trailing space or newline, a shorter name and the empty name all miss, so only the
    // exact request reaches a body.
    for (const char* near : {"List_backups", "list_backups ", "list_backup", "", "list_backups\n"})
        EXPECT_EQ(answer(near, "{}"), "not in table") << near;
    EXPECT_EQ(calls, std::vector<std::string>{"list_backups"});
    EXPECT_EQ(command_not_found("list_backup"), "Command list_backup not found");
}

// Arguments are never read when a row has no parameters, so null, an array or a string do as well
// as an object.
TEST_F(CommandTableTest, ACommandWithoutParametersIgnoresItsArguments) {
    for (const char* args : {"{}", R"({"app":1,"x":[]})", "null", "[1,2]", R"("text")"})
        EXPECT_EQ(answer("list_extension_library", args), R"(ok ["e"])") << args;
}

TEST_F(CommandTableTest, ExtraKeysAreIgnoredAppAmongThem) {
    // Unknown keys are ignored, "app" included; it never reaches the handle parameter.
    EXPECT_EQ(answer("send_feedback", R"({"message":"hi","app":{"x":1},"other":5})"), "ok null");
    EXPECT_EQ(calls, std::vector<std::string>{"send_feedback hi none"});
}

TEST_F(CommandTableTest, OptionalStringNullAbsentOrEmpty) {
    EXPECT_EQ(answer("send_feedback", R"({"message":"m","email":null})"), "ok null");
    EXPECT_EQ(answer("send_feedback", R"({"message":"m"})"), "ok null");
    EXPECT_EQ(answer("send_feedback", R"({"message":"m","email":""})"), "ok null");
    EXPECT_EQ(answer("send_feedback", R"({"message":"m","email":" me@x "})"), "ok null");
    // Null and absence both give no email, an empty string is a present value, and surrounding
    // spaces are kept.
    EXPECT_EQ(calls, (std::vector<std::string>{"send_feedback m none", "send_feedback m none",
                                               "send_feedback m []", "send_feedback m [ me@x ]"}));
}

// Parameters are decoded in declared order and the first failure ends the request, with an error
// naming that key; no body runs.
TEST_F(CommandTableTest, ArgumentsAreDecodedInOrderAndTheFirstFaultRejects) {
    // `message` is decoded before `email`: without it the request fails whatever `email` holds.
    EXPECT_EQ(answer("send_feedback", R"({"email":5})"),
              "err invalid args `message` for command `send_feedback`: command send_feedback "
              "missing required key message");
    EXPECT_EQ(answer("send_feedback", R"({"message":"m","email":5})"),
              "err invalid args `email` for command `send_feedback`: invalid type: integer `5`, "
              "expected a string");
    EXPECT_EQ(answer("delete_desktop_profile", R"({"installId":7,"deleteData":"true"})"),
              "err invalid args `installId` for command `delete_desktop_profile`: invalid type: "
              "integer `7`, expected a string");
    EXPECT_EQ(answer("delete_desktop_profile", R"({"installId":"profile:w","deleteData":"true"})"),
              "err invalid args `deleteData` for command `delete_desktop_profile`: invalid type: "
              "string \"true\", expected a boolean");
    // The integer 1 is not taken as a boolean.
    EXPECT_EQ(answer("delete_desktop_profile", R"({"installId":"profile:w","deleteData":1})"),
              "err invalid args `deleteData` for command `delete_desktop_profile`: invalid type: "
              "integer `1`, expected a boolean");
    EXPECT_TRUE(calls.empty()) << "a body ran after a decoding fault";
}

// Arguments that are not an object count as having no keys, so the first required key is reported
// missing.
TEST_F(CommandTableTest, ArgumentsThatAreNotAnObjectLackEveryKey) {
    for (const char* args : {"null", "[]", R"(["m"])", "5"})
        EXPECT_EQ(answer("send_feedback", args),
                  "err invalid args `message` for command `send_feedback`: command send_feedback "
                  "missing required key message")
            << args;
}

TEST_F(CommandTableTest, ARepeatedArgumentKeyTakesTheLastValue) {
    // The last value wins, so the integer given first is never checked.
    EXPECT_EQ(answer("send_feedback", R"({"message":5,"message":"second"})"), "ok null");
    EXPECT_EQ(calls, std::vector<std::string>{"send_feedback second none"});
}

// The body's error comes back after "err " with no prefix added.
TEST_F(CommandTableTest, BodyErrorRejectsWithItsTextUnchanged) {
    EXPECT_EQ(answer("delete_desktop_profile", R"({"installId":"profile:w","deleteData":true})"),
              "err Profile profile:w is running");
    EXPECT_EQ(calls, std::vector<std::string>{"delete profile:w with data"});
}

TEST_F(CommandTableTest, AppHandleComesFromTheShellNeverFromTheArguments) {
    // "app": null in the arguments is ignored; the handle is the fixture's `RecordingApp`, which
    // got the one event. An empty change list gives the empty string.
    EXPECT_EQ(answer("apply_library_changes", R"({"app":null,"kind":"skills","changes":[]})"),
              R"(ok "")");
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].event, "tandrel://backup");
    EXPECT_EQ(calls, std::vector<std::string>{"apply skills 0"});
}

TEST_F(CommandTableTest, ChangeRecordsAsArgumentsInEitherForm) {
    // Refusals from record decoding are wrapped with the argument key and the command name.
    EXPECT_EQ(
        answer("apply_library_changes",
               R"({"kind":"skills","changes":[["a","t",true,null],)"
               R"({"row_id":"b","target_install_id":"t","wants":false,"source_install_id":"d"},)"
               R"({"row_id":"c","target_install_id":"t","wants":true}]})"),
        R"(ok "a;b<d;c;")");
    EXPECT_EQ(answer("apply_library_changes", R"({"kind":"skills","changes":[["a","t",true]]})"),
              "err invalid args `changes` for command `apply_library_changes`: invalid length 3, "
              "expected struct LibraryCellChange with 4 elements");
    EXPECT_EQ(answer("apply_library_changes",
                     R"({"kind":"skills","changes":[{"row_id":"a","wants":true}]})"),
              "err invalid args `changes` for command `apply_library_changes`: missing field "
              "`target_install_id`");
    EXPECT_EQ(
        answer(
            "apply_library_changes",
            R"({"kind":"skills","changes":[{"row_id":"a","row_id":"a","target_install_id":"t","wants":true}]})"),
        "err invalid args `changes` for command `apply_library_changes`: duplicate field "
        "`row_id`");
    // An object where a list is expected is refused as a map against a sequence.
    EXPECT_EQ(answer("apply_library_changes", R"({"kind":"skills","changes":{"row_id":"a"}})"),
              "err invalid args `changes` for command `apply_library_changes`: invalid type: map, "
              "expected a sequence");
    EXPECT_EQ(answer("apply_pair_mcp_sharing",
                     R"({"sourceDataDir":"/a","targetDataDir":"/b",)"
                     R"("changes":[{"name":"github","copied":true},["linear",false]]})"),
              "ok 2");
    // One record under `change`, not a list.
    EXPECT_EQ(answer("apply_pair_desktop_code_history",
                     R"({"sourceDataDir":"/a","targetDataDir":"/b","change":{"shared":true}})"),
              "ok true");
    // Wrapped in a list, the record is read in array form, whose single element must be a boolean,
    // and here it is a map.
    EXPECT_EQ(answer("apply_pair_desktop_code_history",
                     R"({"sourceDataDir":"/a","targetDataDir":"/b","change":[{"shared":true}]})"),
              "err invalid args `change` for command `apply_pair_desktop_code_history`: invalid "
              "type: map, expected a boolean");
}

// Decoding comes before the body, so an empty `calls` after the failure shows that the body's
// recorded step never started.
TEST_F(CommandTableTest, AFailedDecodingRunsNothingOfTheRow) {
    // The row's own work before its body (here the safety snapshot) waits for decoding.
    EXPECT_EQ(answer("delete_content_path", "{}"),
              "err invalid args `path` for command `delete_content_path`: command "
              "delete_content_path missing required key path");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(answer("delete_content_path", R"({"path":"/h/x"})"), "ok null");
    EXPECT_EQ(calls, std::vector<std::string>{"snapshot, then delete /h/x"});
}

TEST_F(CommandTableTest, RowsDescribeTheirParametersAndResult) {
    const CommandRow* row = test_table().find("apply_library_changes");
    ASSERT_NE(row, nullptr);
    using K = CommandParam::Kind;
    // The handle shows as kind `app` with an empty key and type "app"; argument types are readable
    // names such as "list of LibraryCellChange".
    EXPECT_EQ(row->params,
              (std::vector<CommandParam>{{K::app, "", "app"},
                                         {K::argument, "kind", "string"},
                                         {K::argument, "changes", "list of LibraryCellChange"}}));
    EXPECT_EQ(row->result, "string");
    // Index 1 is "email"; a `Status` body's result is described as "none".
    EXPECT_EQ(test_table().find("send_feedback")->params[1].type, "optional string");
    EXPECT_EQ(test_table().find("send_feedback")->result, "none");
    EXPECT_EQ(test_table().find("list_backups")->result, "list of Backup");
    EXPECT_EQ(test_table().find("list_extension_library")->result, "list of strings");
    EXPECT_EQ(test_table().find("apply_pair_desktop_code_history")->params[2].type,
              "PairDesktopCodeHistoryChange");
}

// For the application's own table: each name appears once, each row has a callable body, and a
// handle parameter, if any, sits at index 0.
TEST(ApplicationCommandTable, NamesAreUniqueAndEveryRowIsComplete) {
    std::set<std::string> names;
    for (const CommandRow& row : command_table().rows()) {
        EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
        EXPECT_TRUE(static_cast<bool>(row.run)) << row.name;
        for (std::size_t i = 0; i < row.params.size(); ++i) {
            if (row.params[i].kind == CommandParam::Kind::app) {
                EXPECT_EQ(i, 0u) << row.name << ": the application handle comes first";
            }
        }
    }
}

}  // namespace
}  // namespace tandrel
