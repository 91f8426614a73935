/*
 * Tests the TOML layer: Document::parse reports the parser's message with its position,
 * toml_to_json and json_to_toml convert values both ways, and top_level_value and
 * mcp_server_entries read a parsed document. The set and remove functions take a parsed Document
 * and return the whole new file text. The remove functions return an empty optional when nothing
 * matches. The last test checks that each edit changes one span and keeps every other byte, for LF
 * and CRLF input alike.
 */
#include "profiles/toml_edit.hpp"

#include <gtest/gtest.h>

namespace tandrel::toml_edit {
namespace {

using nlohmann::json;

// On a parse failure this records the message and falls back to the document of empty text, which
// DocumentParse shows parses, so later assertions still run on an empty root instead of
// dereferencing a failed result.
Document doc_of(const std::string& text) {
    auto doc = Document::parse(text);
    EXPECT_TRUE(doc) << doc.error() << "\nin:\n" << text;
    return doc ? std::move(*doc) : *Document::parse("");
}

// Every LF becomes CRLF, even one already preceded by CR, so only LF-only text should be passed;
// for example "a\nb" becomes "a\r\nb".
std::string lf_to_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

const json docs_server = json::parse(R"({"command": "npx", "args": ["-y", "srv"]})");
// The rendered table lists args before command although the JSON names command first, because
// nlohmann objects keep their keys sorted and the renderer writes them in that order.
const std::string docs_block = "[mcp_servers.docs]\nargs = [\"-y\", \"srv\"]\ncommand = \"npx\"\n";

TEST(DocumentParse, GivesTheParsersMessageWithItsPosition) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"a = \n",
         "Error while parsing key-value pair: expected value, saw '\\n' at line 1, column 5"},
        {"a = 1\na = 2\n",
         "Error while parsing key-value pair: cannot redefine existing integer 'a' at line 2, "
         "column 5"},
        {"[t]\n[t]\n",
         "Error while parsing table header: cannot redefine existing table 't' at line 2, column "
         "1"},
        {"a = \"\xFF\"\n", "Encountered invalid utf-8 sequence at line 1, column 5"},
    };
    for (const Case& c : cases) {
        auto doc = Document::parse(c.text);
        ASSERT_FALSE(doc) << c.text;
        EXPECT_EQ(doc.error(), c.error);
    }
    // An empty file, a comment-only file, a lone byte order mark and CRLF line endings must all
    // parse, since the editors below start from such files.
    for (const char* fine : {"", "# only a comment\n", "\xEF\xBB\xBF", "a = 1\r\n"})
        EXPECT_TRUE(Document::parse(fine)) << fine;
}

TEST(TomlToJson, MapsEveryKindOfValue) {
    struct Case {
        std::string toml;
        std::string json;  // as nlohmann dumps it, so integers and floats stay apart
    };
    // NaN and the infinities become null because JSON has no such numbers. 1.0 stays a float, and
    // a hex integer becomes decimal. Date-times become RFC 3339 strings with a T separator and the
    // trailing zeros of the fraction trimmed, so ".120" turns into ".12".
    const Case cases[] = {
        {R"("caf\u00e9 ✓")", R"("café ✓")"},
        {"'C:\\path'", R"("C:\\path")"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"0x10", "16"},
        {"1.5", "1.5"},
        {"1.0", "1.0"},
        {"nan", "null"},
        {"-inf", "null"},
        {"+inf", "null"},
        {"true", "true"},
        {"1979-05-27T07:32:00.120-07:30", R"("1979-05-27T07:32:00.12-07:30")"},
        {"1979-05-27 07:32:00Z", R"("1979-05-27T07:32:00Z")"},
        {"1979-05-27T07:32:00", R"("1979-05-27T07:32:00")"},
        {"1979-05-27", R"("1979-05-27")"},
        {"07:32:00.999999", R"("07:32:00.999999")"},
        {R"([1, ["a"], { b = 2 }, []])", R"([1,["a"],{"b":2},[]])"},
        {"{ a.b = 1, c = {} }", R"({"a":{"b":1},"c":{}})"},
    };
    for (const Case& c : cases) {
        const Document doc = doc_of("v = " + c.toml);
        // Each case is parsed as the value of key v, and the entry is read back from the root.
        EXPECT_EQ(toml_to_json(*doc.root().get("v")).dump(), c.json) << c.toml;
    }
    // Two [[a.list]] headers give an array of two tables, the second of them empty. The bare
    // [a.sub] header gives an empty object, and the dumped keys come out sorted whatever the
    // source order.
    const Document tables = doc_of("[a]\nx = 1\n[[a.list]]\ny = 2\n[[a.list]]\n[a.sub]\n");
    EXPECT_EQ(toml_to_json(tables.root()).dump(), R"({"a":{"list":[{"y":2},{}],"sub":{},"x":1}})");
}

