#pragma once
// The maker's service, fixed when the application is built (CMake cache
// variables TANDREL_SERVICE_ADDRESS and TANDREL_UPDATE_PUBKEY).
//
// The end-to-end test build links its own definitions of these three
// functions instead (tests/e2e/e2e_service_settings.cpp), so
// service_settings.cpp defines these and nothing else.

#include <string>

namespace tandrel::net {

// The service's base address, without a trailing "/".
const std::string& service_address();

// Base64 of the minisign public-key file that update packages must be signed
// for; empty when the build was given none.
const std::string& update_public_key();

// The application's own version, a semantic version.
const std::string& app_version();

}  // namespace tandrel::net
