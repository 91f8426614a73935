/*
 * Gives each test a private folder from mkdtemp as HOME and keeps every variable it changes in
 * saved_, with its value from before the first change. The destructor restores those values and
 * deletes the folder. write_file and make_link create missing parent folders.
 */
#include "support/temp_home.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tandrel::testing {

namespace fs = std::filesystem;

TempHome::TempHome() {
    std::string tmpl = (fs::temp_directory_path() / "tandrel-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    set_env("HOME", root_.string());
    for (const char* name : {"XDG_CONFIG_HOME", "CODEX_HOME", "CLAUDE_CONFIG_DIR"})
        set_env(name, std::nullopt);
}

TempHome::~TempHome() {
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    // Errors go into ec and are ignored, so the destructor never throws. A failing iterator stops
    // the permission pass, but remove_all is still tried.
    std::error_code ec;
    // Tests may leave read-only folders behind; make them removable.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
}

void TempHome::set_env(const std::string& name, std::optional<std::string> value) {
    // Only the first call for a name saves the old value, so later calls do not overwrite the
    // value to restore.
    if (!saved_.contains(name)) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void make_link(const std::string& text, const fs::path& at) {
    fs::create_directories(at.parent_path());
    // The link stores text as given, without resolving it; an existing entry at the path makes
    // symlink fail and throw.
    if (::symlink(text.c_str(), at.c_str()) != 0) throw std::runtime_error("symlink failed");
}

}  // namespace tandrel::testing
