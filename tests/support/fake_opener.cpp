/*
 * Fakes a program with a shell script that logs each of its runs, then reads that log back for the
 * test. A run appends all its arguments and a closing "--end--" line to the script's path plus
 * ".log" in a single write. runs() groups the lines between markers, and the wait methods poll it
 * until enough runs have ended.
 */
#include "support/fake_opener.hpp"

#include <chrono>
#include <fstream>
#include <thread>

#include "support/temp_home.hpp"

namespace tandrel::testing {

namespace fs = std::filesystem;

FakeOpener::FakeOpener(const fs::path& dir, const std::string& name)
    : dir_(dir), program_(dir / name) {
    // One write per run, so runs that overlap do not interleave their lines.
    write_file(program_,
               "#!/bin/sh\n"
               "log=$(printf '%s\\n' \"$@\" '--end--')\n"
               "printf '%s\\n' \"$log\" >> \"$0.log\"\n");
    fs::permissions(program_, fs::perms::owner_all);
}

std::vector<FakeOpener::Args> FakeOpener::runs() const {
    std::vector<Args> out;
    std::ifstream in(program_.string() + ".log");
    Args current;
    // A run whose marker is not yet written stays in current and is not returned, so a half-logged
    // run is never counted.
    for (std::string line; std::getline(in, line);) {
        if (line == "--end--") {
            out.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(line);
        }
    }
    return out;
}

std::optional<std::vector<FakeOpener::Args>> FakeOpener::wait_for_runs(std::size_t count) const {
    // Polls every 5 ms for up to 10 seconds, and may return more runs than count.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        auto logged = runs();
        if (logged.size() >= count) return logged;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<FakeOpener::Args> FakeOpener::wait_for_args() const {
    auto logged = wait_for_runs(1);
    if (!logged) return std::nullopt;
    return logged->front();
}

}  // namespace tandrel::testing
