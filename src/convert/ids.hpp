#pragma once
// Random identifiers of written sessions: UUIDs and the tool-call ids of
// both outside programs.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tandrel::convert {

// Bytes from the system's random source (getrandom, then /dev/urandom).
void random_bytes(unsigned char* out, std::size_t size);

// A random version-4 UUID, lower-case hyphenated.
std::string uuid_v4();

// A time-ordered version-7 UUID for `unix_millis`, lower-case hyphenated.
std::string uuid_v7(std::int64_t unix_millis);

// "call_" and the 32 hexadecimal digits of a version-4 UUID.
std::string new_call_id();

}  // namespace tandrel::convert
