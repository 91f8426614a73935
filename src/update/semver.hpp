#pragma once
// Semantic versions (semver.org 2.0.0): parsing and precedence.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel::update {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;  // dot-separated identifiers, in order
    std::string build;                    // kept, but never compared
};

// "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]" exactly; none for anything else
// (leading zeros, empty identifiers, blanks, a "v" in front).
std::optional<Version> parse_version(std::string_view text);

// Precedence: a pre-release sorts before its release; build metadata is ignored.
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace tandrel::update
