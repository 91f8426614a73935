#pragma once
// Serves the embedded front end under tandrel://app/.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

namespace tandrel::shell {

// Registers the scheme with `context`, as a secure origin the page's module
// scripts and fetches may load from.
void register_app_scheme(WebKitWebContext* context);

// The decompressed file at `path` ("/" is "/index.html"), if embedded.
std::optional<std::string> embedded_file(std::string_view path);

// The MIME type of a file, by its extension.
std::string_view mime_type_of(std::string_view path);

}  // namespace tandrel::shell
