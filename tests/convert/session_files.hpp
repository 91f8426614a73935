#pragma once
// Helpers for reading the session files a test wrote.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_home.hpp"

namespace tandrel::convert::testing {

// The lines of a file without their final "\n" (which must be there).
inline std::vector<std::string> file_lines(const std::filesystem::path& p) {
    const std::string text = tandrel::testing::read_file(p);
    std::vector<std::string> lines;
    EXPECT_TRUE(!text.empty() && text.back() == '\n') << p;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// Each line parsed; each must already be in nlohmann's compact, sorted form.
inline std::vector<nlohmann::json> json_lines(const std::filesystem::path& p) {
    std::vector<nlohmann::json> out;
    for (const auto& line : file_lines(p)) {
        auto value = nlohmann::json::parse(line);
        EXPECT_EQ(value.dump(), line);
        out.push_back(std::move(value));
    }
    return out;
}

inline std::string jsonl(const std::vector<nlohmann::json>& records) {
    std::string out;
    for (const auto& r : records) out += r.dump() + "\n";
    return out;
}

// Every regular file under `root` (links not followed), sorted.
inline std::vector<std::filesystem::path> files_under(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace tandrel::convert::testing
