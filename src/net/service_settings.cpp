/*
 * Exposes three build-time macro values as strings. Each is built once, on first call, by a
 * function-local static, and is returned by reference for the rest of the program.
 */
#include "net/service_settings.hpp"

#ifndef TANDREL_SERVICE_ADDRESS
#error "TANDREL_SERVICE_ADDRESS comes from the build"
#endif
#ifndef TANDREL_UPDATE_PUBKEY
#error "TANDREL_UPDATE_PUBKEY comes from the build"
#endif

namespace tandrel::net {

const std::string& service_address() {
    static const std::string value = TANDREL_SERVICE_ADDRESS;
    return value;
}

const std::string& update_public_key() {
    static const std::string value = TANDREL_UPDATE_PUBKEY;
    return value;
}

const std::string& app_version() {
    static const std::string value = TANDREL_VERSION;
    return value;
}

}  // namespace tandrel::net
