// Takes one snapshot of the home folder in HOME through the create_backup
// command, as the application does, and prints what it copied. Built and run
// by bench/snapshot-vs-cp.
#include <cstdio>

#include "snapshots/commands.hpp"

namespace {
struct QuietApp final : tandrel::AppHandle {
    tandrel::Status emit(std::string_view, const nlohmann::json&) override { return {}; }
};
}  // namespace

int main() {
    QuietApp app;
    const auto m = tandrel::commands::create_backup(app, "bench", "Benchmark");
    if (!m) return std::fprintf(stderr, "%s\n", m.error().c_str()), 1;
    std::printf("%zu entries, %llu files, %llu bytes\n", m->entries.size(),
                static_cast<unsigned long long>(m->total_files),
                static_cast<unsigned long long>(m->total_bytes));
    return 0;
}
