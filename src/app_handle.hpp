#pragma once
// The application as the command bodies see it: the one way they reach the
// page. The shell implements it over the window; tests use a recorder.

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

}  // namespace tandrel
