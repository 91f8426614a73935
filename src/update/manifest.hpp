#pragma once
// The update manifest "<service address>/releases/latest.json":
//   {"version": "0.12.0", "notes": "...", "pub_date": "2025-05-01T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<base64 of the .minisig>"}}}
// `notes` and `pub_date` may be absent or null; only this platform's entry is read.

#include <optional>
#include <string>
#include <string_view>

#include "profiles/result.hpp"
#include "update/semver.hpp"

namespace tandrel::update {

struct PlatformPackage {
    std::string url;
    std::string signature;  // base64 of the minisign signature file
};

struct Manifest {
    Version version;
    std::string version_text;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    // None when the manifest lists no package for the platform asked for.
    std::optional<PlatformPackage> package;
};

// The key of this build's platform in "platforms", e.g. "linux-x86_64".
std::string current_platform();

// Parses the manifest text and picks `platform`'s package. Fails with
// "The update manifest is not valid: {}" naming the fault.
Result<Manifest> parse_manifest(std::string_view text, std::string_view platform);

}  // namespace tandrel::update
