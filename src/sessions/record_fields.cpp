/*
 * Helpers for session records: a file's modification time in milliseconds and its text parsed as
 * JSON.
 */
#include "sessions/record_fields.hpp"

#include <sys/stat.h>

#include "profiles/file_helpers.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::sessions {

std::int64_t modified_ms(const paths::Path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return 0;
    // The sub-millisecond part is truncated: 12 s plus 999,999,999 ns gives 12999.
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
}

std::optional<nlohmann::json> read_json_record(const paths::Path& p) {
    auto bytes = read_file_if_exists(p);
    if (!bytes || !*bytes || !utf8::is_valid(**bytes)) return std::nullopt;
    // Parses without exceptions, so bad text comes back as a discarded value.
    auto value = nlohmann::json::parse(**bytes, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace tandrel::sessions
