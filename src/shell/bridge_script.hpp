#pragma once

#include <string_view>

namespace tandrel::shell {

// The script injected at document start into the top frame: defines
// window.__TANDREL__ (invoke, shell, listen; __emit for the native side).
extern const std::string_view bridge_script;

}  // namespace tandrel::shell
