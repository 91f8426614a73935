/*
 * Tests the profile registry: where its JSON file is resolved from HOME or XDG_CONFIG_HOME, how
 * load_registry reads it into RegistryFile and RegistryProfile, how save_registry writes it back
 * in one fixed pretty layout, and the helpers profile_type_for and find_registry_profile. Each
 * test runs in a TempHome, and the expected default path shows that its folder serves as HOME.
 * Load and save resolve the path the same way, so an unset HOME makes all three calls fail with
 * the same message. The round-trip tests pin down what survives a load and a save: known fields
 * and the free-form code and codex values are kept, and unknown keys are dropped.
 */
#include "profiles/registry.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace tandrel::profiles {
namespace {

namespace fs = std::filesystem;
using testing::make_link;
using testing::read_file;
using testing::TempHome;
using testing::write_file;

// Where the registry is expected while XDG_CONFIG_HOME is unset:
// HOME/.config/orvane/profiles.json.
fs::path registry_file(const TempHome& home) {
    return home / ".config/orvane/profiles.json";
}

TEST(RegistryPath, LivesUnderTheConfigurationHome) {
    TempHome home;
    EXPECT_EQ(registry_path()->native(), registry_file(home).native());
    // XDG_CONFIG_HOME replaces HOME/.config entirely, so the file becomes
    // /cfg/orvane/profiles.json.
    home.set_env("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(registry_path()->native(), "/cfg/orvane/profiles.json");
    // XDG_CONFIG_HOME is still /cfg here, yet resolution fails, so HOME is required even when the
    // configuration home is set.
    home.set_env("HOME", std::nullopt);
    EXPECT_EQ(registry_path().error(), "HOME is not set");
    // Load and save pass the path error up unchanged instead of adding their own prefix.
    EXPECT_EQ(load_registry().error(), "HOME is not set");
    EXPECT_EQ(save_registry({}).error(), "HOME is not set");
}

TEST(LoadRegistry, AMissingFileIsAnEmptyRegistryAndIsNotCreated) {
    TempHome home;
    auto loaded = load_registry();
    ASSERT_TRUE(loaded) << loaded.error();
    // An absent file reads as the default registry, version 1 with no profiles, and loading must
    // not create the configuration folder as a side effect.
    EXPECT_EQ(loaded->version, 1u);
    EXPECT_TRUE(loaded->profiles.empty());
    EXPECT_FALSE(fs::exists(home / ".config"));

    // A dangling link and a folder that cannot be searched read the same way.
    make_link((home / "nowhere").string(), home / "dangling.json");
    EXPECT_TRUE(load_registry_from_path(home / "dangling.json"));
    // "file" is a plain file, so a lookup through it fails on a non-folder component, and that
    // case must also read as an empty registry rather than an error.
    write_file(home / "file", "");
    EXPECT_TRUE(load_registry_from_path(home / "file/profiles.json"));
}

TEST(LoadRegistry, KeepsVersionAndFreePartsAndDropsUnknownKeys) {
    TempHome home;
    // The document mixes known fields with a top-level "extra", an unknown "x" inside desktop, a
    // nested object in codex and a "comment" key, to show which of them survive a load and a save.
    write_file(registry_file(home), R"({
  "version": 7,
  "extra": {"deep": [1, 2]},
  "profiles": [
    {
      "name": "work",
      "type": "both",
      "desktop": {"dataDir": "/d", "appPath": "/a.app", "claudeAppPath": "/C.app", "x": 1},
      "code": "just text",
      "codex": {"launcherPath": "/l.app", "dataDir": "/cd", "zz": {"b": 1, "a": 2}},
      "createdAt": "2024-05-01T12:00:00.123Z",
      "comment": "gone after a save"
    },
    {"name": "cx", "type": "codex", "codex": 0, "createdAt": "not a time"}
  ]
})");
    auto loaded = load_registry();
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_EQ(loaded->profiles.size(), 2u);
    // The version is kept as read, not reset to 1.
    EXPECT_EQ(loaded->version, 7u);
    EXPECT_EQ(loaded->profiles[0].code, "just text");
    EXPECT_EQ(loaded->profiles[0].desktop->claude_app_path, "/C.app");
    // The second entry has no desktop key, so desktop stays empty; "codex": 0 is still a value.
    EXPECT_FALSE(loaded->profiles[1].desktop);
    EXPECT_FALSE(loaded->profiles[1].has_code());
    EXPECT_TRUE(loaded->profiles[1].has_codex());  // any non-null value is a part

    // In the expected text, "extra", desktop's "x" and "comment" are gone, while codex is
    // rewritten with sorted keys (dataDir before launcherPath, "a" before "b"). Parts that are
    // absent are written as null, createdAt is copied verbatim even when it is not a time, the
    // indent is two spaces and the file ends with a line feed.
    ASSERT_TRUE(save_registry(*loaded));
    EXPECT_EQ(read_file(registry_file(home)), R"({
  "version": 7,
  "profiles": [
    {
      "name": "work",
      "type": "both",
      "desktop": {
        "dataDir": "/d",
        "appPath": "/a.app",
        "claudeAppPath": "/C.app"
      },
      "code": "just text",
      "codex": {
        "dataDir": "/cd",
        "launcherPath": "/l.app",
        "zz": {
          "a": 2,
          "b": 1
        }
      },
      "createdAt": "2024-05-01T12:00:00.123Z"
    },
    {
      "name": "cx",
      "type": "codex",
      "desktop": null,
      "code": null,
      "codex": 0,
      "createdAt": "not a time"
    }
  ]
}
)");
}

