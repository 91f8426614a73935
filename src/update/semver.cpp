/*
 * Parses semantic version text into a Version and orders two versions by precedence. Parsing works
 * from the right. It cuts off build metadata at the first "+", then the pre-release at the first
 * "-" in what remains, and requires exactly three numeric core parts. Comparison looks at the core
 * numbers, then at the pre-release identifiers one by one.
 */
#include "update/semver.hpp"

#include <algorithm>
#include <charconv>

namespace tandrel::update {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), is_digit);
}

// Rejects empty parts, non-digits and leading zeros ("0" itself is allowed). `from_chars` also
// rejects values beyond 64 bits, so "18446744073709551616" fails.
std::optional<std::uint64_t> parse_number(std::string_view s) {
    if (s.empty() || !all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Always returns at least one part. "" gives one empty part, and "1..2" gives an empty middle
// part, which the validators and `parse_number` then reject.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = s.find(sep, start);
        parts.push_back(s.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool valid_identifiers(const std::vector<std::string_view>& ids, bool numeric_rule) {
    for (auto id : ids) {
        if (id.empty() || !std::all_of(id.begin(), id.end(), is_identifier_char)) return false;
        // Numeric pre-release identifiers carry no leading zero; build ones may.
        if (numeric_rule && all_digits(id) && id.size() > 1 && id[0] == '0') return false;
    }
    return true;
}

// Identifiers are compared numerically when both are all digits. Without leading zeros, a longer
// number is larger, so "10" > "9". A numeric identifier sorts before an alphanumeric one, and
// alphanumeric identifiers compare character by character.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool an = all_digits(a), bn = all_digits(b);
    if (an && bn) {
        if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros
        return a.compare(b) <=> 0;
    }
    if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    Version v;
    // For example, "1.2.3-rc.1+build.07" gives build "build.07" (a leading zero is allowed there),
    // pre-release ["rc", "1"] and core 1.2.3. A second "+" fails because "+" is not an identifier
    // character.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        const std::string_view build = text.substr(plus + 1);
        if (!valid_identifiers(split(build, '.'), false)) return std::nullopt;
        v.build = std::string(build);
        text = text.substr(0, plus);
    }
    // The first "-" starts the pre-release, so "1.0.0-rc-1" has the single identifier "rc-1".
    // "1-2.0.0" leaves the core "1" and fails the three-part check.
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        const auto ids = split(text.substr(dash + 1), '.');
        if (!valid_identifiers(ids, true)) return std::nullopt;
        for (auto id : ids) v.prerelease.emplace_back(id);
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    const auto major = parse_number(core[0]), minor = parse_number(core[1]),
               patch = parse_number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::strong_ordering compare(const Version& a, const Version& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // When either side has no pre-release: both empty means equal, and the release beats the
    // pre-release. So 1.0.0 > 1.0.0-rc.1.
    if (a.prerelease.empty() || b.prerelease.empty())
        return b.prerelease.size() == a.prerelease.size() ? std::strong_ordering::equal
               : a.prerelease.empty()                     ? std::strong_ordering::greater
                                                          : std::strong_ordering::less;
    const std::size_t n = std::min(a.prerelease.size(), b.prerelease.size());
    for (std::size_t i = 0; i < n; ++i)
        if (auto c = compare_identifier(a.prerelease[i], b.prerelease[i]); c != 0) return c;
    // When every shared identifier is equal, more identifiers wins: 1.0.0-alpha < 1.0.0-alpha.1.
    return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace tandrel::update
