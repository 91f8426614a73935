/*
 * Reads Codex rollout files into blocks and writes new rollouts from turns. read_codex_items
 * parses each JSON line, passes a "session_meta" payload's "cwd" and "model" to the visitor's meta
 * callback, and turns each "response_item" payload into at most one Block through block_of_item.
 * parse_codex_rollout collects those blocks into an Ir through a TurnAccumulator.
 * RolloutWriter::create writes the meta line, add appends one "response_item" line per block to
 * the FileOut buffer, and finish completes the file before adding a line to session_index.jsonl;
 * emit_codex_rollout runs these in that order. walk_rollouts finds rollout files, and
 * read_rollout_meta reads only the first line of one.
 */
#include "convert/codex_rollout.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "convert/ids.hpp"
#include "convert/json_write.hpp"
#include "profiles/clock.hpp"
#include "profiles/dir_handle.hpp"
#include "profiles/os_error.hpp"
#include "profiles/unicode_text.hpp"
#include "profiles/unique_fd.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::convert {
namespace {

// Name used for the index line when no non-empty user text block was written.
constexpr std::string_view kDefaultThreadName = "Imported from Claude Code";
// thread_name_from keeps at most this many code points of the first user text, counted before
// white space is collapsed.
constexpr std::size_t kThreadNameLength = 60;
// The first line is all a listing reads; most are a few kilobytes.
constexpr std::size_t kMetaChunk = std::size_t{64} << 10;

// Millisecond-precision stamp with exactly three fraction digits and a "Z" suffix, used for the
// meta payload's "timestamp".
std::string ts(std::int64_t unix_millis) {
    return format_utc(unix_millis, "%Y-%m-%dT%H:%M:%S.%3fZ");
}

// RFC 3339 with "+00:00" and the fewest of 0, 3, 6 or 9 fraction digits that
// show the instant exactly.
std::string rfc3339_offset(std::int64_t unix_nanos) {
    // Floor split of the instant. For -1 ns the fraction is first -1 and then 999'999'999, and
    // millis is (-1 - 999'999'999) / 1'000'000 = -1000, so the seconds part falls in the previous
    // second, just as it does for positive instants.
    std::int64_t fraction = unix_nanos % 1'000'000'000;
    if (fraction < 0) fraction += 1'000'000'000;
    const std::int64_t millis = (unix_nanos - fraction) / 1'000'000;
    std::string out = format_utc(millis, "%Y-%m-%dT%H:%M:%S");
    // A fraction of 250'000'000 gives ".250", 1'500'000 gives ".001500", 123 gives ".000000123",
    // and zero adds no fraction at all.
    if (fraction % 1'000'000 == 0) {
        if (fraction != 0) out += fmt::format(".{:03d}", fraction / 1'000'000);
    } else if (fraction % 1'000 == 0) {
        out += fmt::format(".{:06d}", fraction / 1'000);
    } else {
        out += fmt::format(".{:09d}", fraction);
    }
    return out + "+00:00";
}

// Maps one response_item payload to a block and sets `role` only when a block is returned. Unknown
// types, messages with another role, and reasoning without text give nothing. `arguments` is a
// parser reused across calls for tool-call inputs.
std::optional<Block> block_of_item(simdjson::dom::element payload, std::string_view type,
                                   std::string& role, LineParser& arguments) {
    if (type == "message") {
        const auto r = string_member(payload, "role");
        // A missing role, or any role other than these two, drops the whole item.
        if (!r || (*r != "assistant" && *r != "user")) return std::nullopt;
        role = std::string(*r);
        const auto content = member(payload, "content");
        // A message with no "content" still makes a Text block, with empty text.
        return Text{content ? as_text(*content) : std::string()};
    }
    if (type == "reasoning") {
        std::string text;
        // The summary wins; "content" is read only when the summary yields empty text.
        if (const auto summary = member(payload, "summary")) text = as_text(*summary);
        if (text.empty())
            if (const auto content = member(payload, "content")) text = as_text(*content);
        if (text.empty()) return std::nullopt;
        role = "assistant";
        return Thinking{std::move(text)};
    }
    if (type == "function_call" || type == "custom_tool_call") {
        ToolUse use;
        // A call with no "name" is named "tool". A call with no "call_id" leaves the id unset, and
        // the writer then draws a fresh one.
        use.name = std::string(string_member(payload, "name").value_or("tool"));
        if (const auto id = string_member(payload, "call_id")) use.id = std::string(*id);
        // function_call keeps its input in "arguments", custom_tool_call in "input"; a missing
        // member is parsed as the empty string.
        const auto source = string_member(payload, type == "function_call" ? "arguments" : "input");
        use.input = parse_or_raw(arguments, source.value_or(""));
        role = "assistant";
        return use;
    }
    if (type == "function_call_output" || type == "custom_tool_call_output" ||
        type == "local_shell_call_output") {
        ToolResult result;
        // A string output is kept as it is, and any other JSON value is stored as its compact JSON
        // text; no "output" at all leaves the content empty.
        if (const auto output = member(payload, "output")) {
            if (const auto text = as_string(*output))
                result.content = std::string(*text);
            else
                result.content = compact_json(to_json_value(*output));
        }
        if (const auto id = string_member(payload, "call_id"))
            result.tool_use_id = std::string(*id);
        role = "user";
        return result;
    }
    return std::nullopt;
}

// Device and inode pair that identifies a folder whatever path reaches it; the defaulted ordering
// lets it key a std::set.
struct FolderId {
    dev_t dev;
    ino_t ino;
    auto operator<=>(const FolderId&) const = default;
};

// Recursive step of walk_rollouts. The names are collected first, and the directory handle's scope
// ends before any recursion. A subfolder is entered only if its identity was newly inserted into
// `seen`.
void walk(const paths::Path& folder, std::vector<paths::Path>& out, std::set<FolderId>& seen) {
    std::vector<std::string> names;
    {
        const auto dir = open_dir(folder.c_str());
        if (!dir) return;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
    }
    for (const auto& name : names) {
        const auto path = paths::join(folder, name);
        struct stat st;
        // stat, not lstat, so links to folders are followed. A path whose stat fails is treated as
        // a file and tested by its name.
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (seen.insert({st.st_dev, st.st_ino}).second) walk(path, out, seen);
            continue;
        }
        // Only names that are valid UTF-8 and match "rollout-*.jsonl" are kept; every other file
        // is ignored.
        if (utf8::is_valid(name) && name.starts_with("rollout-") && name.ends_with(".jsonl"))
            out.push_back(path);
    }
}

// Fallback id taken from the file name: the last five dash-separated pieces of the stem. The
// writer's stamp itself contains dashes, so counting from the end is what isolates the five UUID
// groups. For example, "x-a-b-c-d-e" gives "a-b-c-d-e". A stem with fewer than five pieces is
// returned whole, and a missing or invalid-UTF-8 stem gives an empty id.
std::string id_from_stem(const paths::Path& rollout) {
    const auto stem = paths::stem(rollout);
    if (!stem || !utf8::is_valid(*stem)) return {};
    std::vector<std::string_view> pieces;
    std::string_view rest = *stem;
    for (;;) {
        const auto dash = rest.find('-');
        pieces.push_back(rest.substr(0, dash));
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }
    if (pieces.size() < 5) return *stem;
    std::string id;
    for (std::size_t i = pieces.size() - 5; i < pieces.size(); ++i) {
        if (i != pieces.size() - 5) id += '-';
        id.append(pieces[i]);
    }
    return id;
}

}  // namespace

