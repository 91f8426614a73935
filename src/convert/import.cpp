#include "convert/import.hpp"

#include <sys/stat.h>

#include <cstdlib>

#include <fmt/format.h>

#include "convert/claude_session.hpp"
#include "convert/codex_rollout.hpp"
#include "convert/resolve.hpp"
#include "profiles/dir_handle.hpp"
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

bool is_folder(const paths::Path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const ImportResult& result) {
    out = nlohmann::ordered_json::object();
    out["from"] = result.from;
    out["path"] = result.path;
    out["session_id"] = result.session_id;
    out["cwd"] = result.cwd;
    out["turns"] = result.turns;
    out["picker"] = result.picker ? nlohmann::ordered_json(*result.picker) : nullptr;
}

paths::Path default_claude_home() { return paths::join(home(), ".claude"); }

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
    std::optional<paths::Path> newest;
    std::optional<struct timespec> newest_time;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const auto file = paths::join(folder, std::string(name));
        if (paths::extension(file) != "jsonl") continue;
        struct stat st;
        const bool timed = ::stat(file.c_str(), &st) == 0;
        const auto later = [](const timespec& a, const timespec& b) {
            return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
        };
        if (!newest) {
            newest = file;
            if (timed) newest_time = st.st_mtim;
        } else if (timed && (!newest_time || later(st.st_mtim, *newest_time))) {
            newest = file;
            newest_time = st.st_mtim;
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
    Status status;
    read_claude_records(file, [&](ClaudeRecord& record) {
        if (record.turn) status = writer->add(*record.turn);
        return status.has_value();
    });
    if (!status) return fail(std::move(status).error());
    auto written = writer->finish();
    if (!written) return fail(std::move(written).error());
    return ImportResult{paths::display(file), written->path, written->session_id,
                        cwd_or_home(cwd),     written->count, "maybe"};
}

Result<ImportResult> import_claude_session_to_codex(std::string source) {
    if (!source.empty()) {
        if (const auto latest = latest_claude_transcript_for_cwd(source))
            return emit_codex_from_claude_file(*latest);
        if (source.find('/') != std::string::npos || is_folder(paths::Path(source)))
            return fail(project_message(source));
    }
    if (const auto found = resolve_claude_session(source, default_claude_home()))
        return emit_codex_from_claude_file(*found);
    if (source.empty()) return fail("No Claude Code session found.");
    return fail(project_message(source));
}

Result<ImportResult> import_codex_session_to_claude_in(std::string_view query,
                                                       const paths::Path& codex_home) {
    const auto rollout = resolve_codex_session(query, codex_home);
    if (!rollout)
        return fail(fmt::format("No Codex session found for: {}",
                                query.empty() ? std::string_view("(latest)") : query));

    // The last "session_meta" line names the folder and the model, so the
    // first look reads to the end; it parses only lines that can be one, once
    // it has seen a block that will become a record.
    std::optional<std::string> cwd, model;
    bool has_content = false;
    read_codex_items(*rollout,
                     {.meta =
                          [&](std::optional<std::string_view> c, std::optional<std::string_view> m) {
                              if (c) cwd = std::string(*c);
                              if (m) model = std::string(*m);
                          },
                      .block =
                          [&](std::string_view, Block block) {
                              has_content = has_content || has_claude_content(block);
                              return true;
                          }},
                     [&](std::string_view raw) {
                         return !has_content || may_contain(raw, "session_meta");
                     });
    // A rollout whose every block is an empty text would give a session with
    // no record: that is no conversion.
    if (!has_content)
        return fail(
            fmt::format("Codex session has no convertible turns: {}", paths::display(*rollout)));

    const std::string folder = cwd.value_or("");
    auto writer = ClaudeSessionWriter::create(default_claude_home(), folder, model);
    if (!writer) return fail(std::move(writer).error());
    TurnAccumulator turns;
    Status status;
    const auto drain = [&](std::vector<Turn> closed) {
        for (const auto& turn : closed) {
            if (status) status = writer->add(turn);
        }
    };
    read_codex_items(*rollout, {.meta = {},
                                .block =
                                    [&](std::string_view role, Block block) {
                                        turns.push(role, std::move(block));
                                        drain(turns.take_closed());
                                        return status.has_value();
                                    }});
    drain(turns.finish());
    if (!status) return fail(std::move(status).error());
    auto written = writer->finish();
    if (!written) return fail(std::move(written).error());
    return ImportResult{paths::display(*rollout), written->path, written->session_id,
                        cwd_or_home(folder),      written->count, std::nullopt};
}

}  // namespace tandrel::convert
