#pragma once
// Minisign signatures (Ed25519), verified with libsodium: the legacy "Ed"
// algorithm over the file itself, the default "ED" over its BLAKE2b-512
// hash, and in both the global signature over the trusted comment.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "profiles/result.hpp"

namespace tandrel::update {

struct PublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

// A minisign public-key file's text (its comment line, then its key line), or
// the key line alone.
Result<PublicKey> parse_public_key(std::string_view file_text);

// The base64 decoding of standard (padded) base64 text; none when it is not.
std::optional<std::string> decode_base64(std::string_view text);

// Verifies a `.minisig` file's text for `message`. Nothing is trusted unless
// the key id matches, the signature holds for the file and the global
// signature holds for the trusted comment. The texts name what failed.
Status verify_minisign(std::string_view message, std::string_view minisig_text,
                       const PublicKey& key);

}  // namespace tandrel::update
