#pragma once
// The error text of a result, or "(succeeded)", so that a test compares texts
// without touching the error of a success.

#include <expected>
#include <string>

namespace tandrel::testing {

template <class T>
std::string error_of(const std::expected<T, std::string>& r) {
    return r ? std::string("(succeeded)") : r.error();
}

}  // namespace tandrel::testing
