// A stand-in for macOS's /usr/bin/xattr, for systems without it (Debian's
// xattr has another syntax). Only deletion is asked of it:
//   xattr -d [-r] NAME FILE...
// Files here carry no macOS attributes, so deleting one always succeeds for a
// file that exists; a missing file is reported with exit status 1, as the real
// tool does.

#include <sys/stat.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    bool remove = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        for (const char flag : std::string_view(argv[i]).substr(1)) {
            if (flag == 'd')
                remove = true;
            else if (flag != 'r') {
                std::cerr << "usage: xattr -d [-r] attr_name file [file ...]\n";
                return 2;
            }
        }
    }
    if (!remove || argc - i < 2) {
        std::cerr << "usage: xattr -d [-r] attr_name file [file ...]\n";
        return 2;
    }
    int status = 0;
    for (int f = i + 1; f < argc; ++f) {
        struct stat st;
        if (::lstat(argv[f], &st) != 0) {
            std::cerr << "xattr: No such file: " << argv[f] << "\n";
            status = 1;
        }
    }
    return status;
}
