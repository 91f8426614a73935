#pragma once
// A fresh home folder per test: HOME points at it, the other variables the
// application reads are cleared, and everything is put back afterwards.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tandrel::testing {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path operator/(const std::string& rel) const { return root_ / rel; }

    // Sets (or with none, unsets) a variable until the test ends.
    void set_env(const std::string& name, std::optional<std::string> value);

private:
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// Small file helpers for building fixtures.
void write_file(const std::filesystem::path& p, const std::string& text);
std::string read_file(const std::filesystem::path& p);
void make_link(const std::string& text, const std::filesystem::path& at);

}  // namespace tandrel::testing