// The parser and `role` are created once and reused for every line. Every block that is produced
// sets `role` before it is handed to the visitor.
void read_codex_items(const paths::Path& rollout, const CodexVisitor& visitor,
                      const LineFilter& wants) {
    LineParser arguments;
    std::string role;
    for_each_json_line(
        rollout,
        [&](simdjson::dom::element record) {
            const auto type = string_member(record, "type");
            // A line without a string "type" is skipped rather than treated as an error; returning
            // true keeps reading.
            if (!type) return true;
            if (*type == "session_meta") {
                std::optional<std::string_view> cwd, model;
                if (const auto payload = member(record, "payload")) {
                    cwd = string_member(*payload, "cwd");
                    model = string_member(*payload, "model");
                }
                // meta is called even when "payload" is missing, and then both optionals are
                // empty.
                if (visitor.meta) visitor.meta(cwd, model);
                return true;
            }
            if (*type != "response_item") return true;
            const auto payload = member(record, "payload");
            if (!payload) return true;
            const auto item_type = string_member(*payload, "type");
            if (!item_type) return true;
            auto block = block_of_item(*payload, *item_type, role, arguments);
            // Returning the visitor's answer lets a block callback end the whole read early.
            if (!block || !visitor.block) return true;
            return visitor.block(role, std::move(*block));
        },
        wants);
}

