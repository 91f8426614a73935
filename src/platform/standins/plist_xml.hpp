/*
 * Finds the top-level entries of an XML property list by scanning the text rather than building a
 * tree. parse_root_dict walks from the <plist> start tag into the root <dict>, pairs each <key>
 * with the element after it, and records that element's byte range and tag name. Callers look an
 * entry up with find_entry, then read it with string_value, splice new text over
 * value_begin..value_end, or insert before close. All offsets index the exact text that was
 * parsed, so any edit shifts later offsets and the text must be parsed again before the next edit.
 */
#pragma once
// The little of XML property lists that the stand-ins need: the top-level
// entries of the root <dict> with their positions in the text, so an entry can
// be read, replaced or added without rewriting the rest of the file.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel::standins {

// One key of the root dict: key holds the unescaped text, while the offsets index the raw text.
struct PlistEntry {
    std::string key;
    std::size_t value_begin = 0;  // the value element, from "<" ...
    std::size_t value_end = 0;    // ... to just after its closing ">"
    std::string tag;              // "string", "dict", "true", ...
};

// entries keep file order and keep duplicate keys, of which find_entry returns the first.
struct PlistDict {
    std::vector<PlistEntry> entries;
    std::size_t close = 0;  // where the root dict's "</dict>" starts
};

// Escapes only &, < and >, so "a<b&c" becomes "a&lt;b&amp;c"; quotes are left as they are.
inline std::string xml_escape(std::string_view raw) {
    std::string out;
    for (const char c : raw) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Decodes the five named entities; any other & sequence, including numeric references and a & with
// no later ';', is copied as a literal & and the rest of it is kept as text.
inline std::string xml_unescape(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        // The search for ';' is not bounded, so in "&x a;" the candidate entity is "x a", which
        // matches nothing and takes the literal branch.
        const auto semi = raw.find(';', i);
        const std::string_view entity =
            semi == std::string_view::npos ? std::string_view() : raw.substr(i + 1, semi - i - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else {
            out += '&';
            continue;
        }
        // Resume after the ';', which the loop's ++i steps past.
        i = semi;
    }
    return out;
}

namespace detail {

// Advances past whitespace and <!-- --> comments in any mix until neither starts at `at`; an
// unclosed comment moves `at` to the end of the text.
inline void skip_space_and_comments(std::string_view xml, std::size_t& at) {
    for (;;) {
        while (at < xml.size() &&
               std::string_view(" \t\r\n").find(xml[at]) != std::string_view::npos)
            ++at;
        if (xml.substr(at).starts_with("<!--")) {
            const auto end = xml.find("-->", at);
            at = end == std::string_view::npos ? xml.size() : end + 3;
            continue;
        }
        return;
    }
}

// The element starting at `at` ("<"): its tag name and the offset just past it.
inline std::optional<std::pair<std::string, std::size_t>> element_at(std::string_view xml,
                                                                     std::size_t at) {
    if (at >= xml.size() || xml[at] != '<') return std::nullopt;
    // The name ends at whitespace, '/' or '>', so "<true/>" gives "true" and "<string>" gives
    // "string".
    const auto name_end = xml.find_first_of(" \t\r\n/>", at + 1);
    if (name_end == std::string_view::npos) return std::nullopt;
    std::string name(xml.substr(at + 1, name_end - at - 1));
    // Tags are only counted, not matched by name: opening tags add one, closing tags subtract one,
    // and self-closing tags and <? or <! declarations leave depth unchanged.
    int depth = 0;
    std::size_t pos = at;
    while (pos < xml.size()) {
        const auto open = xml.find('<', pos);
        if (open == std::string_view::npos) return std::nullopt;
        const auto close = xml.find('>', open);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view tag = xml.substr(open, close - open + 1);
        // A comment is skipped up to its "-->", not up to the '>' found above, because the comment
        // text may itself contain '>'.
        if (tag.starts_with("<!--")) {
            const auto end = xml.find("-->", open);
            if (end == std::string_view::npos) return std::nullopt;
            pos = end + 3;
            continue;
        }
        if (tag.starts_with("</"))
            --depth;
        else if (!tag.ends_with("/>") && !tag.starts_with("<?") && !tag.starts_with("<!"))
            ++depth;
        pos = close + 1;
        // For "<true/>" depth never leaves zero, so the first tag ends the element; for
        // "<array><string>x</string></array>" depth goes 1, 2, 1, 0 and pos ends just past
        // "</array>".
        if (depth == 0) return std::pair{std::move(name), pos};
    }
    return std::nullopt;
}

}  // namespace detail

// The root dict of a property list text; none when the text is not one.
inline std::optional<PlistDict> parse_root_dict(std::string_view xml) {
    // Only the first "<plist" counts, and its attributes are skipped by jumping to the next '>'.
    const auto plist = xml.find("<plist");
    if (plist == std::string_view::npos) return std::nullopt;
    const auto plist_end = xml.find('>', plist);
    if (plist_end == std::string_view::npos) return std::nullopt;
    std::size_t at = plist_end + 1;
    detail::skip_space_and_comments(xml, at);
    // The root must be exactly "<dict>"; "<dict/>" or a <dict> with attributes gives none.
    if (!xml.substr(at).starts_with("<dict>")) return std::nullopt;
    at += 6;
    PlistDict dict;
    for (;;) {
        detail::skip_space_and_comments(xml, at);
        // close marks where a new entry can be inserted so that it stays inside the root dict.
        if (xml.substr(at).starts_with("</dict>")) {
            dict.close = at;
            return dict;
        }
        // Anything else between entries, such as a stray value, rejects the whole text.
        if (!xml.substr(at).starts_with("<key>")) return std::nullopt;
        const auto key_end = xml.find("</key>", at);
        if (key_end == std::string_view::npos) return std::nullopt;
        PlistEntry entry;
        // The 5 skips "<key>"; unescaping lets lookups compare plain key text.
        entry.key = xml_unescape(xml.substr(at + 5, key_end - at - 5));
        at = key_end + 6;
        detail::skip_space_and_comments(xml, at);
        auto value = detail::element_at(xml, at);
        if (!value) return std::nullopt;
        // The range starts at the value's '<', after any whitespace or comments that follow the
        // key.
        entry.value_begin = at;
        entry.value_end = value->second;
        entry.tag = std::move(value->first);
        at = value->second;
        dict.entries.push_back(std::move(entry));
    }
}

// Linear search; the returned pointer points into dict.entries and is valid only while that dict
// lives.
inline const PlistEntry* find_entry(const PlistDict& dict, std::string_view key) {
    for (const PlistEntry& e : dict.entries)
        if (e.key == key) return &e;
    return nullptr;
}

// The text of a <string> entry.
inline std::optional<std::string> string_value(std::string_view xml, const PlistEntry& entry) {
    if (entry.tag != "string") return std::nullopt;
    const std::string_view element =
        xml.substr(entry.value_begin, entry.value_end - entry.value_begin);
    // Both the self-closing form and "<string></string>" yield empty text.
    if (element == "<string/>") return std::string();
    constexpr std::string_view open = "<string>", close = "</string>";
    // A <string> with attributes fails this check and yields none.
    if (!element.starts_with(open) || !element.ends_with(close)) return std::nullopt;
    return xml_unescape(element.substr(open.size(), element.size() - open.size() - close.size()));
}

}  // namespace tandrel::standins
