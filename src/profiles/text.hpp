#pragma once
// Small text helpers over UTF-8 that the readers of the outside programs'
// files share.

#include <string>
#include <string_view>

namespace tandrel::text {

// Removes Unicode White_Space characters at both ends. Invalid UTF-8 is kept
// as it is (it is never white space).
std::string_view trim(std::string_view s);

// ASCII letters lower-cased; every other byte unchanged.
std::string ascii_lower(std::string_view s);

}  // namespace tandrel::text
