// Converts a generated Claude Code session of a given size into a Codex
// rollout and back, and compares the time with reading the file raw
// (`cat file > /dev/null`) in the same run. Run by hand: bench/convert_bench.sh.
// TANDREL_BENCH_KEEP=1 keeps the generated home (its path is printed).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "convert/import.hpp"

// posix_spawn takes the environment explicitly; passing environ lets /bin/cat inherit this
// process's variables, including the HOME set in main.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Words with the characters a real session holds: non-ASCII, quotes,
// backslashes, tabs and the escape codes of terminal output.
const std::vector<std::string> kWords = {
    "the",  "build", "failed", "because", "función",  "naïve",  "日本語", "テスト", "🚀",
    "src/", "\"q\"", "a\\b",   "\t",      "\x1b[31m", "error:", "ok",     "→",      "line\n"};

// Produces deterministic text: each value comes from a 64-bit Mersenne Twister seeded once, so the
// same seed gives the same sequence.
class Generator {
  public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    // Joins n entries of kWords, each picked by rng modulo the list size, with single spaces; n =
    // 0 gives an empty string. Entries such as "line\n" and "\t" end up escaped when the record is
    // dumped.
    std::string words(std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) {
            if (i) out += ' ';
            out += kWords[rng_() % kWords.size()];
        }
        return out;
    }
    // Returns a value in the closed range [lo, hi]: pick(5, 300) is 5 + r % 296, so 5 to 300. It
    // needs lo <= hi.
    std::size_t pick(std::size_t lo, std::size_t hi) { return lo + rng_() % (hi - lo + 1); }
    std::string hex(std::size_t n) {
        std::string out;
        // Each character indexes the 16-character digit literal, so the result is n lowercase hex
        // digits.
        for (std::size_t i = 0; i < n; ++i) out += "0123456789abcdef"[rng_() % 16];
        return out;
    }

  private:
    std::mt19937_64 rng_;
};

