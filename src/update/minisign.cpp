/*
 * Checks minisign-format Ed25519 signatures with libsodium. `lines_of` splits both the key file
 * and the .minisig text. `decode_base64` turns the key line, the signature line and the
 * global-signature line into raw bytes. `parse_public_key` takes the key id and key from the key
 * line. `verify_minisign` checks the key id first, then the signature over the message or its
 * hash, and only then the global signature over the trusted comment. libsodium is started once
 * through `sodium_ready` before any decoding or verifying.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

namespace tandrel::update {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// sodium_init is idempotent and thread-safe, but its result must be seen.
bool sodium_ready() {
    // A function-local static is initialised exactly once, even when threads race, so a failed
    // start is remembered and reported on every later call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Splits on LF and strips one trailing CR per line. A final newline adds no empty line, but blank
// lines in the middle are kept. For example, "a\r\n\nb\n" gives "a", "", "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The caller must pass at least N bytes. The callers take substrings of exactly the right length
// from already size-checked data.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, std::string_view bytes) {
    std::memcpy(out.data(), bytes.data(), N);
}

const auto* bytes_of(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
    if (!sodium_ready()) return std::nullopt;
    // Every 4 characters decode to at most 3 bytes, plus 3 bytes of slack. For example, 56
    // characters give a 45-byte buffer for at most 42 bytes.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    // With the original padded variant and no ignored characters, whitespace or a missing "="
    // stops decoding. Requiring `end` to reach the end of the text rejects trailing characters
    // that were not decoded.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

Result<PublicKey> parse_public_key(std::string_view file_text) {
    const char* const bad = "The update public key of this build is not a minisign public key";
    std::optional<std::string_view> key_line;
    for (auto line : lines_of(file_text)) {
        // Comment lines and blank lines are skipped. Exactly one other line must remain; a second
        // one is rejected.
        if (line.starts_with(untrusted_prefix) || line.empty()) continue;
        if (key_line) return fail(bad);
        key_line = line;
    }
    if (!key_line) return fail(bad);
    const auto raw = decode_base64(*key_line);
    // The key is 42 bytes: "Ed", an 8-byte key id, then the 32-byte Ed25519 public key.
    if (!raw || raw->size() != 2 + 8 + 32 || raw->substr(0, 2) != "Ed") return fail(bad);
    PublicKey key;
    copy_into(key.key_id, std::string_view(*raw).substr(2, 8));
    copy_into(key.key, std::string_view(*raw).substr(10, 32));
    return key;
}

Status verify_minisign(std::string_view message, std::string_view minisig_text,
                       const PublicKey& key) {
    const char* const malformed = "The update's signature is not a minisign signature";
    if (!sodium_ready()) return fail("The signature check could not be started");
    const auto lines = lines_of(minisig_text);
    // untrusted comment, signature, trusted comment, global signature
    if (lines.size() < 4 || !lines[0].starts_with(untrusted_prefix) ||
        !lines[2].starts_with(trusted_prefix))
        return fail(malformed);
    // Lines after the fourth may only be empty, so a trailing newline is accepted but extra
    // content is not.
    for (std::size_t i = 4; i < lines.size(); ++i)
        if (!lines[i].empty()) return fail(malformed);

    const auto sig = decode_base64(lines[1]);
    const auto global = decode_base64(lines[3]);
    // The signature line must decode to 74 bytes (2 + 8 + 64) and the global signature to 64
    // bytes.
    if (!sig || sig->size() != 2 + 8 + crypto_sign_BYTES || !global ||
        global->size() != crypto_sign_BYTES)
        return fail(malformed);
    const std::string_view algorithm = std::string_view(*sig).substr(0, 2);
    const std::string_view key_id = std::string_view(*sig).substr(2, 8);
    const std::string_view signature = std::string_view(*sig).substr(10);
    if (algorithm != "Ed" && algorithm != "ED")
        return fail("The update's signature uses an algorithm this build doesn't know");
    if (std::memcmp(key_id.data(), key.key_id.data(), key.key_id.size()) != 0)
        return fail("The update was signed with another key than this build trusts");

    int verified;
    // "ED" signs the unkeyed BLAKE2b hash with libsodium's largest output length, not the file
    // itself.
    if (algorithm == "ED") {
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, bytes_of(message), message.size(), nullptr, 0);
        verified =
            crypto_sign_verify_detached(bytes_of(signature), hash, sizeof hash, key.key.data());
    } else {
        verified = crypto_sign_verify_detached(bytes_of(signature), bytes_of(message),
                                               message.size(), key.key.data());
    }
    if (verified != 0) return fail("The update's signature does not match the downloaded package");

    // The trusted comment is signed together with the signature it follows.
    const std::string_view comment = lines[2].substr(trusted_prefix.size());
    // The global signature covers the raw 64 signature bytes followed by the comment text after
    // "trusted comment: ". This binds the comment to this particular signature.
    std::string signed_comment(signature);
    signed_comment.append(comment);
    if (crypto_sign_verify_detached(bytes_of(*global), bytes_of(signed_comment),
                                    signed_comment.size(), key.key.data()) != 0)
        return fail("The update's trusted comment does not match its signature");
    return {};
}

}  // namespace tandrel::update
