#pragma once
// A recording stand-in for a system tool: a small shell script that logs its
// arguments, prints what the test set and exits with the status it was given.
// Point the tool table at it with platform::ScopedSystemTools.

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_home.hpp"

namespace tandrel::testing {

class FakeTool {
  public:
    FakeTool(const std::filesystem::path& dir, const std::string& name)
        : path_(dir / name), data_(dir / ("." + name + ".fake")) {
        std::filesystem::create_directories(data_);
        prints("");
        errors("");
        exits(0);
        write_file(data_ / "log", "");
        write_file(path_,
                   "#!/bin/sh\n"
                   "for a in \"$@\"; do printf '%s\\037' \"$a\"; done >> '" +
                       (data_ / "log").string() + "'\n" + "printf '\\036' >> '" +
                       (data_ / "log").string() + "'\n" + "cat '" + (data_ / "out").string() +
                       "'\n" + "cat '" + (data_ / "err").string() + "' >&2\n" + "exit $(cat '" +
                       (data_ / "code").string() + "')\n");
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }

    const std::filesystem::path& path() const { return path_; }
    void prints(const std::string& out) { write_file(data_ / "out", out); }
    void errors(const std::string& err) { write_file(data_ / "err", err); }
    void exits(int code) { write_file(data_ / "code", std::to_string(code)); }

    // The argument lists of every run so far, oldest first.
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> out;
        std::vector<std::string> args;
        std::string arg;
        for (const char c : read_file(data_ / "log")) {
            if (c == '\037') {
                args.push_back(std::move(arg));
                arg.clear();
            } else if (c == '\036') {
                out.push_back(std::move(args));
                args.clear();
            } else {
                arg += c;
            }
        }
        return out;
    }

  private:
    std::filesystem::path path_;
    std::filesystem::path data_;
};

}  // namespace tandrel::testing