// A session like the ones Claude Code writes: user prompts, assistant turns
// with reasoning, text and tool calls, tool results (some of them hundreds of
// kilobytes, repeated in "toolUseResult" as Claude Code does) and bookkeeping
// records that convert to nothing.
std::uint64_t generate(const fs::path& file, std::uint64_t target_bytes) {
    // The fixed seed makes the file identical for a given target size, so repeated benchmarks read
    // the same input.
    Generator g(42);
    std::ofstream out(file, std::ios::binary);
    std::uint64_t size = 0, lines = 0;
    std::string parent;
    // Shaped like a UUID, in groups of 8-4-4-4-12 hex digits, with "4" leading the third group and
    // "8" leading the fourth.
    const std::string session =
        g.hex(8) + "-" + g.hex(4) + "-4" + g.hex(3) + "-8" + g.hex(3) + "-" + g.hex(12);
    std::string tool_id = "toolu_" + g.hex(24);
    // Whole records are written until size reaches the target, so the file overshoots by at most
    // one line. A target of 0 writes nothing and returns 0 lines.
    while (size < target_bytes) {
        const std::string uuid =
            g.hex(8) + "-" + g.hex(4) + "-4" + g.hex(3) + "-a" + g.hex(3) + "-" + g.hex(12);
        // The first record has a null parentUuid. Each later one points to the record before it,
        // through parent, which is set at the end of the loop.
        json r = {{"parentUuid", parent.empty() ? json(nullptr) : json(parent)},
                  {"isSidechain", false},
                  {"userType", "external"},
                  {"cwd", "/home/ann/projects/tandrel"},
                  {"sessionId", session},
                  {"version", "2.1.0"},
                  {"gitBranch", "main"},
                  {"uuid", uuid},
                  {"timestamp", "2025-06-01T10:00:00.000Z"}};
        switch (lines % 5) {
            case 0:
                r["type"] = "user";
                r["message"] = {{"role", "user"}, {"content", g.words(g.pick(5, 300))}};
                break;
            case 1: {
                // A fresh id is stored so that the tool_result of the next record (case 2) answers
                // this call.
                tool_id = "toolu_" + g.hex(24);
                r["type"] = "assistant";
                r["message"] = {
                    {"id", "msg_" + g.hex(24)},
                    {"model", lines % 3 ? "claude-opus-4-1" : "claude-sonnet-4-6"},
                    {"role", "assistant"},
                    {"content", json::array({{{"type", "thinking"},
                                              {"thinking", g.words(g.pick(20, 400))},
                                              {"signature", g.hex(300)}},
                                             {{"type", "text"}, {"text", g.words(g.pick(5, 250))}},
                                             {{"type", "tool_use"},
                                              {"id", tool_id},
                                              {"name", "Bash"},
                                              {"input",
                                               {{"command", "rg -n " + g.words(3)},
                                                {"description", g.words(8)},
                                                {"timeout", 120000}}}}})},
                    {"usage", {{"input_tokens", 1200}, {"output_tokens", 300}}}};
                break;
            }
            case 2: {
                // About 3 results in 100 are large, from 20000 to 70000 words; the rest have 20 to
                // 3000 words.
                const std::size_t n = g.pick(0, 99) < 3 ? g.pick(20000, 70000) : g.pick(20, 3000);
                const std::string output = g.words(n);
                r["type"] = "user";
                r["message"] = {
                    {"role", "user"},
                    {"content",
                     json::array({{{"type", "tool_result"},
                                   {"tool_use_id", tool_id},
                                   {"content", json::array({{{"type", "text"}, {"text", output}}})},
                                   {"is_error", g.pick(0, 9) == 0}}})}};
                // The same output is stored a second time, so a large result adds to size twice.
                r["toolUseResult"] = {{"stdout", output}, {"stderr", ""}, {"interrupted", false}};
                break;
            }
            case 3:
                r["type"] = "assistant";
                r["message"] = {
                    {"model", "claude-opus-4-1"},
                    {"role", "assistant"},
                    {"content",
                     json::array({{{"type", "text"}, {"text", g.words(g.pick(5, 120))}}})}};
                break;
            // Assigning a whole new object drops the common fields set above; this record holds
            // only type, messageId and snapshot.
            default:
                r = {{"type", "file-history-snapshot"},
                     {"messageId", uuid},
                     {"snapshot",
                      {{"trackedFileBackups", json::object()}, {"timestamp", "2025-06-01"}}}};
                break;
        }
        // The dump is compact, with non-ASCII kept as raw UTF-8 and invalid UTF-8 replaced instead
        // of throwing. The added newline makes the file one JSON record per line.
        const std::string line = r.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
        out << line;
        // The count includes the newline, so size matches the file's size on disk.
        size += line.size();
        ++lines;
        parent = uuid;
    }
    return lines;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The time runs from just before the spawn until waitpid returns, so it includes starting the
// process. The child's fd 1 is opened on /dev/null, and its exit status is not inspected.
double time_cat(const fs::path& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string prog = "/bin/cat", arg = file.string();
    // argv needs non-const char*, so the strings are copied into locals and their data() is
    // passed.
    char* argv[] = {prog.data(), arg.data(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start /bin/cat\n");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double t = seconds_since(start);
    posix_spawn_file_actions_destroy(&actions);
    return t;
}

}  // namespace

// The defaults are 200 MB and 3 runs. An unknown flag, or a flag without a value, prints the usage
// and returns 2. stoull and stoi throw on text that is not a number.
int main(int argc, char** argv) {
    std::uint64_t megabytes = 200;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc)
            megabytes = std::stoull(argv[++i]);
        else if (a == "--runs" && i + 1 < argc)
            runs = std::stoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: convert_bench [--size MB] [--runs N]\n");
            return 2;
        }
    }

    // mkdtemp replaces XXXXXX in place, so it gets the string's writable buffer, and tmpl then
    // holds the created path.
    std::string tmpl = (fs::temp_directory_path() / "tandrel-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return 1;
    const fs::path home = tmpl;
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("CODEX_HOME");
    // The project folder name is the records' cwd with each '/' turned into '-'.
    const fs::path source = home / ".claude/projects/-home-ann-projects-tandrel/bench.jsonl";
    fs::create_directories(source.parent_path());

    std::printf("generating %llu MB session...\n", static_cast<unsigned long long>(megabytes));
    // Shifting by 20 converts megabytes to bytes: 200 << 20 = 209715200.
    const auto lines = generate(source, megabytes << 20);
    const auto bytes = fs::file_size(source);
    std::printf("session: %llu bytes, %llu lines\n", static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(lines));

    // This untimed read warms the cache, so the timed reads below do not depend on the disk.
    time_cat(source);  // into the page cache, as it would be on a second look
    // Each best starts at 1e9, so the first run always replaces it. With runs = 0 the ratios print
    // 1e9 / 1e9 = 1.0x.
    double best_cat = 1e9, best_to_codex = 1e9, best_to_claude = 1e9, best_total = 1e9;
    for (int run = 0; run < runs; ++run) {
        const double cat = time_cat(source);
        best_cat = std::min(best_cat, cat);

        auto start = Clock::now();
        // Only the conversion is timed; a failure prints its error and ends the program with 1.
        const auto to_codex = tandrel::convert::emit_codex_from_claude_file(source);
        const double t1 = seconds_since(start);
        if (!to_codex) {
            std::fprintf(stderr, "%s\n", to_codex.error().c_str());
            return 1;
        }
        start = Clock::now();
        // Converts the rollout just written back again, found by its session id under the Codex
        // home.
        const auto back = tandrel::convert::import_codex_session_to_claude_in(
            to_codex->session_id, tandrel::convert::default_codex_home());
        const double t2 = seconds_since(start);
        if (!back) {
            std::fprintf(stderr, "%s\n", back.error().c_str());
            return 1;
        }
        std::printf(
            "run %d: cat %.3f s, to Codex %.3f s (%llu lines, %llu bytes), back %.3f s (%llu "
            "records)\n",
            run + 1, cat, t1, static_cast<unsigned long long>(to_codex->turns),
            static_cast<unsigned long long>(fs::file_size(to_codex->path)), t2,
            static_cast<unsigned long long>(back->turns));
        best_to_codex = std::min(best_to_codex, t1);
        best_to_claude = std::min(best_to_claude, t2);
        // The best round trip is the fastest single run's sum. It can exceed best_to_codex +
        // best_to_claude when those two come from different runs.
        best_total = std::min(best_total, t1 + t2);
        std::error_code ec;
        // Both outputs are deleted, so each run starts from the same files. Removal errors go into
        // ec and are ignored.
        fs::remove(to_codex->path, ec);
        fs::remove(back->path, ec);
    }

    // This is the peak resident size of the whole process, generation included. The division by
    // 1024 gives MB where ru_maxrss is in kilobytes, as on Linux.
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("best: cat %.3f s, to Codex %.3f s, back %.3f s, round trip %.3f s\n", best_cat,
                best_to_codex, best_to_claude, best_total);
    // For example, cat taking 0.050 s and a round trip taking 1.500 s print 30.0x.
    std::printf("round trip / raw read: %.1fx (to Codex alone %.1fx)\n", best_total / best_cat,
                best_to_codex / best_cat);
    std::printf("peak memory: %ld MB\n", usage.ru_maxrss / 1024);
    std::error_code ec;
    // Any value of the variable, even an empty one, keeps the folder. Removal errors are ignored.
    if (!std::getenv("TANDREL_BENCH_KEEP"))
        fs::remove_all(home, ec);
    else
        std::printf("kept %s\n", home.c_str());
    return 0;
}
