#pragma once
// Waiting for a detached program that a stand-in started: it reports by
// writing a file, which appears once it has run.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_home.hpp"

namespace tandrel::testing {

// The file's text once it ends with a line feed; empty when it never does
// within a generous bound (the test then fails on the text).
inline std::string wait_for_report(const std::filesystem::path& p) {
    for (int i = 0; i < 2000; ++i) {
        std::error_code ec;
        if (std::filesystem::exists(p, ec)) {
            const std::string text = read_file(p);
            if (text.ends_with("END\n")) return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// A bundle whose program writes its arguments (one a line), the values of
// REPORT_VAR and CODEX_HOME, then "END" to `report`; when RELEASE names a file
// it then stays alive until that file exists or its folder is gone (at most
// 30 seconds).
inline void make_recording_bundle(const std::filesystem::path& bundle,
                                  const std::filesystem::path& report,
                                  const std::string& program = "Program") {
    write_file(bundle / "Contents/Info.plist",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "\t<key>CFBundleExecutable</key>\n\t<string>" +
                   program + "</string>\n</dict>\n</plist>\n");
    const std::filesystem::path exe = bundle / "Contents/MacOS" / program;
    write_file(
        exe,
        "#!/bin/sh\n"
        "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
        "  printf 'REPORT_VAR=%s\\n' \"$REPORT_VAR\"\n"
        "  printf 'CODEX_HOME=%s\\n' \"$CODEX_HOME\"\n"
        "  printf 'END\\n'; } > '" +
            report.string() +
            ".tmp'\n"
            "mv '" +
            report.string() + ".tmp' '" + report.string() +
            "'\n"
            "i=0\n"
            "while [ -n \"$RELEASE\" ] && [ ! -e \"$RELEASE\" ] && [ -d \"${RELEASE%/*}\" ] &&\n"
            "      [ $i -lt 3000 ]; do\n"
            "  sleep 0.01; i=$((i+1))\n"
            "done\n"
            "exit 0\n");
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
}

}  // namespace tandrel::testing