TEST(SaveRegistry, WritesTheEmptyRegistryAsFourLines) {
    TempHome home;
    ASSERT_TRUE(save_registry({}));
    // A default-constructed RegistryFile saves as version 1 with an empty profile array.
    EXPECT_EQ(read_file(registry_file(home)), "{\n  \"version\": 1,\n  \"profiles\": []\n}\n");
}

TEST(SaveRegistry, WritesPartsInRecordOrderAndNonAsciiAsIs) {
    TempHome home;
    RegistryFile registry;
    RegistryProfile p;
    p.name = "caf";
    p.type = "desktop";
    // The data folder holds a non-ASCII letter and a quote, and the app path holds a backslash.
    // Only the quote and the backslash must be escaped in the output.
    p.desktop = RegistryDesktop{"/Users/a/Caf\u00E9 \"q\"", "/a\\b.app", "/C.app"};
    p.created_at = "2024-01-02T03:04:05.006Z";
    registry.profiles.push_back(p);
    // The second entry is a copy of the first, so only its name and data folder differ.
    p.name = "bad";
    p.desktop->data_dir = "/x\xFFy";  // invalid UTF-8 is stored replaced
    registry.profiles.push_back(p);
    ASSERT_TRUE(save_registry(registry));
    const std::string text = read_file(registry_file(home));
    // A fragment is searched instead of the whole file. It also shows that desktop, code, codex
    // and createdAt come in that order and that missing parts are written as null.
    EXPECT_NE(text.find(R"("desktop": {
        "dataDir": "/Users/a/Café \"q\"",
        "appPath": "/a\\b.app",
        "claudeAppPath": "/C.app"
      },
      "code": null,
      "codex": null,
      "createdAt": "2024-01-02T03:04:05.006Z")"),
              std::string::npos)
        << text;
    // The bad byte must come out as the replacement character U+FFFD inside the saved string.
    EXPECT_NE(text.find("\"/x\uFFFDy\""), std::string::npos);
    // Reloading shows that the escaped text reads back to the exact original string.
    auto back = load_registry();
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->profiles[0].desktop->data_dir, "/Users/a/Caf\u00E9 \"q\"");
}

TEST(SaveRegistry, FollowsALinkAtThePathAndKeepsIt) {
    TempHome home;
    write_file(home / "dotfiles/profiles.json", "{\"version\": 1, \"profiles\": []}");
    // The relative target resolves from .config/orvane, so it reaches HOME/dotfiles/profiles.json.
    make_link("../../dotfiles/profiles.json", registry_file(home));
    RegistryFile registry;
    registry.version = 3;
    ASSERT_TRUE(save_registry(registry));
    // After the save the registry path must still be a link and the new content must be in its
    // target, so the writer must not replace the link with a plain file.
    EXPECT_TRUE(fs::is_symlink(registry_file(home)));
    EXPECT_EQ(read_file(home / "dotfiles/profiles.json"),
              "{\n  \"version\": 3,\n  \"profiles\": []\n}\n");
    // The temporary file checked here must not remain beside the link after a successful save.
    EXPECT_FALSE(fs::exists(home / ".config/orvane/.profiles.json.tmp"));
}

// Errors are the failing step's name followed by the system's message for the failure.
TEST(SaveRegistry, ReportsFolderAndWriteFailures) {
    TempHome home;
    write_file(home / "plain", "");
    // save_registry_to_path takes the path directly, and folder creation fails because "plain" is
    // a file.
    EXPECT_EQ(save_registry_to_path(home / "plain/orvane/profiles.json", {}).error(),
              "Create registry directory: Not a directory (os error 20)");
    fs::create_directories(home / "folder.json");
    // The folder exists, so only the final write can fail.
    EXPECT_EQ(save_registry_to_path(home / "folder.json", {}).error(),
              "Write registry: Is a directory (os error 21)");
}

TEST(LoadRegistry, ReportsFilesThatCannotBeRead) {
    TempHome home;
    // The registry path itself is a folder, so reading it fails.
    fs::create_directories(registry_file(home));
    EXPECT_EQ(load_registry().error(), "Read registry: Is a directory (os error 21)");
    fs::remove(registry_file(home));
    // The bytes that are not valid UTF-8 sit in an unknown key, yet the whole read fails before
    // any parsing.
    write_file(registry_file(home), "{\"version\": 1, \"profiles\": [], \"x\": \"\xC3\x28\"}");
    EXPECT_EQ(load_registry().error(), "Read registry: stream did not contain valid UTF-8");
}

