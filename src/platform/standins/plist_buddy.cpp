// A stand-in for macOS's /usr/libexec/PlistBuddy, for systems without it. It
// edits the top level of an XML property list:
//   PlistBuddy -c "Set :Key value" FILE         (fails when the key is absent)
//   PlistBuddy -c "Add :Key string value" FILE  (fails when the key is present)
// Several -c commands run in order; the file is written once, after the last.
// A missing file starts as an empty dictionary, as with the real tool. Other
// commands, nested keys and binary property lists are refused.

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "plist_xml.hpp"
#include "standin_files.hpp"

namespace fs = std::filesystem;
using namespace tandrel::standins;

namespace {

constexpr std::string_view kEmptyPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n</dict>\n</plist>\n";

std::string_view next_word(std::string_view& rest) {
    const auto start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const auto end = rest.find_first_of(" \t");
    const std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return word;
}

// The value part of a command: the rest of it, without quotes around it.
std::string value_text(std::string_view rest) {
    if (rest.size() >= 2 && (rest.front() == '"' || rest.front() == '\'') &&
        rest.back() == rest.front())
        rest = rest.substr(1, rest.size() - 2);
    return std::string(rest);
}

std::string string_element(std::string_view value) {
    return "<string>" + xml_escape(value) + "</string>";
}

// Applies one command to the text; false (with the message printed) on failure.
bool apply_command(std::string& xml, std::string_view command) {
    std::string_view rest = command;
    const std::string_view verb = next_word(rest);
    const std::string_view entry = next_word(rest);
    if (verb != "Set" && verb != "Add") {
        std::cerr << "Unrecognized Command\n";
        return false;
    }
    if (!entry.starts_with(':') || entry.size() < 2 ||
        entry.substr(1).find(':') != std::string_view::npos) {
        std::cerr << verb << ": this stand-in edits top-level keys only: " << entry << "\n";
        return false;
    }
    const std::string key(entry.substr(1));
    const auto dict = parse_root_dict(xml);
    if (!dict) {
        std::cerr << "Error Reading File\n";
        return false;
    }
    const PlistEntry* found = find_entry(*dict, key);

    if (verb == "Set") {
        if (!found) {
            std::cerr << "Set: Entry, \"" << entry << "\", Does Not Exist\n";
            return false;
        }
        if (found->tag != "string") {
            std::cerr << "Set: this stand-in sets string entries only\n";
            return false;
        }
        xml.replace(found->value_begin, found->value_end - found->value_begin,
                    string_element(value_text(rest)));
        return true;
    }

    const std::string_view type = next_word(rest);
    if (found) {
        std::cerr << "Add: \"" << entry << "\" Entry Already Exists\n";
        return false;
    }
    if (type != "string") {
        std::cerr << "Add: this stand-in adds string entries only\n";
        return false;
    }
    std::size_t at = dict->close;
    std::string added =
        "\t<key>" + xml_escape(key) + "</key>\n\t" + string_element(value_text(rest)) + "\n";
    if (at == 0 || xml[at - 1] != '\n') added.insert(0, "\n");
    xml.insert(at, added);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> commands;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-c" && i + 1 < argc) {
            commands.emplace_back(argv[++i]);
        } else if (arg == "-x") {
            // XML is the only format here.
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.size() != 1) {
        std::cerr << "Usage: PlistBuddy [-x] [-c \"<command>\"] <file.plist>\n";
        return 1;
    }
    const fs::path file = files.front();
    std::string xml;
    if (auto text = read_whole_file(file)) {
        xml = std::move(*text);
    } else {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(file, ec)) || fs::exists(file, ec)) {
            std::cerr << "Error Reading File: " << file.string() << "\n";
            return 1;
        }
        std::cout << "File Doesn't Exist, Will Create: " << file.string() << "\n";
        xml = kEmptyPlist;
    }
    for (const std::string& command : commands)
        if (!apply_command(xml, command)) return 1;
    if (!commands.empty() && !replace_whole_file(file, xml)) {
        std::cerr << "Error Writing File: " << file.string() << "\n";
        return 1;
    }
    return 0;
}
