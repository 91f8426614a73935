#pragma once
// An open folder listing, closed on destruction.

#include <dirent.h>

#include <memory>

namespace tandrel {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

inline DirHandle open_dir(const char* path) { return DirHandle(::opendir(path)); }

}  // namespace tandrel
