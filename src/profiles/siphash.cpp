/*
 * Computes SipHash-1-3. A State of four 64-bit words is keyed from k0 and k1 and absorbs the input
 * as little-endian 8-byte words, one round each. It then finishes with three rounds and folds the
 * words together with XOR. digest_hex wraps this into fixed-width hex digest text.
 */
#include "profiles/siphash.hpp"

#include <bit>
#include <cstring>

#include <fmt/format.h>

namespace tandrel {
namespace {

struct State {
    std::uint64_t v0, v1, v2, v3;
    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
    void absorb(std::uint64_t m) {
        v3 ^= m;
        round();  // one compression round
        v0 ^= m;
    }
};

// Reads n bytes (at most 8) little-endian, so a short tail fills only the low bytes and the rest
// stay zero.
std::uint64_t load_le(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    return v;
}

}  // namespace

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
    State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
            k1 ^ 0x7465646279746573ULL};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Example: 13 bytes gives whole = 8, so one full word is absorbed here and 5 bytes are left
    // for the last word.
    const std::size_t whole = n - n % 8;
    for (std::size_t i = 0; i < whole; i += 8) s.absorb(load_le(p + i, 8));
    // The final word puts the low byte of the length in its top byte, above the leftover bytes.
    // For n = 13 that is 13 << 56 OR the 5 tail bytes. With n a multiple of 8, only the length
    // byte remains.
    s.absorb((std::uint64_t{n & 0xff} << 56) | load_le(p + whole, n - whole));
    s.v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) s.round();  // three finalisation rounds
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::string digest_hex(std::string_view bytes) {
    std::string input(bytes);
    // The appended byte is part of the hashed input, so digest_hex(x) is siphash13 over x followed
    // by 0xFF.
    input.push_back(static_cast<char>(0xFF));
    return fmt::format("{:016x}", siphash13(0, 0, input));
}

}  // namespace tandrel
