/*
 * Builds the cause text of error messages; error codes of the generic or system category take the
 * errno form, and any other category keeps its own message.
 */
#include "profiles/os_error.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace tandrel {

std::string os_cause(int errno_value) {
    return fmt::format("{} (os error {})", std::generic_category().message(errno_value),
                       errno_value);
}

std::string os_cause(const std::error_code& ec) {
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return os_cause(ec.value());
    return ec.message();
}

std::string last_os_cause() { return os_cause(errno); }

}  // namespace tandrel
