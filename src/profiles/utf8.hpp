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

namespace tandrel::utf8 {

// The Unicode White_Space property (the set that Rust's and ICU's trimming use).
bool is_white_space(char32_t code_point);

// `text` without White_Space at either end; invalid bytes count as text.
std::string_view trim_white_space(std::string_view text);

// The pieces between runs of White_Space, empty ones dropped, joined by one blank.
std::string collapse_white_space(std::string_view text);

}  // namespace tandrel::utf8
