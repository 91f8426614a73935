#include "convert/import.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "convert/claude_session.hpp"
#include "convert/codex_rollout.hpp"
#include "convert/handover.hpp"
#include "convert/resolve.hpp"
#include "profiles/dir_handle.hpp"
#include "profiles/dir_listing.hpp"
#include "profiles/json_fields.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::convert {
namespace {

std::string project_message(std::string_view source) {
    return fmt::format(
        "No Claude Code session found for project \"{}\". Open it in `claude` first so it has a "
        "transcript to export.",
        source);
}

std::string cwd_or_home(std::string_view cwd) {
    return cwd.empty() ? paths::display(home()) : std::string(cwd);
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const ImportResult& result) {
    out = nlohmann::ordered_json::object();
    out["from"] = result.from;
    out["path"] = result.path;
    out["session_id"] = result.session_id;
    out["cwd"] = result.cwd;
    out["turns"] = result.turns;
    out["picker"] = or_null(result.picker);
}

paths::Path default_claude_home() {
    return paths::join(home(), ".claude");
}

paths::Path default_codex_home() {
    const char* value = std::getenv("CODEX_HOME");
    if (value && *value && utf8::is_valid(value)) return paths::Path(value);
    return paths::join(home(), ".codex");
}

std::optional<paths::Path> latest_claude_transcript_for_cwd(std::string_view cwd) {
    const auto folder =
        paths::join(paths::join(default_claude_home(), "projects"), project_dir_name(cwd));
    const auto dir = open_dir(folder.c_str());
    if (!dir) return std::nullopt;
    // A file whose time cannot be read counts as older than any other.
    std::optional<paths::Path> newest;
    std::optional<std::filesystem::file_time_type> newest_time;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const auto file = paths::join(folder, std::string(name));
        if (paths::extension(file) != "jsonl") continue;
        std::error_code ec;
        const auto time = std::filesystem::last_write_time(file, ec);
        if (!newest || (!ec && (!newest_time || time > *newest_time))) {
            newest = file;
            newest_time = ec ? std::nullopt : std::optional(time);
        }
    }
    return newest;
}

Result<ImportResult> emit_codex_from_claude_file(const paths::Path& file) {
    // A first look finds the working folder that the rollout's first line
    // needs and whether there is anything to convert; it stops as soon as it
    // has both, normally within the first records.
    std::string cwd;
    bool has_turn = false;
    read_claude_records(
        file,
        [&](ClaudeRecord& record) {
            if (cwd.empty()) cwd = std::string(record.cwd);
            has_turn = has_turn || record.turn.has_value();
            return !(has_turn && !cwd.empty());
        },
        [&](std::string_view raw) { return !has_turn || may_contain(raw, "cwd"); });
    if (!has_turn)
        return fail(
            fmt::format("Claude session has no convertible turns: {}", paths::display(file)));

    auto writer = RolloutWriter::create(default_codex_home(), cwd);
    if (!writer) return fail(std::move(writer).error());
    const auto status = read_while_writing(
        [&](TurnHandover& out) {
            read_claude_records(file, [&](ClaudeRecord& record) {
                return !record.turn || out.put(std::move(*record.turn));
            });
        },
        [&](const Turn& turn) { return writer->add(turn); });
    if (!status) return fail(status.error());
    auto written = writer->finish();
    if (!written) return fail(std::move(written).error());
    return ImportResult{paths::display(file), written->path,  written->session_id,
                        cwd_or_home(cwd),     written->count, "maybe"};
}

Result<ImportResult> import_claude_session_to_codex(std::string source) {
    if (!source.empty()) {
        if (const auto latest = latest_claude_transcript_for_cwd(source))
            return emit_codex_from_claude_file(*latest);
        if (source.find('/') != std::string::npos || is_dir_followed(paths::Path(source)))
            return fail(project_message(source));
    }
    if (const auto found = resolve_claude_session(source, default_claude_home()))
        return emit_codex_from_claude_file(*found);
    if (source.empty()) return fail("No Claude Code session found.");
    return fail(project_message(source));
}

namespace {

// The folder and model that a rollout's "session_meta" lines name; a later
// line that names one replaces it.
struct CodexSetting {
    std::optional<std::string> cwd, model;

    void take(std::optional<std::string_view> c, std::optional<std::string_view> m) {
        if (c) cwd = std::string(*c);
        if (m) model = std::string(*m);
    }
    bool operator==(const CodexSetting&) const = default;
};

// Writes the Claude Code session of a rollout with the folder and model of
// `used`, and reports in `named` the setting the whole rollout names. When
// the two differ and `settled` is not set, the session is abandoned (no file
// stays) and none is returned.
Result<std::optional<WrittenSession>> write_claude_from(const paths::Path& rollout,
                                                        const CodexSetting& used,
                                                        CodexSetting& named, bool settled) {
    auto writer =
        ClaudeSessionWriter::create(default_claude_home(), used.cwd.value_or(""), used.model);
    if (!writer) return fail(std::move(writer).error());
    named = {};
    const auto status = read_while_writing(
        [&](TurnHandover& out) {
            TurnAccumulator turns;
            bool open = true;
            const auto hand_over = [&](std::vector<Turn> closed) {
                for (auto& turn : closed) open = open && out.put(std::move(turn));
            };
            read_codex_items(rollout,
                             {.meta = [&](std::optional<std::string_view> c,
                                          std::optional<std::string_view> m) { named.take(c, m); },
                              .block =
                                  [&](std::string_view role, Block block) {
                                      turns.push(role, std::move(block));
                                      hand_over(turns.take_closed());
                                      return open;
                                  }});
            if (open) hand_over(turns.finish());
        },
        [&](const Turn& turn) { return writer->add(turn); });
    if (!status) return fail(status.error());
    if (!settled && named != used) {
        writer->abandon();
        return std::optional<WrittenSession>();
    }
    auto written = writer->finish();
    if (!written) return fail(std::move(written).error());
    return std::optional<WrittenSession>(std::move(*written));
}

}  // namespace

Result<ImportResult> import_codex_session_to_claude_in(std::string_view query,
                                                       const paths::Path& codex_home) {
    const auto rollout = resolve_codex_session(query, codex_home);
    if (!rollout)
        return fail(fmt::format("No Codex session found for: {}",
                                query.empty() ? std::string_view("(latest)") : query));

    // The last "session_meta" line names the folder and the model. Rollouts
    // name them before their first item, so the conversion starts with what
    // the lines up to the first block with content say, and starts over in
    // the rare rollout whose later lines say otherwise.
    CodexSetting used;
    bool has_content = false;
    read_codex_items(*rollout, {.meta = [&](std::optional<std::string_view> c,
                                            std::optional<std::string_view> m) { used.take(c, m); },
                                .block =
                                    [&](std::string_view, Block block) {
                                        has_content = has_claude_content(block);
                                        return !has_content;
                                    }});
    // A rollout whose every block is an empty text would give a session with
    // no record: that is no conversion.
    if (!has_content)
        return fail(
            fmt::format("Codex session has no convertible turns: {}", paths::display(*rollout)));

    CodexSetting named;
    auto written = write_claude_from(*rollout, used, named, false);
    if (written && !*written) {
        used = named;
        written = write_claude_from(*rollout, used, named, true);
    }
    if (!written) return fail(std::move(written).error());
    return ImportResult{paths::display(*rollout), (*written)->path,
                        (*written)->session_id,   cwd_or_home(used.cwd.value_or("")),
                        (*written)->count,        std::nullopt};
}

}  // namespace tandrel::convert
