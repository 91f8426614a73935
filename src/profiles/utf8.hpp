#pragma once
// UTF-8 checks and repairs. Paths and session texts are byte strings that are
// normally, but not always, valid UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace tandrel::utf8 {

bool is_valid(std::string_view bytes);

// Every maximal invalid subsequence replaced by U+FFFD, as lossy decoders do.
std::string lossy(std::string_view bytes);

// The first `max_code_points` code points of a valid UTF-8 text; never cuts
// inside a sequence.
std::string_view prefix_code_points(std::string_view text, std::size_t max_code_points);

std::size_t count_code_points(std::string_view text);

}  // namespace tandrel::utf8
