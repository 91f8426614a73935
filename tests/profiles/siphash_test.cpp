/*
 * Checks siphash13 against SipHash-1-3 reference outputs and pins digest_hex, the 16-hex-digit
 * text digest, to fixed outputs for a few inputs.
 */
#include "profiles/siphash.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace tandrel {
namespace {

// Reference SipHash-1-3 outputs for the key 00..0f over the messages 00, 00 01, ...
TEST(SipHash13, ReferenceVectorsWithSequentialKey) {
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    // Lengths 7 and 8, and 15 and 16, sit on either side of an 8-byte word boundary, so both the
    // full-word loop and the tail bytes are exercised.
    const std::pair<std::size_t, std::uint64_t> vectors[] = {
        {0, 0xabac0158050fc4dcULL},  {1, 0xc9f49bf37d57ca93ULL},  {7, 0xd3927d989bb11140ULL},
        {8, 0x369095118d299a8eULL},  {15, 0xd320d86d2a519956ULL}, {16, 0xcc4fdd1a7d908b66ULL},
        {63, 0x9d199062b7bbb3a8ULL},
    };
    for (const auto& [len, expected] : vectors) {
        std::string msg;
        for (std::size_t i = 0; i < len; ++i) msg.push_back(static_cast<char>(i));
        EXPECT_EQ(siphash13(k0, k1, msg), expected) << "length " << len;
    }
}

TEST(SipHash13, DigestTextIsZeroKeyOverBytesAndFF) {
    const std::pair<std::string, std::string> vectors[] = {
        {"/private/tmp", "bd901abc517cc123"},
        {"", "30406ea523c53def"},
        {"{}", "5477a4babbc26733"},
        {"abcdefgh", "5cd7657fa7f96c16"},
        {"hello world, this is siphash", "460b8f72846cfc9f"},
    };
    for (const auto& [input, expected] : vectors) EXPECT_EQ(digest_hex(input), expected) << input;
    // The zero-key hash of empty input differs from digest_hex of empty text, so digest_hex does
    // more than hash the raw bytes with a zero key.
    EXPECT_EQ(fmt::format("{:016x}", siphash13(0, 0, "")), "d1fba762150c532c");
}

}  // namespace
}  // namespace tandrel
