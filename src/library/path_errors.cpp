/*
 * Formats a failed folder creation as "Create", the displayed path, and the system's cause.
 */
#include "library/path_errors.hpp"

#include <fmt/format.h>

#include "profiles/os_error.hpp"

namespace tandrel::library {

std::string create_path_error(const paths::Path& path, const std::error_code& error) {
    return fmt::format("Create {}: {}", paths::display(path), os_cause(error));
}

}  // namespace tandrel::library
