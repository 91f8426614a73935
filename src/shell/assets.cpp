/*
 * Serves the Brotli-compressed front end, compiled into the executable, through a custom WebKit
 * URI scheme. WebKit calls on_app_request for each request. That handler decodes the path and
 * checks that the URI belongs to the application. It then gets the file from embedded_file, which
 * binary-searches the sorted asset table and decompresses, and labels it with mime_type_of.
 * register_app_scheme installs the handler and the scheme's security flags on a context.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <utility>

#include "bridge/protocol.hpp"
#include "profiles/path.hpp"
#include "shell/embedded_assets.hpp"

namespace tandrel::shell {
namespace {

void on_app_request(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    // The path is percent-decoded so that it matches the table's plain paths. A null path leaves
    // the body empty, and the request fails.
    char* path = raw_path ? g_uri_unescape_string(raw_path, nullptr) : nullptr;
    std::optional<std::string> body;
    std::string_view mime;
    if (uri && path && bridge::is_app_uri(uri, false)) {
        body = embedded_file(path);
        // An empty path or "/" is typed as index.html, the same file embedded_file serves for
        // them.
        mime = mime_type_of(*path && std::string_view(path) != "/" ? path : "/index.html");
    }
    g_free(path);
    // Anything not served finishes with a not-found error, including a URI outside the
    // application.
    if (!body) {
        GError* error =
            g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", uri ? uri : "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const gint64 size = static_cast<gint64>(body->size());
    // The body moves to the heap and is deleted by the GBytes free function when the last
    // reference to the bytes goes. That can happen after this handler returns, so the body cannot
    // stay a local.
    auto* owned = new std::string(std::move(*body));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
        owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    const std::string type(mime);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    // Also as a header, which is what the page's fetch() reads.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    // These release only this function's references; the response, stream and bytes live on while
    // WebKit still holds them.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context) {
    const std::string scheme(bridge::app_scheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_app_request, nullptr,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

std::optional<std::string> embedded_file(std::string_view path) {
    if (path.empty() || path == "/") path = "/index.html";
    auto assets = embedded_assets();
    // lower_bound needs the table sorted by path, and only an exact match is served.
    auto it =
        std::lower_bound(assets.begin(), assets.end(), path,
                         [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
    if (it == assets.end() || it->path != path) return std::nullopt;
    std::string out(it->size, '\0');
    std::size_t size = out.size();
    // Decompresses straight into a buffer of the recorded size. A failure, or a resulting length
    // that differs, gives none.
    if (BrotliDecoderDecompress(it->compressed_size, it->compressed, &size,
                                reinterpret_cast<uint8_t*>(out.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        size != it->size)
        return std::nullopt;
    return out;
}

std::string_view mime_type_of(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {"html", "text/html"},       {"htm", "text/html"},
        {"js", "text/javascript"},   {"mjs", "text/javascript"},
        {"css", "text/css"},         {"json", "application/json"},
        {"map", "application/json"}, {"webmanifest", "application/manifest+json"},
        {"svg", "image/svg+xml"},    {"png", "image/png"},
        {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},        {"webp", "image/webp"},
        {"ico", "image/x-icon"},     {"icns", "image/icns"},
        {"woff", "font/woff"},       {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},         {"otf", "font/otf"},
        {"txt", "text/plain"},       {"wasm", "application/wasm"},
    };
    // The extension is compared exactly against the table, and a path with none, or one not
    // listed, gets application/octet-stream. For example, "/a/app.woff2" gives font/woff2.
    auto ext = paths::extension(std::string(path));
    if (ext) {
        for (const auto& [e, type] : types)
            if (*ext == e) return type;
    }
    return "application/octet-stream";
}

}  // namespace tandrel::shell
