// A stand-in for macOS's /usr/bin/osacompile, for systems without it. It
// "compiles" the one kind of script the launchers use, a single
//   do shell script "<command>"
// line (AppleScript string escapes \\ \" \n \r \t), into an applet bundle:
//   OUT.app/Contents/Info.plist       CFBundleExecutable "applet", CFBundleIdentifier, ...
//   OUT.app/Contents/PkgInfo
//   OUT.app/Contents/MacOS/applet     a /bin/sh script that runs <command> with /bin/sh -c
//   OUT.app/Contents/Resources/applet.icns
//   OUT.app/Contents/Resources/Scripts/main.applescript   the script text as given
// The applet puts this program's folder first on the search path, so the
// command's `open` is the stand-in beside it. Any other script, or an output
// that is not an .app, is refused with a message and exit status 1.

#include <sys/stat.h>

#include <cctype>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "plist_xml.hpp"
#include "standin_files.hpp"

namespace fs = std::filesystem;
using namespace tandrel::standins;

namespace {

// The command of a `do shell script "..."` line, its string escapes undone.
std::optional<std::string> shell_command_of(std::string_view script) {
    while (!script.empty() &&
           std::string_view(" \t\r\n").find(script.back()) != std::string_view::npos)
        script.remove_suffix(1);
    constexpr std::string_view head = "do shell script \"";
    if (!script.starts_with(head) || !script.ends_with('"') || script.size() <= head.size())
        return std::nullopt;
    const std::string_view body = script.substr(head.size(), script.size() - head.size() - 1);
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '"' || c == '\n' || c == '\r') return std::nullopt;  // the string ended early
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == body.size()) return std::nullopt;
        switch (body[i]) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::string sh_single_quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string info_plist(const std::string& name) {
    std::string id;
    for (const char c : name) id += (std::isalnum(static_cast<unsigned char>(c)) ? c : '-');
    const auto entry = [](std::string_view key, std::string_view value) {
        return "\t<key>" + xml_escape(key) + "</key>\n\t<string>" + xml_escape(value) +
               "</string>\n";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           entry("CFBundleDevelopmentRegion", "en") + entry("CFBundleExecutable", "applet") +
           entry("CFBundleIconFile", "applet") +
           entry("CFBundleIdentifier", "com.apple.ScriptEditor.id." + id) +
           entry("CFBundleInfoDictionaryVersion", "6.0") + entry("CFBundleName", name) +
           entry("CFBundlePackageType", "APPL") + entry("CFBundleSignature", "aplt") +
           "</dict>\n</plist>\n";
}

bool write_file(const fs::path& p, const std::string& text, fs::perms mode) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    if (ec || !replace_whole_file(p, text)) return false;
    fs::permissions(p, mode, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> out;
    std::optional<fs::path> source;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-o" && i + 1 < argc)
            out = argv[++i];
        else if (!source && !arg.starts_with('-'))
            source = arg;
        else {
            std::cerr << "usage: osacompile -o NAME.app FILE\n";
            return 1;
        }
    }
    if (!out || !source) {
        std::cerr << "usage: osacompile -o NAME.app FILE\n";
        return 1;
    }
    if (out->extension() != ".app") {
        std::cerr << "osacompile: this stand-in only builds applet bundles (NAME.app)\n";
        return 1;
    }
    const auto script = read_whole_file(*source);
    if (!script) {
        std::cerr << "osacompile: " << source->string() << ": No such file or directory\n";
        return 1;
    }
    const auto command = shell_command_of(*script);
    if (!command) {
        std::cerr << "osacompile: " << source->string()
                  << ": this stand-in compiles one `do shell script \"...\"` line only\n";
        return 1;
    }

    const fs::path contents = *out / "Contents";
    const std::string applet =
        "#!/bin/sh\n"
        "# Applet of the osacompile stand-in: runs the command of the script's\n"
        "# `do shell script`, with the stand-ins first on the search path.\n"
        "PATH=" +
        sh_single_quoted(own_folder().string()) +
        ":/usr/bin:/bin\n"
        "export PATH\n"
        "exec /bin/sh -c " +
        sh_single_quoted(*command) + "\n";
    // An empty icon family: the magic and the length of the header alone.
    const std::string icon("icns\0\0\0\x08", 8);
    const auto rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                    fs::perms::others_read;
    const auto rwx = rw | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if (!write_file(contents / "Info.plist", info_plist(out->stem().string()), rw) ||
        !write_file(contents / "PkgInfo", "APPLaplt", rw) ||
        !write_file(contents / "MacOS" / "applet", applet, rwx) ||
        !write_file(contents / "Resources" / "applet.icns", icon, rw) ||
        !write_file(contents / "Resources" / "Scripts" / "main.applescript", *script, rw)) {
        std::cerr << "osacompile: cannot write " << out->string() << "\n";
        return 1;
    }
    return 0;
}
