#pragma once
// The two name rules of managed profiles: the stored name, and its display
// form used in data-folder and launcher names.

#include <string>
#include <string_view>

namespace tandrel::profiles {

// What the user typed, trimmed and lower-cased (full Unicode rules), with every
// run of characters other than "a"-"z" and "0"-"9" turned into one "-" and no
// "-" at either end. May be empty.
std::string sanitize_profile_name(std::string_view typed);

// Under 5 bytes the whole text upper-cased ("work" gives "WORK"); otherwise the
// "-"-separated pieces with their first character upper-cased, joined by one
// blank ("my-team" gives "My Team").
std::string title_case(std::string_view name);

}  // namespace tandrel::profiles
