#include "sessions/record_fields.hpp"

#include <sys/stat.h>

#include <limits>

#include "profiles/file_helpers.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::sessions {

std::optional<std::string> text_member(const nlohmann::json& record, std::string_view key) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int64_t> i64_member(const nlohmann::json& record, std::string_view key) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}

std::int64_t modified_ms(const paths::Path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return 0;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
}

std::optional<nlohmann::json> read_json_record(const paths::Path& p) {
    auto bytes = read_file_if_exists(p);
    if (!bytes || !*bytes || !utf8::is_valid(**bytes)) return std::nullopt;
    auto value = nlohmann::json::parse(**bytes, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace tandrel::sessions
