/*
 * Reads session logs, one JSON record per line, into the Ir of turns, and writes an Ir back out as
 * a new log file. read_claude_records hands each line's cwd, model and turn to a visitor, and
 * parse_claude_session gathers them. ClaudeSessionWriter::create makes the project folder and the
 * file. add then appends one line per turn that has content, chaining each line to the previous
 * one through parentUuid. Finally, finish closes the file or abandon discards it.
 */
#include "convert/claude_session.hpp"

#include <unistd.h>

#include <system_error>

#include <fmt/format.h>

#include "convert/ids.hpp"
#include "convert/json_write.hpp"
#include "profiles/clock.hpp"
#include "profiles/os_error.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::convert {
namespace {

constexpr std::string_view kDefaultModel = "claude-sonnet-4-6";
constexpr std::string_view kVersion = "2.1.149";
constexpr std::string_view kReasoningLabel = "\xF0\x9F\xA7\xA0 (reasoning)\n";

// Content given as a plain string becomes one Text block. Otherwise only an array is read, and its
// elements with a missing or unknown type are skipped, so an object or a number gives no blocks.
std::vector<Block> blocks_of(simdjson::dom::element content) {
    std::vector<Block> blocks;
    if (const auto text = as_string(content)) {
        blocks.push_back(Text{std::string(*text)});
        return blocks;
    }
    simdjson::dom::array elements;
    if (content.get_array().get(elements)) return blocks;
    for (const auto element : elements) {
        const auto type = string_member(element, "type");
        if (!type) continue;
        if (*type == "text") {
            blocks.push_back(Text{std::string(string_member(element, "text").value_or(""))});
        } else if (*type == "thinking") {
            blocks.push_back(
                Thinking{std::string(string_member(element, "thinking").value_or(""))});
        } else if (*type == "tool_use") {
            ToolUse use;
            // A tool use without a name is called "tool", and a missing input becomes an empty
            // object.
            use.name = std::string(string_member(element, "name").value_or("tool"));
            if (const auto id = string_member(element, "id")) use.id = std::string(*id);
            const auto input = member(element, "input");
            use.input = input ? to_json_value(*input) : nlohmann::json::object();
            blocks.push_back(std::move(use));
        } else if (*type == "tool_result") {
            ToolResult result;
            if (const auto inner = member(element, "content")) result.content = as_text(*inner);
            if (const auto id = string_member(element, "tool_use_id"))
                result.tool_use_id = std::string(*id);
            bool is_error = false;
            // is_error is taken only when it is a boolean; any other value leaves the default.
            if (const auto flag = member(element, "is_error");
                flag && !flag->get_bool().get(is_error))
                result.is_error = is_error;
            blocks.push_back(std::move(result));
        }
    }
    return blocks;
}

}  // namespace

void read_claude_records(const paths::Path& file, const std::function<bool(ClaudeRecord&)>& visit,
                         const LineFilter& wants) {
    for_each_json_line(
        file,
        [&](simdjson::dom::element record) {
            // Every parsed line reaches the visitor, even one of another type. Only user and
            // assistant records with at least one block carry a turn, and a missing cwd gives an
            // empty one.
            ClaudeRecord facts;
            facts.cwd = string_member(record, "cwd").value_or("");
            const auto type = string_member(record, "type");
            if (type && (*type == "user" || *type == "assistant")) {
                if (const auto message = member(record, "message")) {
                    facts.model = string_member(*message, "model");
                    if (const auto content = member(*message, "content")) {
                        auto blocks = blocks_of(*content);
                        if (!blocks.empty())
                            facts.turn = Turn{std::string(*type), std::move(blocks)};
                    }
                }
            }
            // The visitor's answer is handed back to for_each_json_line.
            return visit(facts);
        },
        wants);
}

Ir parse_claude_session(const paths::Path& file) {
    Ir ir;
    read_claude_records(file, [&](ClaudeRecord& record) {
        // The first non-empty cwd and the first model seen are kept; later ones are ignored.
        if (ir.cwd.empty()) ir.cwd = std::string(record.cwd);
        if (!ir.model && record.model) ir.model = std::string(*record.model);
        if (record.turn) ir.turns.push_back(std::move(*record.turn));
        return true;
    });
    return ir;
}

std::string project_dir_name(std::string_view cwd) {
    std::string name(cwd);
    for (char& c : name)
        if (c == '/' || c == '.' || c == '\0') c = '-';
    return name;
}

std::string new_toolu_id() {
    std::string hex = uuid_v4();
    std::erase(hex, '-');
    // The uuid's 32 hex digits, without dashes, are cut to 24, so each id reads "toolu_" followed
    // by 24 hex digits.
    return "toolu_" + hex.substr(0, 24);
}

ClaudeSessionWriter::ClaudeSessionWriter(FileOut out, std::string path, std::string cwd,
                                         std::string model)
    : out_(std::move(out)),
      path_(std::move(path)),
      cwd_(std::move(cwd)),
      model_(std::move(model)) {}

