#pragma once
// A stand-in for the desktop opener: a script named `xdg-open` (or `gio`) in
// a folder of its own that appends its arguments, one per line and closed by
// a line "--end--", to a log beside it. Put `dir()` on PATH to have the
// application find it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tandrel::testing {

class FakeOpener {
  public:
    using Args = std::vector<std::string>;

    FakeOpener(const std::filesystem::path& dir, const std::string& name = "xdg-open");
    const std::filesystem::path& dir() const { return dir_; }
    const std::filesystem::path& program() const { return program_; }

    // The arguments of every run logged so far, once at least `count` runs
    // have ended; none when fewer did within a few seconds (the application
    // never waits for its opener, so the test has to).
    std::optional<std::vector<Args>> wait_for_runs(std::size_t count) const;
    // The arguments of the first run.
    std::optional<Args> wait_for_args() const;

  private:
    std::vector<Args> runs() const;

    std::filesystem::path dir_;
    std::filesystem::path program_;
};

}  // namespace tandrel::testing
