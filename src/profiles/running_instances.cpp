/*
 * Finds the data folders that running main processes use by reading the process table through ps.
 * Each line is matched against an app-bundle marker, and helper processes are dropped by word. The
 * folder comes from a --user-data-dir argument when one is present. Without it, kClaudeMarker
 * processes fall back to the default desktop folder, while kCodexMarker processes are placed by
 * the files lsof shows them holding open. is_running_in compares one folder against those results
 * after canonical_or_self has canonicalised it.
 */
#include "profiles/running_instances.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "platform/process.hpp"
#include "platform/system_tools.hpp"
#include "profiles/file_helpers.hpp"
#include "profiles/install_locations.hpp"
#include "profiles/text_lines.hpp"
#include "profiles/unicode_text.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::profiles {

namespace {

constexpr std::string_view kClaudeMarker = "/Claude.app/Contents/MacOS/Claude";
constexpr std::string_view kCodexMarker = "/Codex.app/Contents/MacOS/Codex";
// A command line holding any of these words anywhere is not a main process, even when the marker
// is present too.
constexpr std::string_view kSkipWords[] = {"Helper", "Renderer", "Crashpad", "GPU", "Utility"};
constexpr std::string_view kDataDirFlag = "--user-data-dir=";

// The process table as lines with leading white space removed; none when ps
// cannot run or fails.
std::optional<std::vector<std::string>> process_lines(std::string format) {
    // -A lists every process, and -ww keeps long argument lists from being cut at the terminal
    // width. The "=" after each field leaves its header empty.
    auto outcome = platform::run_process(
        {platform::system_tools().ps, {"-Aww", "-o", std::move(format)}, std::nullopt});
    if (!outcome || !outcome->succeeded()) return std::nullopt;
    std::vector<std::string> lines = split_lines(utf8::lossy(outcome->out));
    // ps right-aligns the pid column, so leading blanks are removed to make the pid start the
    // line.
    for (std::string& line : lines) line = std::string(unicode::trim_start(line));
    return lines;
}

bool is_main_process(std::string_view command, std::string_view marker) {
    if (command.find(marker) == std::string_view::npos) return false;
    for (const std::string_view word : kSkipWords)
        if (command.find(word) != std::string_view::npos) return false;
    return true;
}

// The --user-data-dir value: up to the next " --", trimmed, trailing NULs
// dropped. None when the flag is absent.
std::optional<std::string> data_dir_flag(std::string_view command) {
    const auto flag = command.find(kDataDirFlag);
    if (flag == std::string_view::npos) return std::nullopt;
    // Example: for "... --user-data-dir=/a b --x" the value is "/a b". A space inside the path is
    // kept because only " --" ends the value.
    std::string_view value = command.substr(flag + kDataDirFlag.size());
    if (const auto end = value.find(" --"); end != std::string_view::npos)
        value = value.substr(0, end);
    value = unicode::trim(value);
    while (value.ends_with('\0')) value.remove_suffix(1);
    // A flag with nothing after it gives an empty string, not none. The kCodexMarker caller treats
    // that like a missing flag; the kClaudeMarker caller keeps it as an empty path.
    return std::string(value);
}

// The Codex data folder a process holds a file open in, by lsof.
std::optional<Path> codex_dir_from_open_files(const std::string& pid) {
    auto home = home_dir();
    if (!home) return std::nullopt;
    const Path base = paths::join(*home, "Library/Application Support");
    // lsof's exit status says nothing useful (it fails on any unreadable
    // entry); whatever it printed is used.
    auto outcome =
        platform::run_process({platform::system_tools().lsof, {"-p", pid, "-Fn"}, std::nullopt});
    if (!outcome) return std::nullopt;
    // -Fn makes lsof print each file name on a line starting with "n", so the prefix "n<base>/"
    // selects open files under base.
    const std::string prefix = "n" + paths::display(base) + "/";
    for (const std::string& line : split_lines(utf8::lossy(outcome->out))) {
        if (!line.starts_with(prefix)) continue;
        const std::string_view rest = std::string_view(line).substr(prefix.size());
        // Example: "n<base>/Codex-2/db/x" leaves rest "Codex-2/db/x" and folder "Codex-2". A file
        // lying directly in base gives its whole name.
        const std::string_view folder = rest.substr(0, rest.find('/'));
        // The first matching line wins. "CodexOther" does not match: only "Codex" itself or a
        // "Codex-" prefix counts.
        if (folder == "Codex" || folder.starts_with("Codex-")) return paths::join(base, folder);
    }
    return std::nullopt;
}

}  // namespace

std::vector<Path> detect_running_data_dirs() {
    std::vector<Path> found;
    const auto lines = process_lines("args=");
    if (!lines) return found;
    // Looked up once per call and used for every process without the flag. When it is unknown,
    // those processes are left out.
    const auto default_dir = default_desktop_data_dir();
    for (const std::string& line : *lines) {
        if (!is_main_process(line, kClaudeMarker)) continue;
        if (auto value = data_dir_flag(line))
            found.emplace_back(std::move(*value));
        else if (default_dir)
            found.push_back(*default_dir);
    }
    return found;
}

std::vector<Path> detect_running_codex_data_dirs() {
    std::vector<Path> found;
    const auto lines = process_lines("pid=,args=");
    if (!lines) return found;
    for (const std::string& line : *lines) {
        // The pid runs up to the first white space; a line with none, or an empty line, is
        // skipped.
        const auto space = unicode::find_white_space(line);
        if (line.empty() || space == std::string::npos) continue;
        const std::string pid = line.substr(0, space);
        const std::string_view after = std::string_view(line).substr(space);
        const std::string_view command =
            unicode::trim_start(after.substr(unicode::first_char(after).bytes.size()));
        if (!is_main_process(command, kCodexMarker)) continue;
        // An empty flag value falls through to the lsof lookup instead of yielding an empty path.
        if (auto value = data_dir_flag(command); value && !value->empty()) {
            found.emplace_back(std::move(*value));
            continue;
        }
        // One lsof run per main process without a usable flag.
        if (auto dir = codex_dir_from_open_files(pid)) found.push_back(std::move(*dir));
    }
    return found;
}

Path canonical_or_self(const Path& p) {
    auto canonical = canonicalize(p);
    // When canonicalize gives nothing, for instance for a folder that does not exist, the path is
    // compared as given.
    return canonical ? *canonical : p;
}

bool is_running_in(const Path& data_dir, const std::vector<Path>& detected_canonical) {
    const Path mine = canonical_or_self(data_dir);
    for (const Path& d : detected_canonical)
        if (!d.empty() && paths::equal(mine, d)) return true;
    return false;
}

}  // namespace tandrel::profiles
