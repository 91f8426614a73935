// Takes one snapshot of the home folder in HOME, as the application does, and
// prints what it copied. Built and run by bench/snapshot-vs-cp.
#include <cstdio>

#include "snapshots/store.hpp"

using namespace tandrel::snapshots;

int main() {
    const auto home = tandrel::home_dir();
    if (!home) return std::fprintf(stderr, "%s\n", home.error().c_str()), 2;
    const SourceLister sources = [&]() -> tandrel::Result<std::vector<BackupSource>> {
        std::vector<BackupSource> list{
            {"code", "default", "Default", tandrel::paths::join(*home, ".claude"), code_items()},
            {"codex", "default", "Default", tandrel::paths::join(*home, ".codex"), codex_items()},
        };
        TANDREL_TRY(append_global_sources(list));
        return list;
    };
    const auto m = create_snapshot_protecting("bench", "Benchmark", std::nullopt, sources);
    if (!m) return std::fprintf(stderr, "%s\n", m.error().c_str()), 1;
    std::printf("%zu entries, %llu files, %llu bytes\n", m->entries.size(),
                static_cast<unsigned long long>(m->total_files),
                static_cast<unsigned long long>(m->total_bytes));
    return 0;
}