// Every load of a document that is not a valid registry fails whole, with the
// problem and where it stands, and leaves the file as it was.
TEST(LoadRegistry, RejectsInvalidDocumentsWithTheProblemAndItsPosition) {
    TempHome home;
    // This prefix is 28 characters long, so a first entry starts at column 29, which is where the
    // error for 7 points.
    const std::string entry_start = R"({"version": 1, "profiles": [)";
    // The cases show that version must fit in u32 (-1, 1.0 and 4294967296 are all rejected), that
    // duplicate keys fail even inside an unknown object, and that positions count lines from 1
    // after line feeds.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"",
         "parse error at line 1, column 1: syntax error while parsing value - unexpected end "
         "of input; expected '[', '{', or a literal"},
        {" \n\t ",
         "parse error at line 2, column 3: syntax error while parsing value - unexpected "
         "end of input; expected '[', '{', or a literal"},
        {R"({"version": 1, "profiles": []} x)",
         "parse error at line 1, column 32: syntax error while parsing value - invalid literal; "
         "last read: '\"profiles\": []} x'; expected end of input"},
        {"[]", "invalid type: sequence, expected struct RegistryFile at line 1 column 1"},
        {R"({"profiles": []})", "missing field `version` at line 1 column 16"},
        {R"({"version": 1})", "missing field `profiles` at line 1 column 14"},
        {R"({"version": 1.0, "profiles": []})",
         "invalid type: floating point `1.0`, expected u32 at line 1 column 13"},
        {R"({"version": -1, "profiles": []})",
         "invalid value: integer `-1`, expected u32 at line 1 column 13"},
        {R"({"version": 4294967296, "profiles": []})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 13"},
        {R"({"version": "1", "profiles": []})",
         "invalid type: string \"1\", expected u32 at line 1 column 13"},
        {R"({"version": 1, "profiles": {}})",
         "invalid type: map, expected a sequence at line 1 column 28"},
        {entry_start + "7]}",
         "invalid type: integer `7`, expected struct RegistryProfile at line "
         "1 column 29"},
        {entry_start + "\n  {\"name\": \"a\", \"type\": \"desktop\"}\n]}",
         "missing field `createdAt` at line 2 column 34"},
        {entry_start + R"({"name": "a", "type": "desktop", "desktop": {}, "createdAt": "t"}]})",
         "missing field `dataDir` at line 1 column 74"},
        {entry_start + R"({"name": "a", "type": "desktop", "desktop": [], "createdAt": "t"}]})",
         "invalid type: sequence, expected struct RegistryDesktop at line 1 column 73"},
        {entry_start + R"({"name": 5, "type": "code", "createdAt": "t"}]})",
         "invalid type: integer `5`, expected a string at line 1 column 38"},
        {entry_start + R"({"name": "a", "name": "b", "type": "code", "createdAt": "t"}]})",
         "duplicate field `name` at line 1 column 43"},
        {R"({"version": 1, "profiles": [], "x": {"k": 1, "k": 2}})",
         "duplicate field `k` at line 1 column 46"},
    };
    // Each case overwrites the same file, so a case's result must not depend on earlier cases.
    for (const auto& c : cases) {
        write_file(registry_file(home), c.text);
        auto loaded = load_registry();
        ASSERT_FALSE(loaded) << c.text;
        EXPECT_EQ(loaded.error(), "Parse registry: " + c.error) << c.text;
        // A failed load must leave the file exactly as it was written.
        EXPECT_EQ(read_file(registry_file(home)), c.text);
    }
}

// Any non-null JSON value counts as a present part, including false, 0 and an empty array. Two or
// three parts give "both", and no part gives "empty".
TEST(ProfileTypeFor, CountsThePartsPresent) {
    const RegistryDesktop d{"/d", "/a", "/c"};
    const struct {
        bool desktop;
        nlohmann::json code;
        nlohmann::json codex;
        const char* type;
    } cases[] = {
        {true, nullptr, nullptr, "desktop"},
        {false, {{"configDir", "/c"}}, nullptr, "code"},
        {false, nullptr, "text", "codex"},
        {true, false, nullptr, "both"},
        {false, 0, nlohmann::json::array(), "both"},
        {true, 1, 2, "both"},
        {false, nullptr, nullptr, "empty"},
    };
    for (const auto& c : cases) {
        RegistryProfile p;
        if (c.desktop) p.desktop = d;
        p.code = c.code;
        p.codex = c.codex;
        EXPECT_EQ(profile_type_for(p), c.type);
    }
}

TEST(FindRegistryProfile, TakesTheFirstEntryOfTheName) {
    RegistryFile registry;
    registry.profiles.resize(3);
    registry.profiles[0].name = "a";
    registry.profiles[1].name = "b";
    registry.profiles[2].name = "b";
    // Duplicate names are allowed in the list, and the match is a pointer to the earliest entry,
    // here index 1.
    EXPECT_EQ(find_registry_profile(registry, "b"), &registry.profiles[1]);
    // The const overload returns nullptr when no entry has the name.
    EXPECT_EQ(find_registry_profile(std::as_const(registry), "c"), nullptr);
}

}  // namespace
}  // namespace tandrel::profiles
