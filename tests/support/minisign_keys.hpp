#pragma once
// Key pairs and signatures made by Debian's `minisign` tool, so that the
// updater's verification is checked against an independent signer.

#include <filesystem>
#include <string>
#include <string_view>

namespace tandrel::testing {

struct MinisignKey {
    std::filesystem::path public_file;
    std::filesystem::path secret_file;
    // Base64 of the public-key file: the form the build setting takes.
    std::string setting() const;
};

// A new passwordless key pair in `dir` (minisign -G -W).
MinisignKey make_minisign_key(const std::filesystem::path& dir);

enum class SignatureFormat { prehashed, legacy };

// The text of the `.minisig` file that `minisign -S` writes for `file`.
std::string minisign_sign(const MinisignKey& key, const std::filesystem::path& file,
                          SignatureFormat format = SignatureFormat::prehashed,
                          const std::string& trusted_comment = "timestamp:1 file:pkg");

std::string base64(std::string_view bytes);

}  // namespace tandrel::testing
