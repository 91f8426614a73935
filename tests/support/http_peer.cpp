/*
 * Runs tests/support/http_peer.py as a child process and talks to it through files in the work
 * folder. routes.json holds the answer for each path and is rewritten whenever route() changes.
 * requests.jsonl is where the peer records each request as one JSON object per line, and
 * requests() reads it back. The child reports its port as the first line of its output, and the
 * destructor stops it.
 */
#include "support/http_peer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "support/temp_home.hpp"
#include "update/minisign.hpp"

extern char** environ;

namespace tandrel::testing {

namespace fs = std::filesystem;

HttpPeer::HttpPeer(const fs::path& work_dir) : dir_(work_dir) {
    fs::create_directories(dir_);
    write_routes();
    write_file(dir_ / "requests.jsonl", "");

    // The child's standard output goes into this pipe and its input is /dev/null. Both child-side
    // copies of the pipe ends are closed, so only fd 1 stays open on it.
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    const std::string script = std::string(TANDREL_SOURCE_DIR) + "/tests/support/http_peer.py";
    const std::string routes = (dir_ / "routes.json").string();
    const std::string record = (dir_ / "requests.jsonl").string();
    std::vector<std::string> args = {"/usr/bin/python3", script, routes, record};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int err = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (err != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start /usr/bin/python3");
    }
    // Because the parent's write end is already closed, this read sees end of file if the child
    // exits before printing its port. That leaves line empty and port_ 0, which throws.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    port_ = line.empty() ? 0 : std::stoi(line);
    if (port_ <= 0) throw std::runtime_error("the HTTP peer did not start");
}

// Sends SIGTERM and then waits, so the child is reaped rather than left running.
HttpPeer::~HttpPeer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status;
        ::waitpid(pid_, &status, 0);
    }
}

void HttpPeer::route(const std::string& path, Route route) {
    routes_[path] = std::move(route);
    write_routes();
}

void HttpPeer::write_routes() const {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [path, r] : routes_) {
        nlohmann::json j = {{"status", r.status},
                            {"headers", r.headers},
                            {"hang", r.hang_seconds},
                            {"unknown_length", r.unknown_length}};
        // A body file, when set, replaces the inline body, so the JSON carries only one of the two
        // keys.
        if (!r.body_file.empty())
            j["body_file"] = r.body_file.string();
        else
            j["body"] = r.body;
        doc[path] = j;
    }
    // Renamed into place: the peer never reads half a table.
    write_file(dir_ / "routes.json.tmp", doc.dump());
    fs::rename(dir_ / "routes.json.tmp", dir_ / "routes.json");
}

std::string HttpPeer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpPeer::Request> HttpPeer::requests() const {
    std::vector<Request> out;
    std::ifstream in(dir_ / "requests.jsonl");
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const auto j = nlohmann::json::parse(line);
        Request r;
        r.method = j["method"];
        r.path = j["path"];
        for (const auto& h : j["headers"]) r.headers.emplace_back(h[0], h[1]);
        // The peer writes bodies as base64; one that does not decode shows up as the text "<bad
        // base64>" instead of failing the read.
        r.body = update::decode_base64(j["body"].get<std::string>()).value_or("<bad base64>");
        out.push_back(std::move(r));
    }
    return out;
}

// ASCII case-insensitive comparison, so "content-type" matches "Content-Type"; names of different
// lengths never match.
static bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string HttpPeer::Request::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (same_name(k, name)) return v;
    return "";
}

bool HttpPeer::Request::has_header(const std::string& name) const {
    for (const auto& h : headers)
        if (same_name(h.first, name)) return true;
    return false;
}

}  // namespace tandrel::testing
