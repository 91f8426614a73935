/*
 * Implements the component model by hand: components() splits text into root, leading current,
 * parent and normal parts, and every comparison, prefix test and split works on those lists rather
 * than on raw text. rebuild turns a list back into text; the component views point into strings
 * the callers hold for the length of each call.
 */
#include "profiles/path.hpp"

#include "profiles/utf8.hpp"

namespace tandrel::paths {

std::vector<Component> components(std::string_view text) {
    std::vector<Component> out;
    std::size_t i = 0;
    // Only a leading "/" becomes the root; later runs of "/" are skipped by the loop, so "//a"
    // gives the root and "a".
    if (!text.empty() && text[0] == '/') {
        out.push_back({Component::Kind::root, text.substr(0, 1)});
        i = 1;
    } else if (text == "." || text.starts_with("./")) {
        out.push_back({Component::Kind::current, text.substr(0, 1)});
        i = 1;
    }
    while (i < text.size()) {
        if (text[i] == '/') {
            ++i;
            continue;
        }
        auto end = text.find('/', i);
        if (end == std::string_view::npos) end = text.size();
        const auto part = text.substr(i, end - i);
        // ".." is kept as a parent component and never cancels the one before it, so "a/../b" has
        // three components.
        if (part == "..")
            out.push_back({Component::Kind::parent, part});
        else if (part != ".")
            out.push_back({Component::Kind::normal, part});
        i = end;
    }
    return out;
}

namespace {

bool same(const Component& a, const Component& b) { return a.kind == b.kind && a.text == b.text; }

Path rebuild(const std::vector<Component>& comps, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& c = comps[i];
        // A root resets the text to "/" so no separator is doubled: root then "a" rebuilds as
        // "/a", while current then "a" rebuilds as "./a".
        if (c.kind == Component::Kind::root) {
            out.clear();
            out.push_back('/');
            continue;
        }
        if (!out.empty() && out.back() != '/') out += '/';
        out.append(c.text);
    }
    return Path(out);
}

}  // namespace

bool equal(const Path& a, const Path& b) {
    const auto ca = components(a.native());
    const auto cb = components(b.native());
    if (ca.size() != cb.size()) return false;
    for (std::size_t i = 0; i < ca.size(); ++i)
        if (!same(ca[i], cb[i])) return false;
    return true;
}

bool starts_with(const Path& p, const Path& base) {
    const auto cp = components(p.native());
    const auto cb = components(base.native());
    if (cb.size() > cp.size()) return false;
    for (std::size_t i = 0; i < cb.size(); ++i)
        if (!same(cp[i], cb[i])) return false;
    return true;
}

std::optional<Path> strip_prefix(const Path& p, const Path& base) {
    if (!starts_with(p, base)) return std::nullopt;
    const auto cp = components(p.native());
    const auto skip = components(base.native()).size();
    std::string out;
    // The rest is joined with "/" and carries no root, so "/a/b/c" less "/a" gives "b/c", and a
    // path less itself gives the empty path.
    for (std::size_t i = skip; i < cp.size(); ++i) {
        if (!out.empty()) out += '/';
        out.append(cp[i].text);
    }
    return Path(out);
}

std::optional<Path> parent(const Path& p) {
    const auto comps = components(p.native());
    // One relative component has a parent of zero components, which rebuilds as "": "a" gives "",
    // while "/a" gives "/".
    if (comps.empty() || comps.back().kind == Component::Kind::root) return std::nullopt;
    return rebuild(comps, comps.size() - 1);
}

std::optional<std::string> name(const Path& p) {
    const auto comps = components(p.native());
    if (comps.empty() || comps.back().kind != Component::Kind::normal) return std::nullopt;
    return std::string(comps.back().text);
}

std::optional<std::string> extension(const Path& p) {
    const auto n = name(p);
    if (!n) return std::nullopt;
    const auto dot = n->rfind('.');
    // Only the last dot splits, and a dot in first place does not: "x.tar.gz" gives "gz",
    // ".bashrc" gives none, and "file." gives the empty text.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return n->substr(dot + 1);
}

std::optional<std::string> stem(const Path& p) {
    const auto n = name(p);
    if (!n) return std::nullopt;
    const auto dot = n->rfind('.');
    if (dot == std::string::npos || dot == 0) return n;
    return n->substr(0, dot);
}

Path join(const Path& base, const Path& part_path) {
    const std::string& part = part_path.native();
    // An empty base gets no "/" added, so joining "" and "a" gives "a"; only a non-empty base that
    // does not already end in "/" gains one.
    if (!part.empty() && part[0] == '/') return Path(std::string(part));
    std::string out = base.native();
    if (!out.empty() && out.back() != '/') out += '/';
    out.append(part);
    return Path(out);
}

bool is_absolute(const Path& p) { return !p.native().empty() && p.native()[0] == '/'; }

Path normalize(const Path& p) {
    const auto comps = components(p.native());
    return rebuild(comps, comps.size());
}

std::string display(const Path& p) { return utf8::lossy(p.native()); }

}  // namespace tandrel::paths
