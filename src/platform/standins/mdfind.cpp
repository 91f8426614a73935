// A stand-in for macOS Spotlight's `mdfind`, for systems without it. It answers
// bundle-identifier queries of the form
//   kMDItemCFBundleIdentifier == 'com.example.app' || kMDItemCFBundleIdentifier == '...'
// from the application bundles it can see: those in the applications folder
// (TANDREL_APPS_ROOT when set, else /Applications) and in ~/Applications, one
// level of sub-folders included. Each hit's path is printed on a line of its
// own. Any other query is refused on the error output with exit status 1.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plist_xml.hpp"
#include "standin_files.hpp"

namespace fs = std::filesystem;
using namespace tandrel::standins;

namespace {

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// The identifiers a query asks for; none when it is not of the form above.
std::optional<std::set<std::string>> bundle_ids_of(std::string_view query) {
    constexpr std::string_view attribute = "kMDItemCFBundleIdentifier";
    std::set<std::string> ids;
    for (;;) {
        const auto bar = query.find("||");
        std::string_view term = trim(query.substr(0, bar));
        if (!term.starts_with(attribute)) return std::nullopt;
        term = trim(term.substr(attribute.size()));
        if (!term.starts_with("==")) return std::nullopt;
        term = trim(term.substr(2));
        if (term.size() < 2 || (term.front() != '\'' && term.front() != '"') ||
            term.back() != term.front())
            return std::nullopt;
        ids.emplace(term.substr(1, term.size() - 2));
        if (bar == std::string_view::npos) break;
        query.remove_prefix(bar + 2);
    }
    return ids;
}

// CFBundleIdentifier of an XML property list.
std::optional<std::string> bundle_id_of(const fs::path& bundle) {
    const auto plist = read_whole_file(bundle / "Contents" / "Info.plist");
    if (!plist) return std::nullopt;
    const std::string_view text = *plist;
    const auto key = text.find("<key>CFBundleIdentifier</key>");
    if (key == std::string_view::npos) return std::nullopt;
    std::string_view rest = trim(text.substr(key + 29));
    if (!rest.starts_with("<string>")) return std::nullopt;
    rest.remove_prefix(8);
    const auto end = rest.find("</string>");
    if (end == std::string_view::npos) return std::nullopt;
    return xml_unescape(trim(rest.substr(0, end)));
}

bool is_bundle(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.path().extension() == ".app" && entry.is_directory(ec);
}

void collect(const fs::path& folder, int depth, const std::set<std::string>& ids,
             std::vector<std::string>& hits) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (is_bundle(*it)) {
            if (const auto id = bundle_id_of(it->path()); id && ids.contains(*id))
                hits.push_back(it->path().string());
        } else if (depth > 0 && it->is_directory(ec)) {
            collect(it->path(), depth - 1, ids, hits);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: mdfind QUERY\n";
        return 1;
    }
    const auto ids = bundle_ids_of(argv[1]);
    if (!ids) {
        std::cerr << "mdfind: unsupported query: " << argv[1] << "\n";
        return 1;
    }
    const char* apps_root = std::getenv("TANDREL_APPS_ROOT");
    std::vector<fs::path> roots{apps_root && *apps_root ? apps_root : "/Applications"};
    if (const char* home = std::getenv("HOME")) roots.push_back(fs::path(home) / "Applications");

    std::vector<std::string> hits;
    for (const fs::path& root : roots) collect(root, 1, *ids, hits);
    std::sort(hits.begin(), hits.end());
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    for (const std::string& hit : hits) std::cout << hit << '\n';
    return 0;
}