TEST(JsonToToml, RendersValuesThatReadBack) {
    struct Case {
        json value;
        std::string toml;
        std::string reads_back;  // the JSON the rendered value parses to
    };
    const Case cases[] = {
        {true, "true", "true"},
        {-7, "-7", "-7"},
        {json::parse("9223372036854775807"), "9223372036854775807", "9223372036854775807"},
        {json::parse("18446744073709551615"), "18446744073709551616.0", "1.8446744073709552e+19"},
        {1.0, "1.0", "1.0"},
        {0.1, "0.1", "0.1"},
        {1e-5, "1e-05", "1e-05"},
        {-0.0, "-0.0", "-0.0"},
        {1e300, "1e+300", "1e+300"},
        {"a\"b\\c\n\t\x01\x7F é", R"("a\"b\\c\n\t\u0001\u007F é")",
         "\"a\\\"b\\\\c\\n\\t\\u0001\x7F é\""},
        {std::string("bad \xFF byte"), "\"bad \xEF\xBF\xBD byte\"", "\"bad \xEF\xBF\xBD byte\""},
        {json::array(), "[]", "[]"},
        {json::parse(R"([1, null, "x", [null]])"), R"([1, "x", []])", R"([1,"x",[]])"},
        {json::object(), "{}", "{}"},
        {json::parse(R"({"b": 1, "a": {"c": null, "d": [{}]}, "my key": true, "": 0})"),
         R"({ "" = 0, a = { d = [{}] }, b = 1, "my key" = true })",
         R"({"":0,"a":{"d":[{}]},"b":1,"my key":true})"},
    };
    for (const Case& c : cases) {
        // json_to_toml yields the TOML text of a single value, which the loop then checks by
        // parsing it back as the value of v.
        const auto rendered = json_to_toml(c.value);
        ASSERT_TRUE(rendered) << c.value.dump();
        EXPECT_EQ(rendered->text, c.toml);
        const Document doc = doc_of("v = " + rendered->text);
        EXPECT_EQ(toml_to_json(*doc.root().get("v")).dump(), c.reads_back) << c.toml;
    }
    // A top-level null has no TOML form, so rendering it fails.
    EXPECT_FALSE(json_to_toml(nullptr));
}

