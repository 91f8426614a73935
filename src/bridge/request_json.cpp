#include "bridge/request_json.hpp"

#include <string>
#include <vector>

namespace tandrel::bridge {
namespace {

// Builds the tree like nlohmann's own DOM parser, except that object members
// go straight into the member list, so a repeated key is a second member
// instead of an overwrite.
class KeepEveryKey {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(number_integer_t v) { return put(v); }
    bool number_unsigned(number_unsigned_t v) { return put(v); }
    bool number_float(number_float_t v, const string_t&) { return put(v); }
    bool string(string_t& v) { return put(std::move(v)); }
    bool binary(binary_t& v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) {
        open_.push_back(put_slot(Json::object()));
        return true;
    }
    bool key(string_t& k) {
        key_ = std::move(k);
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        open_.push_back(put_slot(Json::array()));
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        error_ = ex.what();
        return false;
    }

    Json& root() { return root_; }
    const std::string& error() const { return error_; }

private:
    bool put(Json value) {
        put_slot(std::move(value));
        return true;
    }

    // Stores `value` where the parser stands and returns where it now lives.
    // Parents never grow while a child is open, so the returned pointers stay
    // valid until their value is closed.
    Json* put_slot(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.get_ref<Json::array_t&>().push_back(std::move(value));
            return &parent.get_ref<Json::array_t&>().back();
        }
        auto& members = parent.get_ref<Json::object_t&>();
        members.emplace_back(std::move(key_), std::move(value));
        return &members.back().second;
    }

    Json root_;
    std::vector<Json*> open_;
    std::string key_;
    std::string error_;
};

}  // namespace

Result<Json> parse_request_json(std::string_view text) {
    KeepEveryKey builder;
    if (!Json::sax_parse(text, &builder)) return fail(builder.error());
    return std::move(builder.root());
}

const Json* find_last(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const Json* found = nullptr;
    for (const auto& [k, v] : object.get_ref<const Json::object_t&>())
        if (k == key) found = &v;
    return found;
}

}  // namespace tandrel::bridge
