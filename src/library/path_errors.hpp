#pragma once
// The text of a failed folder creation, shared by the skill shares and the
// Claude Code profile creation.

#include <string>
#include <system_error>

#include "profiles/path.hpp"

namespace tandrel::library {

// "Create {}: {}" with the path as shown to the user and the system's cause.
std::string create_path_error(const paths::Path& path, const std::error_code& error);

}  // namespace tandrel::library
