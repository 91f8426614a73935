#pragma once
// What the command bodies need of the running application: a way to tell the
// page that something happened. The shell implements it; tests record.

#include <string_view>

#include <nlohmann/json.hpp>

#include "profiles/result.hpp"

namespace tandrel {
class AppHandle {
public:
    virtual ~AppHandle() = default;
    // Delivers `payload` to every listener of `event` in the page; callable from any thread.
    virtual Status emit(std::string_view event, const nlohmann::json& payload) = 0;
};
}
