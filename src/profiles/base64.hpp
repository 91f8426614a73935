#pragma once
// Strict Base64 (RFC 4648, standard alphabet): the length is a multiple of 4,
// "=" pads only the end and only as needed, and the spare low bits of the last
// character are zero, so every byte string has exactly one accepted text.

#include <optional>
#include <string>
#include <string_view>

namespace tandrel::base64 {

// The decoded bytes, or none for any text that is not canonical Base64.
std::optional<std::string> decode(std::string_view text);

}  // namespace tandrel::base64