Result<ClaudeSessionWriter> ClaudeSessionWriter::create(const paths::Path& claude_home,
                                                        std::string_view cwd,
                                                        std::optional<std::string> model) {
    // With no cwd, the session is filed under the home folder's project name and records home as
    // its cwd.
    std::string folder_cwd = cwd.empty() ? paths::display(home()) : std::string(cwd);
    const auto folder =
        paths::join(paths::join(claude_home, "projects"), project_dir_name(folder_cwd));
    std::error_code ec;
    // made is true only when this call created the folder; it lets abandon remove that folder
    // again.
    const bool made = std::filesystem::create_directories(folder, ec);
    if (ec) return fail(fmt::format("Create {}: {}", paths::display(folder), os_cause(ec)));
    std::string session_id = uuid_v4();
    const auto file = paths::join(folder, session_id + ".jsonl");
    auto out = FileOut::create(file);
    if (!out) return fail(std::move(out).error());
    ClaudeSessionWriter writer(std::move(*out), paths::display(file), std::move(folder_cwd),
                               model ? std::move(*model) : std::string(kDefaultModel));
    writer.session_id_ = std::move(session_id);
    writer.start_ms_ = now_unix_millis();
    if (made) writer.made_folder_ = folder;
    return writer;
}

Status ClaudeSessionWriter::add(const Turn& turn) {
    bool any = false;
    for (const auto& block : turn.blocks) any = any || has_claude_content(block);
    // A turn with no block that has_claude_content accepts writes nothing and leaves parentUuid
    // and the count unchanged.
    if (!any) return {};
    const std::string uuid = uuid_v4();

    std::int64_t stamp = 0, step = 0;
    // Timestamps step one second per written turn from the start, e.g. the third turn gets start +
    // 2000 ms. If that sum overflows, the current time is used instead.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(written_), std::int64_t{1000}, &step) ||
        __builtin_add_overflow(start_ms_, step, &stamp))
        stamp = now_unix_millis();

    std::string& o = out_.buffer();
    o += R"({"cwd":)";
    append_json_string(o, cwd_);
    o += R"(,"gitBranch":"","isSidechain":false,"message":{"content":[)";
    bool first = true;
    // Source tool ids are replaced by fresh ones, and a given source id always maps to the same
    // new id within this writer, so a result still points at its use. A missing id gets a fresh id
    // that nothing else matches.
    const auto mapped = [&](const std::optional<std::string>& id) {
        if (!id) return new_toolu_id();
        auto [it, inserted] = tool_ids_.try_emplace(*id);
        if (inserted) it->second = new_toolu_id();
        return it->second;
    };
    for (const auto& block : turn.blocks) {
        if (!has_claude_content(block)) continue;
        if (!first) o += ',';
        first = false;
        if (const auto* text = std::get_if<Text>(&block)) {
            o += R"({"text":)";
            append_json_string(o, text->text);
            o += R"(,"type":"text"})";
        } else if (const auto* thinking = std::get_if<Thinking>(&block)) {
            // Reasoning is written as an ordinary text block, prefixed with kReasoningLabel.
            o += R"({"text":)";
            std::string labelled(kReasoningLabel);
            labelled += thinking->text;
            append_json_string(o, labelled);
            o += R"(,"type":"text"})";
        } else if (const auto* use = std::get_if<ToolUse>(&block)) {
            o += R"({"id":)";
            append_json_string(o, mapped(use->id));
            o += R"(,"input":)";
            append_json(o, use->input);
            o += R"(,"name":)";
            append_json_string(o, use->name);
            o += R"(,"type":"tool_use"})";
        } else if (const auto* result = std::get_if<ToolResult>(&block)) {
            o += R"({"content":)";
            append_json_string(o, result->content);
            if (result->is_error) o += R"(,"is_error":true)";
            o += R"(,"tool_use_id":)";
            append_json_string(o, mapped(result->tool_use_id));
            o += R"(,"type":"tool_result"})";
        }
    }
    o += ']';
    // Only assistant messages name the model. Any other role is written as a user message, while
    // the record's type still carries turn.role.
    if (turn.role == "assistant") {
        o += R"(,"model":)";
        append_json_string(o, model_);
        o += R"(,"role":"assistant"})";
    } else {
        o += R"(,"role":"user"})";
    }
    o += R"(,"parentUuid":)";
    // The first line written has parentUuid null; each later line names the uuid of the line
    // before it.
    if (parent_)
        append_json_string(o, *parent_);
    else
        o += "null";
    o += R"(,"sessionId":)";
    append_json_string(o, session_id_);
    o += R"(,"timestamp":)";
    append_json_string(o, format_utc(stamp, "%Y-%m-%dT%H:%M:%S.%3fZ"));
    o += R"(,"type":)";
    append_json_string(o, turn.role);
    o += R"(,"userType":"external","uuid":)";
    append_json_string(o, uuid);
    o += R"(,"version":)";
    append_json_string(o, kVersion);
    o += "}\n";
    parent_ = uuid;
    ++written_;
    // Lines collect in the buffer, and flush_if_full decides when they reach the file.
    return out_.flush_if_full();
}

Result<WrittenSession> ClaudeSessionWriter::finish() {
    // A session with no turns still leaves a lone newline in its file.
    if (written_ == 0) out_.buffer() += '\n';
    TANDREL_TRY(out_.finish());
    return WrittenSession{path_, session_id_, written_};
}

void ClaudeSessionWriter::abandon() {
    out_.abandon();
    // Only the deepest folder of the created path is tried, so a projects folder made by the same
    // create call stays.
    if (made_folder_) ::rmdir(made_folder_->c_str());  // only ever removes an empty folder
}

Result<WrittenSession> emit_claude_session(const Ir& ir, const paths::Path& claude_home) {
    auto writer = ClaudeSessionWriter::create(claude_home, ir.cwd, ir.model);
    if (!writer) return fail(std::move(writer).error());
    // The first add that fails ends the run and its error is returned.
    for (const auto& turn : ir.turns) TANDREL_TRY(writer->add(turn));
    return writer->finish();
}

}  // namespace tandrel::convert
