/*
 * Drives the minisign command-line tool through run_program to make key pairs and signatures on
 * disk, then reads the resulting files back as text. base64() is the libsodium encoder in the
 * standard alphabet with padding.
 */
#include "support/minisign_keys.hpp"

#include <sodium.h>

#include <stdexcept>

#include "support/run_program.hpp"
#include "support/temp_home.hpp"

namespace tandrel::testing {

namespace fs = std::filesystem;

namespace {
// An absolute path is used because run_program does not search PATH. It is checked before use, so
// a missing tool gives a clear error.
constexpr const char* kMinisign = "/usr/bin/minisign";
}

std::string MinisignKey::setting() const {
    return base64(read_file(public_file));
}

MinisignKey make_minisign_key(const fs::path& dir) {
    fs::create_directories(dir);
    MinisignKey key{dir / "key.pub", dir / "key.sec"};
    if (!fs::exists(kMinisign))
        throw std::runtime_error("minisign is not installed (scripts/setup installs it)");
    if (run_program({kMinisign, "-G", "-W", "-p", key.public_file.string(), "-s",
                     key.secret_file.string()}) != 0)
        throw std::runtime_error("minisign -G failed");
    return key;
}

std::string minisign_sign(const MinisignKey& key, const fs::path& file, SignatureFormat format,
                          const std::string& trusted_comment) {
    const fs::path sig = file.string() + ".minisig";
    // Removes a signature left by an earlier call on the same file, so what is read back is this
    // call's output.
    fs::remove(sig);
    std::vector<std::string> args = {kMinisign, "-S",           "-s", key.secret_file.string(),
                                     "-m",      file.string(),  "-x", sig.string(),
                                     "-t",      trusted_comment};
    if (format == SignatureFormat::legacy) args.push_back("-l");
    if (run_program(args) != 0) throw std::runtime_error("minisign -S failed");
    return read_file(sig);
}

std::string base64(std::string_view bytes) {
    // The encoded length includes a terminating NUL: 5 bytes give 9 here and 8 characters after
    // the resize.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

}  // namespace tandrel::testing
