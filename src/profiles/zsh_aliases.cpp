/*
 * Keeps one zsh alias line per name inside a marked block of ~/.zshrc. The text functions are
 * pure. The two entry points resolve the path from home_dir, read the file and reject invalid
 * UTF-8, transform the text, and then replace the file atomically at link_chain_end of the path.
 * Every error is framed with the displayed path.
 */
#include "profiles/zsh_aliases.hpp"

#include <vector>

#include <fmt/format.h>

#include "profiles/file_helpers.hpp"
#include "profiles/launchers.hpp"
#include "profiles/text_lines.hpp"
#include "profiles/unicode_text.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::profiles {

namespace {

// An ASCII allowlist; an empty text passes.
bool is_shell_safe(std::string_view text) {
    for (const char c : text) {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') ||
                          std::string_view("/._+@%:,-").find(c) != std::string_view::npos;
        if (!safe) return false;
    }
    return true;
}

// Matches only "alias " right after leading white space, followed by the exact name and '='. For
// the name foo, "alias foobar=..." does not match.
bool is_line_of_alias(std::string_view line, std::string_view alias_name) {
    const std::string_view rest = unicode::trim_start(line);
    return rest.starts_with("alias ") && rest.substr(6).starts_with(alias_name) &&
           rest.substr(6 + alias_name.size()).starts_with('=');
}

Result<Path> zshrc_path() {
    auto home = home_dir();
    if (!home) return fail(std::move(home).error());
    return paths::join(*home, ".zshrc");
}

// The whole file as text; a missing file is the empty text.
Result<std::optional<std::string>> read_zshrc(const Path& rc) {
    auto bytes = read_file_if_exists(rc);
    if (!bytes) return fail(fmt::format("Read {}: {}", paths::display(rc), bytes.error()));
    if (*bytes && !utf8::is_valid(**bytes))
        return fail(fmt::format("Read {}: stream did not contain valid UTF-8", paths::display(rc)));
    return bytes;
}

Status write_zshrc(const Path& rc, std::string_view text) {
    if (auto written = replace_file_atomically(link_chain_end(rc), text); !written)
        return fail(fmt::format("Write {}: {}", paths::display(rc), written.error()));
    return {};
}

}  // namespace

std::string zsh_alias_line(std::string_view alias_name, const Path& config_dir) {
    // Path bytes that are not valid UTF-8 become U+FFFD before quoting.
    const std::string folder = utf8::lossy(config_dir.native());
    // There are two quoting levels: the folder is quoted for the command the alias runs, and that
    // whole command is quoted again inside the alias definition's single quotes.
    const std::string word =
        is_shell_safe(folder) ? folder : "'" + shell_quote_single(folder) + "'";
    return fmt::format("alias {}='{}'", alias_name,
                       shell_quote_single("CLAUDE_CONFIG_DIR=" + word + " claude"));
}

std::string text_with_zsh_alias(std::string_view text, std::string_view alias_name,
                                std::string_view line) {
    constexpr auto npos = std::string_view::npos;
    const std::size_t start = text.find(kZshBlockStart);
    std::size_t end = text.find(kZshBlockEnd);
    // A stray end marker ahead of the block is the user's text; the block's
    // own end marker is the first one after its start.
    if (start != npos && end != npos && end < start) end = text.find(kZshBlockEnd, start);

    std::string out;
    // With no complete block, a new one is appended after a blank line, and an empty text gets the
    // block alone. Example: "x" becomes "x", an empty line, then the three block lines.
    if (start == npos || end == npos) {
        out = text;
        if (!out.empty()) {
            if (!out.ends_with('\n')) out += '\n';
            out += '\n';
        }
        out += fmt::format("{}\n{}\n{}\n", kZshBlockStart, line, kZshBlockEnd);
        return out;
    }

    // The replaced region runs through the end of the end marker's line, including its newline.
    std::size_t region_end = text.find('\n', end + kZshBlockEnd.size());
    region_end = region_end == npos ? text.size() : region_end + 1;
    // Whole lines between the start marker's line and the end marker's line.
    std::vector<std::string_view> old_lines;
    const std::size_t start_line_end = text.find('\n', start);
    // A start and end marker on the same line leave no inner lines. Otherwise a newline precedes
    // end, so rfind succeeds, and middle ends with a newline, so every find in the loop succeeds.
    if (start_line_end != npos && start_line_end < end) {
        const std::size_t end_line_begin = text.rfind('\n', end) + 1;
        std::string_view middle =
            text.substr(start_line_end + 1, end_line_begin - start_line_end - 1);
        while (!middle.empty()) {
            const std::size_t lf = middle.find('\n');
            old_lines.push_back(middle.substr(0, lf));
            middle.remove_prefix(lf + 1);
        }
    }

    // Text before the start marker on its line is kept, and the rest of that line is rewritten as
    // the bare marker.
    out.append(text.substr(0, start));
    out += kZshBlockStart;
    out += '\n';
    for (const std::string_view old : old_lines) {
        if (is_line_of_alias(old, alias_name)) continue;
        out += old;
        out += '\n';
    }
    // Other aliases keep their order, and the new line always goes last.
    out += line;
    out += '\n';
    out += kZshBlockEnd;
    out += '\n';
    out.append(text.substr(region_end));
    return out;
}

std::string text_without_zsh_alias(std::string_view text, std::string_view alias_name) {
    std::vector<std::string> lines;
    // Matching alias lines are dropped wherever they stand in the file, not only inside the block.
    for (std::string& line : split_lines(text))
        if (!is_line_of_alias(line, alias_name)) lines.push_back(std::move(line));

    std::string out;
    bool first = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i + 1 < lines.size() && lines[i].find(kZshBlockStart) != std::string::npos &&
            lines[i + 1].find(kZshBlockEnd) != std::string::npos) {
            ++i;  // an emptied block goes with its markers
            continue;
        }
        if (!first) out += '\n';
        out += lines[i];
        first = false;
    }
    // A trailing newline of the original text is restored.
    if (text.ends_with('\n') && !out.ends_with('\n')) out += '\n';
    return out;
}

Result<Path> write_zsh_alias_block(std::string_view alias_name, const Path& config_dir) {
    auto rc = zshrc_path();
    if (!rc) return fail(std::move(rc).error());
    auto text = read_zshrc(*rc);
    if (!text) return fail(std::move(text).error());
    const std::string updated = text_with_zsh_alias(text->value_or(std::string()), alias_name,
                                                    zsh_alias_line(alias_name, config_dir));
    TANDREL_TRY(write_zshrc(*rc, updated));
    return *rc;
}

Status remove_zsh_alias_line(std::string_view alias_name) {
    auto rc = zshrc_path();
    if (!rc) return fail(std::move(rc).error());
    auto text = read_zshrc(*rc);
    if (!text) return fail(std::move(text).error());
    // A missing file needs no change and is not created.
    if (!*text) return {};
    return write_zshrc(*rc, text_without_zsh_alias(**text, alias_name));
}

}  // namespace tandrel::profiles
