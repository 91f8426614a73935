/*
 * Checks verify_minisign and parse_public_key against signatures and keys made by the minisign
 * tool itself. The fixture makes a trusted and an other key pair inside a temporary home, writes
 * the package to disk for the tool to sign and parses the trusted public key. Tampered signatures
 * are built by decoding one line, changing bytes and encoding it again. Each refusal is checked
 * against its exact message.
 */
#include "update/minisign.hpp"

#include <gtest/gtest.h>

#include "support/expected.hpp"
#include "support/minisign_keys.hpp"
#include "support/temp_home.hpp"

namespace tandrel::update {
namespace {

using testing::error_of;
using testing::MinisignKey;
using testing::SignatureFormat;
namespace fs = std::filesystem;

constexpr const char* kMismatch = "The update's signature does not match the downloaded package";
constexpr const char* kOtherKey = "The update was signed with another key than this build trusts";
constexpr const char* kComment = "The update's trusted comment does not match its signature";
constexpr const char* kMalformed = "The update's signature is not a minisign signature";

// Splits on "\n" and keeps a last piece that has no line end: "a\nb" gives {"a", "b"} and "a\n"
// gives {"a"}, so join(lines(s)) equals s when s ends in a line end.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

std::string join(const std::vector<std::string>& ls) {
    std::string out;
    for (const auto& l : ls) out += l + "\n";
    return out;
}

// Decodes line `index`, lets `edit` change the bytes and encodes it again.
std::string edit_line(const std::string& sig, std::size_t index,
                      const std::function<void(std::string&)>& edit) {
    auto ls = lines(sig);
    // at() throws when the signature has fewer lines than index.
    auto bytes = decode_base64(ls.at(index));
    EXPECT_TRUE(bytes);
    edit(*bytes);
    ls[index] = testing::base64(*bytes);
    return join(ls);
}

class MinisignTest : public ::testing::Test {
  protected:
    // Members are built in this order, so home exists before the key pairs are made inside it.
    testing::TempHome home;
    MinisignKey trusted = testing::make_minisign_key(home / "trusted");
    MinisignKey other = testing::make_minisign_key(home / "other");
    // The explicit count keeps the bytes after the embedded zero byte, where building from a plain
    // C string would stop.
    const std::string package = std::string(
                                    "\x7f"
                                    "ELF\0\1\2 package bytes\n",
                                    20) +
                                std::string(5000, 'x');
    fs::path package_file = home / "pkg";
    PublicKey key;

