#pragma once
// Errors are values: a failing function returns the exact text the user reads.

#include <expected>
#include <string>

namespace tandrel {

template <class T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string text) {
    return std::unexpected<std::string>(std::move(text));
}

}  // namespace tandrel

// Passes the error of an expression on to the caller; evaluates to nothing.
#define TANDREL_TRY(expr)                                                  \
    do {                                                                   \
        if (auto tandrel_try_result_ = (expr); !tandrel_try_result_)       \
            return ::tandrel::fail(std::move(tandrel_try_result_).error()); \
    } while (0)
