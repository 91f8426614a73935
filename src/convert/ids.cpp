/*
 * Draws random bytes for identifiers and shapes them into UUIDs. random_bytes serves each thread
 * from its own 4 KiB pool. The pool is refilled through system_random, which tries getrandom, then
 * /dev/urandom for whatever is still missing, then std::random_device. uuid_v4 and uuid_v7 stamp
 * version and variant bits into 16 such bytes, and format_uuid renders them.
 */
#include "convert/ids.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "profiles/unique_fd.hpp"

namespace tandrel::convert {
namespace {

bool read_urandom(unsigned char* out, std::size_t size) {
    UniqueFd fd(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    while (size > 0) {
        const ssize_t n = ::read(fd.get(), out, size);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte read means the device ended early, which counts as failure like any other
        // error.
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void system_random(unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::getrandom(out + done, size - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Bytes already drawn from getrandom are kept, and /dev/urandom only fills the rest;
    // std::random_device is the last resort, one byte per call.
    if (done == size || read_urandom(out + done, size - done)) return;
    std::random_device device;
    for (; done < size; ++done) out[done] = static_cast<unsigned char>(device());
}

// One system call per 4 KiB instead of one per id: a long session draws an
// id for every record.
struct Pool {
    unsigned char bytes[4096];
    // Starting full marks the pool as spent, so the first draw on each thread refills it.
    std::size_t used = sizeof bytes;
};

std::string format_uuid(const unsigned char b[16]) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // A hyphen before bytes 4, 6, 8 and 10 gives the 8-4-4-4-12 digit groups.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 0xF];
    }
    return out;
}

std::string without_hyphens(std::string uuid) {
    std::erase(uuid, '-');
    return uuid;
}

}  // namespace

void random_bytes(unsigned char* out, std::size_t size) {
    thread_local Pool pool;
    while (size > 0) {
        if (pool.used == sizeof pool.bytes) {
            system_random(pool.bytes, sizeof pool.bytes);
            pool.used = 0;
        }
        const std::size_t take = std::min(size, sizeof pool.bytes - pool.used);
        std::memcpy(out, pool.bytes + pool.used, take);
        pool.used += take;
        out += take;
        size -= take;
    }
}

std::string uuid_v4() {
    unsigned char b[16];
    random_bytes(b, sizeof b);
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    return format_uuid(b);
}

std::string uuid_v7(std::int64_t unix_millis) {
    unsigned char b[16];
    random_bytes(b, sizeof b);
    const auto ms = static_cast<std::uint64_t>(unix_millis < 0 ? 0 : unix_millis);
    // Bytes 0 to 5 hold the low 48 bits of the time, most significant first, with negative times
    // taken as 0: for 1000 ms byte 4 is 0x03, byte 5 is 0xE8 and the rest are zero.
    for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(ms >> (40 - 8 * i));
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x70);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    return format_uuid(b);
}

std::string new_call_id() {
    return "call_" + without_hyphens(uuid_v4());
}

}  // namespace tandrel::convert