TEST(TopLevelValue, ReadsPlainValuesOnly) {
    struct Case {
        std::string text;
        std::optional<std::string> json;
    };
    // Only a key written directly at the top level with a plain value counts, whether that value
    // is a scalar, an inline table, an array or a date-time. A trailing comment is ignored. A
    // table header, dotted keys, an array of tables, the same key inside another table, and an
    // empty file all give no value.
    const Case cases[] = {
        {"model = \"o3\" # fav\n", R"("o3")"},
        {"model = { a = 1 }\n", R"({"a":1})"},
        {"model = [1, 2.5]\n", "[1,2.5]"},
        {"model = []\n", "[]"},
        {"model = [{ a = 1 }]\n", R"([{"a":1}])"},
        {"model = 1979-05-27T07:32:00Z\n", R"("1979-05-27T07:32:00Z")"},
        {"\"model\" = 'q'\n", R"("q")"},
        {"[model]\nx = 1\n", std::nullopt},
        {"model.x = 1\n", std::nullopt},
        {"[[model]]\nx = 1\n", std::nullopt},
        {"[tui]\nmodel = 1\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto value = top_level_value(doc_of(c.text), "model");
        ASSERT_EQ(value.has_value(), c.json.has_value()) << c.text;
        if (value) {
            EXPECT_EQ(value->dump(), *c.json) << c.text;
        }
    }
}

TEST(McpServerEntries, ReadsEveryFormOfEntryFromAStandardTable) {
    // Entries come from dotted keys, inline tables and sub-table headers, including a quoted name
    // holding a dot. The env sub-table is merged into its server, and a date becomes a string.
    const Document doc = doc_of(
        "[mcp_servers]\n"
        "dotted.command = \"d\"\n"
        "inline = { command = \"i\", args = [\"x\"] }\n"
        "remote = { url = \"https://x\" }\n"
        "[mcp_servers.\"my.server\"]\n"
        "command = \"m\"\n"
        "started = 1979-05-27\n"
        "[mcp_servers.\"my.server\".env]\n"
        "K = \"v\"\n");
    EXPECT_EQ(mcp_server_entries(doc).dump(),
              R"({"dotted":{"command":"d"},"inline":{"args":["x"],"command":"i"},)"
              R"("my.server":{"command":"m","env":{"K":"v"},"started":"1979-05-27"},)"
              R"("remote":{"url":"https://x"}})");
    // Only a table named mcp_servers counts as a source of entries. An inline table, a scalar, an
    // array of tables or an absent key each give an empty object, not an error.
    for (const char* not_a_table : {"", "mcp_servers = { a = { command = \"x\" } }\n",
                                    "mcp_servers = 1\n", "[[mcp_servers]]\ncommand = \"x\"\n"})
        EXPECT_EQ(mcp_server_entries(doc_of(not_a_table)), json::object()) << not_a_table;
}

// A case for the set functions: name labels failures, key is the top-level key or the server name,
// and expected is the whole resulting text.
struct SetCase {
    const char* name;
    std::string text;
    std::string key;
    json value;
    std::string expected;
};

TEST(SetTopLevelValue, SplicesTheKeyIntoTheText) {
    const std::string cli = "cli_auth_credentials_store = \"file\"";
    const std::string key = "cli_auth_credentials_store";
    // An existing plain value has only its value span replaced, so the key's spelling, quotes and
    // trailing comment stay, and a multi-line array is replaced whole along with its inner
    // comments. When the key instead holds a table, dotted keys or an array of tables, those lines
    // go and a fresh line is placed like a new key. A new key goes after the last top-level
    // key-value line, before the blank line and first header. Without top-level keys, it goes
    // ahead of any comment that touches the first header, but after one set apart by a blank line.
    const SetCase cases[] = {
        {"empty file", "", key, "file", cli + "\n"},
        {"byte order mark only", "\xEF\xBB\xBF", key, "file", "\xEF\xBB\xBF" + cli + "\n"},
        {"only comments", "# only a comment\n", key, "file", "# only a comment\n\n" + cli + "\n"},
        {"after the last top-level key, ahead of the first header",
         "model = \"o3\" # fav\n\n[tui]\nx = 1\n", key, "file",
         "model = \"o3\" # fav\n" + cli + "\n\n[tui]\nx = 1\n"},
        {"another string keeps its place and comments",
         "# where it lives\ncli_auth_credentials_store = \"keyring\"   # was keyring\nmodel = 1\n",
         key, "file", "# where it lives\n" + cli + "   # was keyring\nmodel = 1\n"},
        {"a multi-line value of another kind",
         "cli_auth_credentials_store = [\n  \"a\", # inner\n  \"b\",\n] # tail\nx = 1\n", key,
         "file", cli + " # tail\nx = 1\n"},
        {"a quoted key keeps its quotes", "\"cli_auth_credentials_store\" = 'keyring'\n", key,
         "file", "\"cli_auth_credentials_store\" = \"file\"\n"},
        {"a table under the key is replaced",
         "model = 1\n\n[cli_auth_credentials_store]\nx = 1\n\n[tui]\n", key, "file",
         "model = 1\n" + cli + "\n\n[tui]\n"},
        {"dotted keys under the key are replaced",
         "cli_auth_credentials_store.mode = \"x\"\nmodel = 1\n", key, "file",
         "model = 1\n" + cli + "\n"},
        {"an array of tables under the key is replaced", "[[cli_auth_credentials_store]]\nx = 1\n",
         key, "file", cli + "\n"},
        {"the same key inside a table is not the top-level one",
         "[profiles.work]\ncli_auth_credentials_store = \"keyring\"\n", key, "file",
         cli + "\n\n[profiles.work]\ncli_auth_credentials_store = \"keyring\"\n"},
        {"ahead of the comments of the first header",
         "# servers\n[mcp_servers.a]\ncommand = \"x\"\n", key, "file",
         cli + "\n\n# servers\n[mcp_servers.a]\ncommand = \"x\"\n"},
        {"after a file comment set apart from the first header", "# Codex\n\n[tui]\n", key, "file",
         "# Codex\n\n" + cli + "\n\n[tui]\n"},
        {"after a multi-line string holding header-like lines",
         "notes = \"\"\"\n# not a comment\n[not_a_table]\n\"\"\"\n[tui]\n", key, "file",
         "notes = \"\"\"\n# not a comment\n[not_a_table]\n\"\"\"\n" + cli + "\n[tui]\n"},
        {"CRLF line endings", "model = \"o3\"\r\n\r\n[tui]\r\n", key, "file",
         "model = \"o3\"\r\n" + cli + "\r\n\r\n[tui]\r\n"},
        {"no final newline", "model = \"o3\"", key, "file", "model = \"o3\"\n" + cli},
        {"byte order mark", "\xEF\xBB\xBFmodel = 1\n", key, "file",
         "\xEF\xBB\xBFmodel = 1\n" + cli + "\n"},
        {"unicode around the edit", "name = \"Zoë 🚀\" # ✓\n[\"tàble\"]\n", key, "file",
         "name = \"Zoë 🚀\" # ✓\n" + cli + "\n[\"tàble\"]\n"},
        {"an inline table value", "model = \"o3\"\n", "model", json::parse(R"({"a": 1})"),
         "model = { a = 1 }\n"},
        {"a value with multi-line string quotes", "model = '''\nx''' # c\n", "model", "y\n",
         "model = \"y\\n\" # c\n"},
        {"a key that must be quoted", "a = 1\n", "my key", 2, "a = 1\n\"my key\" = 2\n"},
        {"a date-time holding a blank", "model = 1979-05-27 07:32:00Z # when\n", "model", "x",
         "model = \"x\" # when\n"},
        {"dotted keys and a sub-table header under the key",
         "model.name = \"o3\"\nb = 1\n\n[model.extra]\nx = 1\n", "model", "o3",
         "b = 1\nmodel = \"o3\"\n"},
    };
    for (const SetCase& c : cases) {
        // The dereference is unchecked because every value in these cases has a TOML form.
        auto out = set_top_level_value(doc_of(c.text), c.key, *json_to_toml(c.value));
        ASSERT_TRUE(out) << c.name << ": " << out.error();
        EXPECT_EQ(*out, c.expected) << c.name;
    }
}

// An empty expected means the remove call succeeds but reports that nothing matched, which differs
// from an error.
struct RemoveCase {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
};

TEST(RemoveTopLevelValue, RemovesThePlainValuesLines) {
    // Only a plain top-level value is removed. The comment above it stays, while its trailing
    // comment goes with the line. One adjacent blank line also goes, so no doubled or trailing
    // blank is left behind. Without a final newline, the newline before the removed line is
    // dropped instead, so "a = 1\nmodel = 2" becomes "a = 1".
    const RemoveCase cases[] = {
        {"absent", "sandbox_mode = \"x\"\n", std::nullopt},
        {"a table is no value", "[model]\nx = 1\n", std::nullopt},
        {"dotted keys are no value", "model.x = 1\n", std::nullopt},
        {"the key inside a table", "[tui]\nmodel = 1\n", std::nullopt},
        {"the comment above stays",
         "# the model\nmodel = \"o3\" # fav\napproval_policy = \"never\"\n",
         "# the model\napproval_policy = \"never\"\n"},
        {"no doubled blank line", "a = 1\n\nmodel = 2\n\n[x]\n", "a = 1\n\n[x]\n"},
        {"no blank line left at the end", "a = 1\n\nmodel = 2\n", "a = 1\n"},
        {"no final newline", "a = 1\nmodel = 2", "a = 1"},
        {"CRLF", "model = 2\r\na = 1\r\n", "a = 1\r\n"},
        {"a multi-line value", "model = [\n  1, # one\n  2,\n]\nb = 1\n", "b = 1\n"},
        {"the only key", "model = 1\n", ""},
        {"the first key", "model = 1\n\nb = 2\n", "b = 2\n"},
    };
    for (const RemoveCase& c : cases) {
        auto out = remove_top_level_value(doc_of(c.text), "model");
        ASSERT_TRUE(out) << c.name << ": " << out.error();
        EXPECT_EQ(*out, c.expected) << c.name;
    }
}

TEST(SetMcpServer, PlacesTheServerTable) {
    // With no mcp_servers the block is appended after a blank line. Otherwise it goes after the
    // last server and its sub-tables, or right after an empty [mcp_servers] header. A replaced
    // table keeps its place and the comment above it, but loses its header comment, inner comments
    // and sub-tables. Inline or dotted entries are removed, and the table is placed after the keys
    // of their section. A name that needs quotes is written in double quotes. Names are compared
    // after unescaping, so an escaped dot matches. Line endings and a missing final newline are
    // kept.
    const SetCase cases[] = {
        {"missing file", "", "docs", docs_server, docs_block},
        {"no mcp_servers: at the end", "model = \"o3\"\n\n[tui]\ntheme = \"dark\"\n", "docs",
         docs_server, "model = \"o3\"\n\n[tui]\ntheme = \"dark\"\n\n" + docs_block},
        {"after the last server and its sub-table",
         "[mcp_servers.a]\ncommand = \"x\"\n\n[mcp_servers.a.env]\nK = \"v\"\n\n[tui]\nx = 1\n",
         "docs", docs_server,
         "[mcp_servers.a]\ncommand = \"x\"\n\n[mcp_servers.a.env]\nK = \"v\"\n\n" + docs_block +
             "\n[tui]\nx = 1\n"},
        {"right after an [mcp_servers] header holding none",
         "[mcp_servers] # none yet\n# add servers below\n\n[tui]\n", "docs", docs_server,
         "[mcp_servers] # none yet\n\n" + docs_block + "\n# add servers below\n\n[tui]\n"},
        {"a replaced table keeps its place; its inner comments and sub-tables go",
         "[mcp_servers.a]\ncommand = \"a\"\n\n# docs server\n[mcp_servers.docs] # old\n# inner\n"
         "command = \"old\"\n\n[mcp_servers.docs.env]\nK = \"v\"\n\n[mcp_servers.z]\ncommand = "
         "\"z\"\n",
         "docs", docs_server,
         "[mcp_servers.a]\ncommand = \"a\"\n\n# docs server\n" + docs_block +
             "\n[mcp_servers.z]\ncommand = \"z\"\n"},
        {"an inline entry becomes a table after the keys of [mcp_servers]",
         "[mcp_servers]\ndocs = { command = \"old\" } # inline\nother = { command = \"o\" "
         "}\n\n[tui]\n",
         "docs", docs_server,
         "[mcp_servers]\nother = { command = \"o\" }\n\n" + docs_block + "\n[tui]\n"},
        {"top-level dotted keys become a table after the top-level keys",
         "mcp_servers.docs.command = \"old\"\nmcp_servers.docs.args = []\nmodel = "
         "\"o3\"\n\n[tui]\n",
         "docs", docs_server, "model = \"o3\"\n\n" + docs_block + "\n[tui]\n"},
        {"dotted keys in [mcp_servers] and a sub-table of the same server",
         "[mcp_servers]\ndocs.command = \"old\"\n\n[mcp_servers.docs.env]\nK = \"v\"\n", "docs",
         docs_server, "[mcp_servers]\n\n" + docs_block},
        {"next to top-level dotted servers", "mcp_servers.a.command = \"a\"\n\n[tui]\n", "docs",
         docs_server, "mcp_servers.a.command = \"a\"\n\n" + docs_block + "\n[tui]\n"},
        {"an array of tables under the name is replaced whole",
         "[[mcp_servers.docs]]\ncommand = \"a\"\n[[mcp_servers.docs]]\ncommand = \"b\"\n", "docs",
         docs_server, docs_block},
        {"a name with a dot",
         "[mcp_servers.'my.server'] # old\ncommand = \"old\"\n[mcp_servers.my]\n", "my.server",
         docs_server,
         "[mcp_servers.\"my.server\"]\nargs = [\"-y\", \"srv\"]\ncommand = "
         "\"npx\"\n[mcp_servers.my]\n"},
        {"names with a blank and with unicode", "[mcp_servers.\"my server\"]\ncommand = \"x\"\n",
         "sërver", json::parse(R"({"command": "x"})"),
         "[mcp_servers.\"my server\"]\ncommand = \"x\"\n\n[mcp_servers.\"sërver\"]\ncommand = "
         "\"x\"\n"},
        {"a name written with an escape", "[mcp_servers.\"my\\u002Eserver\"]\ncommand = \"old\"\n",
         "my.server", docs_server,
         "[mcp_servers.\"my.server\"]\nargs = [\"-y\", \"srv\"]\ncommand = \"npx\"\n"},
        {"a header written with blanks",
         "[ mcp_servers . docs ]  # spaced\ncommand = \"old\"\n[tui]\n", "docs", docs_server,
         docs_block + "[tui]\n"},
        {"an [mcp_servers] header after its sub-tables",
         "[mcp_servers.a]\ncommand = \"a\"\n\n[mcp_servers]\nb = { command = \"b\" }\n\n[tui]\n",
         "docs", docs_server,
         "[mcp_servers.a]\ncommand = \"a\"\n\n[mcp_servers]\nb = { command = \"b\" }\n\n" +
             docs_block + "\n[tui]\n"},
        {"CRLF line endings", "[mcp_servers.a]\r\ncommand = \"a\"\r\n", "docs", docs_server,
         "[mcp_servers.a]\r\ncommand = \"a\"\r\n\r\n" + lf_to_crlf(docs_block)},
        {"no final newline", "[mcp_servers.a]\ncommand = \"a\"", "docs", docs_server,
         "[mcp_servers.a]\ncommand = \"a\"\n\n" + docs_block.substr(0, docs_block.size() - 1)},
        {"a replaced last table without final newline", "[mcp_servers.docs]\ncommand = \"old\"",
         "docs", docs_server, docs_block.substr(0, docs_block.size() - 1)},
        {"objects become sub-tables, objects in arrays inline tables, nulls go", "", "docs",
         json::parse(R"({"command": "uvx", "args": ["a", null, 1], "note": null, "timeout": 1.5,
                         "big": 18446744073709551615, "env": {"TOKEN": "t\"q", "EMPTY": null},
                         "tools": [{"name": "x", "opts": {"deep": true}}]})"),
         "[mcp_servers.docs]\nargs = [\"a\", 1]\nbig = 18446744073709551616.0\ncommand = \"uvx\"\n"
         "timeout = 1.5\ntools = [{ name = \"x\", opts = { deep = true } }]\n"
         "[mcp_servers.docs.env]\nTOKEN = \"t\\\"q\"\n"},
    };
    for (const SetCase& c : cases) {
        // set_mcp_server takes the JSON definition itself and renders it, unlike
        // set_top_level_value, which takes text already rendered by json_to_toml.
        auto out = set_mcp_server(doc_of(c.text), c.key, c.value);
        ASSERT_TRUE(out) << c.name << ": " << out.error();
        EXPECT_EQ(*out, c.expected) << c.name;
    }
}

TEST(SetMcpServer, ReadsBackWhatItWrote) {
    // The definitions cover nested objects inside env, non-ASCII header values and an empty
    // object, so nested sub-tables and an empty table must both read back unchanged.
    const json definitions[] = {
        docs_server,
        json::parse(
            R"({"command": "npx", "env": {"A": "1", "nested": {"deep": [1, 2]}}, "args": []})"),
        json::parse(R"({"url": "https://example.com/mcp", "headers": {"X-Key": "ü"}})"),
        json::object(),
    };
    for (const json& definition : definitions) {
        // The name holds both a blank and a dot, so it must be quoted when written and matched as
        // one key when read.
        auto out = set_mcp_server(doc_of("[mcp_servers.\"we ird.name\"]\ncommand = \"old\"\n"),
                                  "we ird.name", definition);
        ASSERT_TRUE(out) << out.error();
        EXPECT_EQ(mcp_server_entries(doc_of(*out))["we ird.name"], definition) << *out;
    }
}

TEST(SetMcpServer, RefusesWhatItCannotHold) {
    struct Case {
        std::string text;
        json definition;
        std::string error;
    };
    const std::string not_a_table = "mcp_servers in config.toml is not a table.";
    const std::string not_an_object = "MCP server config is not an object.";
    // The table check comes before the definition check: with mcp_servers = 1 even a null
    // definition gets not_a_table. An inline table, a scalar or an array of tables all count as
    // not a table here, whereas the remove function reports them as no match. A definition must be
    // a JSON object, so null, an array or a string is refused.
    const Case cases[] = {
        {"mcp_servers = { docs = { command = \"x\" } }\n", docs_server, not_a_table},
        {"mcp_servers = 1\n", docs_server, not_a_table},
        {"[[mcp_servers]]\ncommand = \"x\"\n", docs_server, not_a_table},
        {"mcp_servers = 1\n", nullptr, not_a_table},
        {"", nullptr, not_an_object},
        {"[mcp_servers]\n", json::array({1}), not_an_object},
        {"", "text", not_an_object},
    };
    for (const Case& c : cases) {
        auto out = set_mcp_server(doc_of(c.text), "docs", c.definition);
        ASSERT_FALSE(out) << c.text;
        EXPECT_EQ(out.error(), c.error) << c.text;
    }
}

TEST(RemoveMcpServer, RemovesEveryLineOfTheEntry) {
    // Every form of the entry is removed: its header, keys and sub-tables, an inline line, all
    // dotted lines including a multi-line value, or each element of an array of tables. When
    // mcp_servers exists only through sub-headers, removing its last server also drops the blank
    // line before it. An explicit [mcp_servers] header stays, as does the comment above the
    // removed table.
    const RemoveCase cases[] = {
        {"no such server", "[mcp_servers.a]\ncommand = \"a\"\n", std::nullopt},
        {"no mcp_servers", "model = 1\n", std::nullopt},
        {"an inline mcp_servers is no table", "mcp_servers = { docs = { command = \"x\" } }\n",
         std::nullopt},
        {"the last server of an implicit table leaves no trace",
         "model = 1\n\n[mcp_servers.docs]\ncommand = \"x\"\n\n[mcp_servers.docs.env]\nK = \"v\"\n",
         "model = 1\n"},
        {"an [mcp_servers] header stays", "[mcp_servers]\n\n[mcp_servers.docs]\ncommand = \"x\"\n",
         "[mcp_servers]\n"},
        {"the comment above stays, the inner one goes",
         "[mcp_servers.a]\ncommand = \"a\"\n\n# docs\n[mcp_servers.docs]\n# inner\ncommand = "
         "\"x\"\n\n"
         "[mcp_servers.z]\ncommand = \"z\"\n",
         "[mcp_servers.a]\ncommand = \"a\"\n\n# docs\n\n[mcp_servers.z]\ncommand = \"z\"\n"},
        {"an inline entry", "[mcp_servers]\ndocs = { command = \"x\" }\nz = { command = \"z\" }\n",
         "[mcp_servers]\nz = { command = \"z\" }\n"},
        {"top-level dotted keys",
         "mcp_servers.docs.command = \"x\"\nmcp_servers.docs.args = [\n  \"a\",\n]\nmodel = 1\n",
         "model = 1\n"},
        {"an array of tables", "[[mcp_servers.docs]]\ncommand = \"a\"\n\n[[mcp_servers.docs]]\n",
         ""},
        {"CRLF", "[mcp_servers.docs]\r\ncommand = \"x\"\r\n\r\n[tui]\r\n", "[tui]\r\n"},
    };
    for (const RemoveCase& c : cases) {
        auto out = remove_mcp_server(doc_of(c.text), "docs");
        ASSERT_TRUE(out) << c.name << ": " << out.error();
        EXPECT_EQ(*out, c.expected) << c.name;
    }
}

TEST(RemoveMcpServer, TellsQuotedNamesApart) {
    // All three calls work on the same Document and each returns fresh text, so they do not affect
    // each other.
    const Document doc =
        doc_of("[mcp_servers.\"my.server\"]\ncommand = \"x\"\n[mcp_servers.my]\ncommand = \"y\"\n");
    EXPECT_EQ(*remove_mcp_server(doc, "my.server"), "[mcp_servers.my]\ncommand = \"y\"\n");
    EXPECT_EQ(*remove_mcp_server(doc, "my"), "[mcp_servers.\"my.server\"]\ncommand = \"x\"\n");
    // "server" names no server; it is only part of the quoted name "my.server".
    EXPECT_EQ(*remove_mcp_server(doc, "server"), std::nullopt);
}

// A file with a bit of everything. Each edit must give the original text with
// one span replaced: every byte outside it stays.
const std::string ugly =
    "# Codex configuration — ünïcødé comment\n"
    "model = \"o3\"   # favourite\n"
    "approval_policy = 'on-request'\n"
    "profile.x = 1\n"
    "notes = \"\"\"\n"
    "# not a comment\n"
    "[not_a_table]\n"
    "\"\"\"\n"
    "tools = [\n"
    "  \"a\", # inner comment\n"
    "  { name = \"b]\" },\n"
    "]\n"
    "\n"
    "[tui]  # header comment\n"
    "theme = \"dark\"\n"
    "\n"
    "[mcp_servers]\n"
    "# servers follow\n"
    "inline = { command = \"npx\", args = [\"-y\", \"x\"] }\n"
    "\n"
    "[mcp_servers.\"my.server\"]\n"
    "command = \"node\"  # trailing\n"
    "args = [\"server.js\"]\n"
    "\n"
    "[mcp_servers.\"my.server\".env]\n"
    "TOKEN = \"abc\"\n"
    "\n"
    "[[profiles.list]]\n"
    "name = \"one\"\n"
    "\n"
    "[mcp_servers.plain]\n"
    "command = \"uvx\"";

TEST(Edits, KeepEveryByteOutsideTheEditedSpan) {
    struct Case {
        const char* name;
        std::function<Result<std::optional<std::string>>(const Document&)> edit;
        // Each edit must equal the input with the text removed, which follows the unique context,
        // replaced by added.
        std::string context;  // the text right before the span
        std::string removed;
        std::string added;
    };
    using Out = Result<std::optional<std::string>>;
    // The set functions give Result<std::string>, so their success is wrapped in an optional and
    // their error passed on, letting them sit beside the remove functions in one case type.
    const auto as_optional = [](Result<std::string> r) -> Out {
        if (!r) return fail(r.error());
        return std::optional<std::string>(std::move(*r));
    };
    const Case cases[] = {
        {"set an existing value",
         [&](const Document& d) {
             return as_optional(set_top_level_value(d, "model", *json_to_toml("gpt-5")));
         },
         "model = ", "\"o3\"", "\"gpt-5\""},
        {"set a literal-string value",
         [&](const Document& d) {
             return as_optional(set_top_level_value(d, "approval_policy", *json_to_toml("never")));
         },
         "approval_policy = ", "'on-request'", "\"never\""},
        {"set a new key",
         [&](const Document& d) {
             return as_optional(
                 set_top_level_value(d, "cli_auth_credentials_store", *json_to_toml("file")));
         },
         "  { name = \"b]\" },\n]\n", "", "cli_auth_credentials_store = \"file\"\n"},
        {"remove a value", [](const Document& d) { return remove_top_level_value(d, "model"); },
         "ünïcødé comment\n", "model = \"o3\"   # favourite\n", ""},
        {"replace a server with a sub-table",
         [&](const Document& d) {
             return as_optional(set_mcp_server(d, "my.server", docs_server));
         },
         "args = [\"-y\", \"x\"] }\n\n",
         "[mcp_servers.\"my.server\"]\ncommand = \"node\"  # trailing\nargs = [\"server.js\"]\n\n"
         "[mcp_servers.\"my.server\".env]\nTOKEN = \"abc\"\n",
         "[mcp_servers.\"my.server\"]\nargs = [\"-y\", \"srv\"]\ncommand = \"npx\"\n"},
        {"remove an inline server",
         [](const Document& d) { return remove_mcp_server(d, "inline"); }, "# servers follow\n",
         "inline = { command = \"npx\", args = [\"-y\", \"x\"] }\n", ""},
        {"add a server after the last one, at the end without final newline",
         [&](const Document& d) {
             return as_optional(set_mcp_server(d, "zeta", json::parse(R"({"command": "z"})")));
         },
         "command = \"uvx\"", "", "\n\n[mcp_servers.zeta]\ncommand = \"z\""},
    };
    // Both the input and each case's strings pass through the same conversion, so the CRLF run
    // checks that edits follow the file's line endings.
    for (const bool crlf : {false, true}) {
        const auto lines = [&](const std::string& s) { return crlf ? lf_to_crlf(s) : s; };
        const std::string in = lines(ugly);
        const Document doc = doc_of(in);
        for (const Case& c : cases) {
            const std::string context = lines(c.context);
            const std::string removed = lines(c.removed);
            const std::size_t at = in.find(context);
            ASSERT_NE(at, std::string::npos) << c.name;
            // The context must occur exactly once, so begin marks a single place in the input.
            ASSERT_EQ(in.find(context, at + 1), std::string::npos) << c.name;
            const std::size_t begin = at + context.size();
            // This confirms the removed text really sits at begin, so the splice built below
            // describes the edit this case intends.
            ASSERT_EQ(in.compare(begin, removed.size(), removed), 0) << c.name;

            auto out = c.edit(doc);
            ASSERT_TRUE(out) << c.name << ": " << out.error();
            // An empty optional would mean the edit matched nothing, yet every case here must
            // change the text.
            ASSERT_TRUE(*out) << c.name;
            EXPECT_EQ(**out,
                      in.substr(0, begin) + lines(c.added) + in.substr(begin + removed.size()))
                << c.name << (crlf ? " (CRLF)" : "");
        }
    }
}

}  // namespace
}  // namespace tandrel::toml_edit
