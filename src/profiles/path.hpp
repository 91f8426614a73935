#pragma once
// The path model the application decides with. A path is a byte string; it is
// split into components where repeated "/" collapse and inner or trailing "."
// vanish, so "/h/.claude/." and "/h/.claude/" both name ".claude" in "/h".
// std::filesystem::path answers differently ("." as the name, "/a/b/" != "/a/b"),
// so it is only used to hand paths to the system, never to compare or split.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel::paths {

using Path = std::filesystem::path;

struct Component {
    enum class Kind { root, current, parent, normal };
    Kind kind;
    std::string_view text;  // "/" for the root, "." and ".." for the others
};

// Components of a path's text; views into `text`, which must outlive them.
// A leading "." of a relative path is kept (it is the only "." that counts).
std::vector<Component> components(std::string_view text);

// Component-wise equality: letter case counts, nothing is resolved.
bool equal(const Path& a, const Path& b);

// True when `base`'s components are a prefix of `p`'s.
bool starts_with(const Path& p, const Path& base);

// `p` without the components of `base`, when `base` is a prefix.
std::optional<Path> strip_prefix(const Path& p, const Path& base);

// The path without its last component: "" for a single relative component,
// none for the root and the empty path.
std::optional<Path> parent(const Path& p);

// The last component when it is a normal one; none for the root, "" and "..".
std::optional<std::string> name(const Path& p);

// The text after the last "." of the name; none without a dot or for a name
// that is only a leading dot and letters (".bashrc").
std::optional<std::string> extension(const Path& p);

// The name without its extension.
std::optional<std::string> stem(const Path& p);

// `base` and `part` with exactly one "/" between them; an absolute part stands
// alone; an empty part gives `base` followed by "/".
Path join(const Path& base, const Path& part);

bool is_absolute(const Path& p);

// The path rebuilt from its components ("/a//b/." gives "/a/b").
Path normalize(const Path& p);

// The text shown in messages: invalid UTF-8 replaced by U+FFFD.
std::string display(const Path& p);

}  // namespace tandrel::paths