    void SetUp() override {
        testing::write_file(package_file, package);
        auto parsed = parse_public_key(testing::read_file(trusted.public_file));
        ASSERT_TRUE(parsed) << parsed.error();
        key = *parsed;
    }
};

TEST_F(MinisignTest, AcceptsBothFormatsOfTheTrustedKey) {
    for (auto format : {SignatureFormat::prehashed, SignatureFormat::legacy}) {
        const auto sig =
            testing::minisign_sign(trusted, package_file, format, "timestamp:1 file:x");
        // The second call runs only when the check fails, to print the error.
        EXPECT_TRUE(verify_minisign(package, sig, key))
            << error_of(verify_minisign(package, sig, key));
        // Windows line ends and a missing final line end change nothing.
        std::string crlf;
        for (const auto& l : lines(sig)) crlf += l + "\r\n";
        EXPECT_TRUE(verify_minisign(package, crlf, key));
        EXPECT_TRUE(verify_minisign(package, sig.substr(0, sig.size() - 1), key));
        // The untrusted comment is what its name says.
        auto ls = lines(sig);
        ls[0] = "untrusted comment: anything at all";
        EXPECT_TRUE(verify_minisign(package, join(ls), key));
    }
}

TEST_F(MinisignTest, RefusesEveryTamperedCase) {
    const auto good = testing::minisign_sign(trusted, package_file);
    const auto legacy = testing::minisign_sign(trusted, package_file, SignatureFormat::legacy);
    const auto by_other = testing::minisign_sign(other, package_file);
    const auto other_comment =
        testing::minisign_sign(trusted, package_file, SignatureFormat::prehashed, "another");
    // The eight bytes from offset 2 of the decoded signature line are taken as the key id of each
    // signer.
    const std::string other_key_id = decode_base64(lines(by_other)[1])->substr(2, 8);
    const std::string trusted_key_id = decode_base64(lines(good)[1])->substr(2, 8);

    auto tampered_package = package;
    // Flipping the lowest bit of byte 100 changes the package without changing its length.
    tampered_package[100] ^= 1;
    auto comment_changed = lines(good);
    comment_changed[2] = "trusted comment: timestamp:2 file:pkg";
    auto global_swapped = lines(good);
    // The global signature is taken from a signature of the same package by the same key, but with
    // another trusted comment.
    global_swapped[3] = lines(other_comment)[3];

    // A signature whose key id matches the trusted key but whose bytes come from another key is a
    // mismatch, while a changed key id is refused as another key. Broken global signatures or
    // trusted comments give kComment while the package signature is still valid, and structural
    // faults give kMalformed.
    const struct {
        const char* what;
        std::string message;
        std::string sig;
        std::string error;
    } cases[] = {
        {"package changed", tampered_package, good, kMismatch},
        {"package changed, legacy", tampered_package, legacy, kMismatch},
        {"package cut short", package.substr(0, package.size() - 1), good, kMismatch},
        {"signed by another key", package, by_other, kOtherKey},
        {"another key under the trusted key id", package,
         edit_line(by_other, 1, [&](std::string& b) { b.replace(2, 8, trusted_key_id); }),
         kMismatch},
        {"trusted key id replaced", package,
         edit_line(good, 1, [&](std::string& b) { b.replace(2, 8, other_key_id); }), kOtherKey},
        {"prehashed signature presented as legacy", package,
         edit_line(good, 1, [](std::string& b) { b[1] = 'd'; }), kMismatch},
        {"legacy signature presented as prehashed", package,
         edit_line(legacy, 1, [](std::string& b) { b[1] = 'D'; }), kMismatch},
        {"unknown algorithm", package, edit_line(good, 1, [](std::string& b) { b[1] = 'X'; }),
         "The update's signature uses an algorithm this build doesn't know"},
        {"signature bit flipped", package, edit_line(good, 1, [](std::string& b) { b[40] ^= 1; }),
         kMismatch},
        {"trusted comment changed", package, join(comment_changed), kComment},
        {"global signature of another comment", package, join(global_swapped), kComment},
        {"global signature bit flipped", package,
         edit_line(good, 3, [](std::string& b) { b[0] ^= 1; }), kComment},
        {"no trusted comment", package, join({lines(good)[0], lines(good)[1]}), kMalformed},
        {"signature line not base64", package,
         join({lines(good)[0], "not base64!", lines(good)[2], lines(good)[3]}), kMalformed},
        {"signature too short", package, edit_line(good, 1, [](std::string& b) { b.pop_back(); }),
         kMalformed},
        {"extra line", package, good + "more\n", kMalformed},
        {"empty", package, "", kMalformed},
    };
    for (const auto& t : cases)
        EXPECT_EQ(error_of(verify_minisign(t.message, t.sig, key)), t.error) << t.what;
}

TEST_F(MinisignTest, ReadsThePublicKeyFileOrItsKeyLine) {
    const auto file = testing::read_file(trusted.public_file);
    // The second line of the public-key file is the key itself, and on its own it must give the
    // same key and key id as the whole file.
    const auto key_line = lines(file)[1];
    const auto from_line = parse_public_key(key_line);
    ASSERT_TRUE(from_line);
    EXPECT_EQ(from_line->key, key.key);
    EXPECT_EQ(from_line->key_id, key.key_id);

    const auto sig = testing::minisign_sign(trusted, package_file);
    const std::string bad = "The update public key of this build is not a minisign public key";
    // Refused: empty text, only the comment line, text that is not base64, a signature line that
    // decodes but is not a key, and the whole file with its key line repeated.
    for (const std::string& text : {std::string(""), lines(file)[0] + "\n", std::string("RWQ*"),
                                    lines(sig)[1],  // a signature line, not a key
                                    file + key_line + "\n"})
        EXPECT_EQ(error_of(parse_public_key(text)), bad) << text;
}

// Padding is required, and no whitespace, line end or URL-safe character is allowed; an empty text
// decodes to empty bytes.
TEST(DecodeBase64, IsStrictStandardBase64) {
    EXPECT_EQ(decode_base64("aGVsbG8="), "hello");
    EXPECT_EQ(decode_base64(""), "");
    for (const char* text : {"aGVsbG8", "aGVs bG8=", "aGVsbG8=\n", "aGVsbG8_", "a"})
        EXPECT_FALSE(decode_base64(text)) << text;
}

}  // namespace
}  // namespace tandrel::update
