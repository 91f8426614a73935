#pragma once
// File reading and replacing for the stand-ins (they link nothing of ours).

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace tandrel::standins {

inline std::optional<std::string> read_whole_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes beside the file and renames over it, so a reader never sees half.
inline bool replace_whole_file(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::path temp = p;
    temp += ".standin-tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, p, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

// The folder of the running program.
inline std::filesystem::path own_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path(".") : exe.parent_path();
}

}  // namespace tandrel::standins
