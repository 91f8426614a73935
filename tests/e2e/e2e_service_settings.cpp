// The service settings of the end-to-end build (tandrel-e2e), in place of the
// build-time ones of src/net/service_settings.cpp: the tests start their own
// loopback service and hand its address and their own update key over in the
// environment. Only this executable reads these variables. Linked before the
// core's archive, these definitions win and the product's object file is never
// taken, so that file must keep defining exactly these three functions.
//
//   TANDREL_E2E_SERVICE_ADDRESS  base address, e.g. http://127.0.0.1:PORT
//                                (unset: no service; every request fails at once)
//   TANDREL_E2E_UPDATE_PUBKEY    base64 of a minisign public-key file (unset: none)

#include <cstdlib>

#include "net/service_settings.hpp"

namespace tandrel::net {

namespace {

std::string from_environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

const std::string& service_address() {
    static const std::string value = [] {
        std::string address = from_environment("TANDREL_E2E_SERVICE_ADDRESS");
        while (!address.empty() && address.back() == '/') address.pop_back();
        return address;
    }();
    return value;
}

const std::string& update_public_key() {
    static const std::string value = from_environment("TANDREL_E2E_UPDATE_PUBKEY");
    return value;
}

const std::string& app_version() {
    static const std::string value = TANDREL_VERSION;
    return value;
}

}  // namespace tandrel::net
