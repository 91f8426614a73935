#pragma once
// The built front end, compiled into the executable: each file Brotli-compressed.

#include <cstddef>
#include <span>
#include <string_view>

namespace tandrel::shell {

struct EmbeddedAsset {
    std::string_view path;  // "/index.html", "/assets/index-1a2b.js", ...
    const unsigned char* compressed;
    std::size_t compressed_size;
    std::size_t size;  // once decompressed
};

// Every embedded file, sorted by path.
std::span<const EmbeddedAsset> embedded_assets();

// True when the front end had not been built and a placeholder page stands in.
bool embedded_front_end_is_placeholder();

}  // namespace tandrel::shell
