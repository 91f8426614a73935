#pragma once
// SipHash-1-3 with a zero key: the one hash behind value and link digests.

#include <cstdint>
#include <string>
#include <string_view>

namespace tandrel {

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes);

// The digest text of the application: SipHash-1-3, keys (0, 0), over the bytes
// followed by one 0xFF byte, as 16 lower-case hex digits.
std::string digest_hex(std::string_view bytes);

}  // namespace tandrel