// A later session_meta line overwrites what an earlier one set; the turns come from the
// accumulator once all lines are read.
Ir parse_codex_rollout(const paths::Path& rollout) {
    Ir ir;
    TurnAccumulator turns;
    read_codex_items(rollout, {.meta =
                                   [&](std::optional<std::string_view> cwd,
                                       std::optional<std::string_view> model) {
                                       if (cwd) ir.cwd = std::string(*cwd);
                                       if (model) ir.model = std::string(*model);
                                   },
                               .block =
                                   [&](std::string_view role, Block block) {
                                       turns.push(role, std::move(block));
                                       return true;
                                   }});
    ir.turns = turns.finish();
    return ir;
}

RolloutWriter::RolloutWriter(FileOut out, paths::Path codex_home, std::string path, std::string id,
                             std::string updated_at)
    : out_(std::move(out)),
      codex_home_(std::move(codex_home)),
      path_(std::move(path)),
      session_id_(std::move(id)),
      updated_at_(std::move(updated_at)) {}

// Formats the calendar part only when the second changes; every other call formats just the
// milliseconds. For example, -1 ms gives second -1, millis 999.
std::string RolloutWriter::line_stamp() {
    // One clock reading per line; the calendar part is formatted once a second.
    const std::int64_t now = now_unix_millis();
    std::int64_t second = now / 1000, millis = now % 1000;
    // Integer division truncates toward zero, so -1 ms first splits into second 0 and millis -1;
    // this step moves it to second -1 and millis 999.
    if (millis < 0) {
        millis += 1000;
        second -= 1;
    }
    // stamp_second_ starts at the int64 minimum, which now / 1000 can never reach, so the first
    // call always formats the prefix.
    if (second != stamp_second_) {
        stamp_second_ = second;
        stamp_prefix_ = format_utc(second * 1000, "%Y-%m-%dT%H:%M:%S.");
    }
    return fmt::format("{}{:03d}Z", stamp_prefix_, millis);
}

