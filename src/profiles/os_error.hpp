#pragma once
// The cause part of an error text: the system's description of an error
// number followed by " (os error N)".

#include <string>
#include <system_error>

namespace tandrel {

std::string os_cause(int errno_value);
std::string os_cause(const std::error_code& ec);

// The cause of the errno left by the last failed system call.
std::string last_os_cause();

}  // namespace tandrel