Result<RolloutWriter> RolloutWriter::create(const paths::Path& codex_home, std::string_view cwd) {
    using namespace std::chrono;
    // One instant names the folder and the file and stamps the meta line and
    // the index line.
    const std::int64_t start_ns =
        duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    // Rounds toward negative infinity: start_ns of -1 gives -((1 + 999'999) / 1'000'000) = -1.
    const std::int64_t start_ms =
        start_ns >= 0 ? start_ns / 1'000'000 : -((-start_ns + 999'999) / 1'000'000);
    // The same id is used for "id" and "session_id" in the meta line, in the file name, and in the
    // index line.
    const std::string id = uuid_v7(start_ms);
    // An empty cwd is recorded as the displayed home folder.
    const std::string meta_cwd = cwd.empty() ? paths::display(home()) : std::string(cwd);

    // Builds sessions/<year>/<month>/<day> from the start instant.
    auto folder = paths::join(codex_home, "sessions");
    for (const char* part : {"%Y", "%m", "%d"})
        folder = paths::join(folder, format_utc(start_ms, part));
    std::error_code ec;
    // create_directories also succeeds when the folders already exist, so only a real error
    // reaches the failure.
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(fmt::format("Create {}: {}", paths::display(folder), os_cause(ec)));
    const auto file = paths::join(
        folder, fmt::format("rollout-{}-{}.jsonl", format_utc(start_ms, "%Y-%m-%dT%H-%M-%S"), id));
    auto out = FileOut::create(file);
    if (!out) return fail(std::move(out).error());

    // updated_at is the start instant in RFC 3339 with "+00:00", formatted once here for the index
    // line.
    RolloutWriter writer(std::move(*out), codex_home, paths::display(file), id,
                         rfc3339_offset(start_ns));
    // The meta line is only appended to the buffer, with keys in alphabetical order at every
    // level. It reaches the disk at the first flush that finds the buffer full, or in finish.
    std::string& o = writer.out_.buffer();
    o += R"({"payload":{"cli_version":"0.0.0","cwd":)";
    append_json_string(o, meta_cwd);
    o += R"(,"id":)";
    append_json_string(o, id);
    o += R"(,"model_provider":"openai","originator":"tandrel-import","session_id":)";
    append_json_string(o, id);
    o += R"(,"source":"cli","thread_source":"user","timestamp":)";
    append_json_string(o, ts(start_ms));
    o += R"(},"timestamp":)";
    append_json_string(o, writer.line_stamp());
    o += R"(,"type":"session_meta"})";
    o += '\n';
    // The meta line is counted, so finish reports the number of lines in the file.
    writer.lines_ = 1;
    return writer;
}

// Each block becomes one "response_item" line; a turn with no blocks writes nothing. Text is
// written as "output_text" for the assistant and as "input_text" for any other role.
Status RolloutWriter::add(const Turn& turn) {
    const bool assistant = turn.role == "assistant";
    for (const auto& block : turn.blocks) {
        std::string& o = out_.buffer();
        o += R"({"payload":)";
        if (const auto* text = std::get_if<Text>(&block)) {
            o += R"({"content":[{"text":)";
            append_json_string(o, text->text);
            o += assistant ? R"(,"type":"output_text"}],"role":)"
                           : R"(,"type":"input_text"}],"role":)";
            append_json_string(o, turn.role);
            o += R"(,"type":"message"})";
            // The first non-empty user text names the thread; later texts never change the name.
            if (!thread_name_ && turn.role == "user" && !text->text.empty())
                thread_name_ = thread_name_from(text->text);
        } else if (const auto* thinking = std::get_if<Thinking>(&block)) {
            o += R"({"summary":[{"text":)";
            append_json_string(o, thinking->text);
            o += R"(,"type":"summary_text"}],"type":"reasoning"})";
        } else if (const auto* use = std::get_if<ToolUse>(&block)) {
            o += R"({"arguments":)";
            // A string input is written as it is. Any other JSON is serialized compactly and then
            // written as a JSON string, so "arguments" always holds text.
            if (use->input.is_string())
                append_json_string(o, use->input.get_ref<const std::string&>());
            else
                append_json_string(o, compact_json(use->input));
            o += R"(,"call_id":)";
            // A missing id is replaced by a new_call_id drawn for this block alone.
            append_json_string(o, use->id ? *use->id : new_call_id());
            o += R"(,"name":)";
            append_json_string(o, use->name);
            o += R"(,"type":"function_call"})";
        } else if (const auto* result = std::get_if<ToolResult>(&block)) {
            o += R"({"call_id":)";
            append_json_string(o, result->tool_use_id ? *result->tool_use_id : new_call_id());
            o += R"(,"output":)";
            append_json_string(o, result->content);
            o += R"(,"type":"function_call_output"})";
        }
        o += R"(,"timestamp":)";
        append_json_string(o, line_stamp());
        o += R"(,"type":"response_item"})";
        o += '\n';
        ++lines_;
        // The buffer goes to the file only once it reaches FileOut's threshold. On an error here,
        // FileOut has already closed and removed the file.
        TANDREL_TRY(out_.flush_if_full());
    }
    return {};
}

// A file failure returns before the index is touched. The index append reports nothing, so a
// complete rollout can still be missing from the index.
Result<WrittenSession> RolloutWriter::finish() {
    TANDREL_TRY(out_.finish());
    std::string line = R"({"id":)";
    append_json_string(line, session_id_);
    line += R"(,"thread_name":)";
    append_json_string(line, thread_name_ ? *thread_name_ : std::string(kDefaultThreadName));
    line += R"(,"updated_at":)";
    append_json_string(line, updated_at_);
    line += "}\n";
    append_session_index(codex_home_, line);
    return WrittenSession{path_, session_id_, lines_};
}

// The first add error ends the conversion. The writer is then destroyed with its FileOut
// unfinished, and FileOut removes the partial file.
Result<WrittenSession> emit_codex_rollout(const Ir& ir, const paths::Path& codex_home) {
    auto writer = RolloutWriter::create(codex_home, ir.cwd);
    if (!writer) return fail(std::move(writer).error());
    for (const auto& turn : ir.turns) TANDREL_TRY(writer->add(turn));
    return writer->finish();
}

// For example, "  fix\tthe\n\n bug  " gives "fix the bug". A blank is written only before a
// non-space character and only when something precedes it, so white space at either end is
// dropped.
std::string thread_name_from(std::string_view text) {
    // The first characters, then the pieces between runs of white space
    // joined by one blank.
    std::string name;
    std::string_view rest = utf8::prefix_code_points(text, kThreadNameLength);
    bool blank = false;
    while (!rest.empty()) {
        const auto c = unicode::first_char(rest);
        rest.remove_prefix(c.bytes.size());
        if (unicode::is_white_space(c.code)) {
            blank = !name.empty();
            continue;
        }
        if (blank) name += ' ';
        blank = false;
        name.append(c.bytes);
    }
    return name;
}

// O_APPEND places each write at the current end of the file, even when another process appended in
// the meantime. A non-regular file of that name is left alone.
void append_session_index(const paths::Path& codex_home, std::string_view line) {
    const auto index = paths::join(codex_home, "session_index.jsonl");
    // Appended in place, never rewritten: Codex may add lines at any moment.
    UniqueFd fd(::open(index.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!fd) return;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::string text;
    if (st.st_size > 0) {
        // pread reads the last byte without moving the file offset; when that byte is not "\n",
        // one is written first so the new line starts on its own line.
        char last = '\n';
        if (::pread(fd.get(), &last, 1, st.st_size - 1) != 1) return;
        if (last != '\n') text += '\n';
    }
    text.append(line);
    std::size_t written = 0;
    // A partial write is continued and EINTR is retried. Any other error, or a write of zero
    // bytes, gives up silently.
    while (written < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

// The starting folder goes into `seen` first, so a link inside it that leads back to it is not
// walked again.
void walk_rollouts(const paths::Path& folder, std::vector<paths::Path>& out) {
    std::set<FolderId> seen;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) seen.insert({st.st_dev, st.st_ino});
    walk(folder, out, seen);
}

// Only the first line is read, through a reader sized by kMetaChunk. A file that cannot be opened,
// an empty file, or an unparseable first line gives nothing.
std::optional<RolloutMeta> read_rollout_meta(const paths::Path& rollout) {
    LineReader reader(rollout, kMetaChunk);
    if (!reader.opened()) return std::nullopt;
    std::string_view first;
    if (!reader.next(first)) return std::nullopt;
    LineParser parser;
    const auto record = parser.parse(trim_line(first));
    if (!record) return std::nullopt;
    RolloutMeta meta;
    const auto payload = member(*record, "payload");
    std::optional<std::string_view> id;
    if (payload) {
        id = string_member(*payload, "id");
        // Any parseable first line yields a result, whatever its "type". An absent cwd becomes
        // empty and an absent model stays unset.
        meta.cwd = std::string(string_member(*payload, "cwd").value_or(""));
        if (const auto model = string_member(*payload, "model")) meta.model = std::string(*model);
    }
    // The payload's "id" string when there is one; otherwise the id is taken from the file name.
    meta.id = id ? std::string(*id) : id_from_stem(rollout);
    return meta;
}

}  // namespace tandrel::convert
