#pragma once
// The command table: every command the page may call, by name, with its
// parameters in order, its body and its result type.
//
// Adding a command is one row in command_table() (app.cpp), in its
// subsystem's group:
//
//     command("create_code_profile", {"name", "seedFromDefault"}, &profiles::create_code_profile),
//     command("list_desktop_installs", &profiles::list_desktop_installs),
//
// The body is a plain function (or lambda) taking the decoded values in order,
// with `AppHandle&` first for the commands that emit events, and returning
// Result<T>, Status, or a plain value. The keys name the arguments that are
// not the application handle, in the body's order. A parameter's C++ type
// decides how its argument is decoded: std::string, bool,
// std::optional<std::string> (null or absent give none), std::vector of these,
// a change record of bridge/change_records.hpp or a std::vector of them. The
// result becomes JSON through `to_json(nlohmann::ordered_json&, const T&)`;
// void and Status give null.

#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_handle.hpp"
#include "bridge/change_records.hpp"
#include "bridge/decode.hpp"
#include "bridge/request_json.hpp"
#include "profiles/result.hpp"

namespace tandrel {

// A request's arguments: the object the page sent (any JSON value may arrive).
using CommandArgs = nlohmann::ordered_json;
// What answers a request: the JSON result, or the error text that rejects it.
using CommandReply = Result<nlohmann::ordered_json>;

struct CommandParam {
    enum class Kind { app, argument };
    Kind kind = Kind::argument;
    std::string key;   // empty for the application handle
    std::string type;  // "string", "bool", "optional string", "list of LibraryCellChange", ...
    bool operator==(const CommandParam&) const = default;
};

struct CommandRow {
    std::string name;
    std::vector<CommandParam> params;
    // Decodes the arguments in order and calls the body. The first argument
    // that fails rejects the request and the body is not called.
    std::function<CommandReply(AppHandle&, const CommandArgs&)> run;
    std::string result;  // "none", "string", "list of DesktopInstall", ...
};

class CommandTable {
public:
    explicit CommandTable(std::vector<CommandRow> rows) : rows_(std::move(rows)) {}
    // The row of exactly this name (byte for byte, case-sensitive), if any.
    const CommandRow* find(std::string_view name) const;
    std::span<const CommandRow> rows() const { return rows_; }

private:
    std::vector<CommandRow> rows_;
};

// The application's table, fixed when it is built.
const CommandTable& command_table();

// Runs one request: none when the name is not in the table (nothing was
// answered; the caller rejects with command_not_found), else the answer.
std::optional<CommandReply> dispatch(const CommandTable& table, AppHandle& app,
                                     std::string_view name, const CommandArgs& args);
std::optional<CommandReply> dispatch(AppHandle& app, std::string_view name,
                                     const CommandArgs& args);

// "Command {} not found".
std::string command_not_found(std::string_view name);

// "invalid args `{}` for command `{}`: {}".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view why);

namespace detail {

template <class T>
struct is_expected : std::false_type {};
template <class T, class E>
struct is_expected<std::expected<T, E>> : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

// The unqualified name of a record type, as the compiler spells it.
template <class T>
constexpr std::string_view record_name() {
    std::string_view f = __PRETTY_FUNCTION__;
    auto from = f.find("T = ") + 4;
    auto to = f.find_first_of(";]", from);
    std::string_view full = f.substr(from, to - from);
    auto last = full.rfind("::");
    return last == std::string_view::npos ? full : full.substr(last + 2);
}

// How the table names a parameter or result type.
template <class T>
std::string type_label() {
    if constexpr (std::is_void_v<T>) {
        return "none";
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "string";
    } else if constexpr (std::is_same_v<T, bool>) {
        return "bool";
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        return "optional string";
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        return "list of strings";
    } else if constexpr (is_vector<T>::value) {
        return "list of " + type_label<typename T::value_type>();
    } else {
        return std::string(record_name<T>());
    }
}

template <class T>
constexpr bool is_optional_arg = std::is_same_v<T, std::optional<std::string>>;

// The signature of a body: a function pointer or a lambda/functor.
template <class F>
struct signature : signature<decltype(&F::operator())> {};
template <class R, class... A>
struct signature<R (*)(A...)> {
    using result = R;
    using args = std::tuple<A...>;
};
template <class R, class... A>
struct signature<R (*)(A...) noexcept> : signature<R (*)(A...)> {};
template <class R, class... A>
struct signature<R(A...)> : signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct signature<R (C::*)(A...) const> : signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct signature<R (C::*)(A...)> : signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct signature<R (C::*)(A...) const noexcept> : signature<R (*)(A...)> {};

template <class Tuple>
struct takes_app : std::false_type {};
template <class First, class... Rest>
struct takes_app<std::tuple<First, Rest...>> : std::is_same<First, AppHandle&> {};

// The parameters that come from the arguments: all but a leading AppHandle&.
template <class Tuple>
struct argument_tuple {
    using type = Tuple;
};
template <class... Rest>
struct argument_tuple<std::tuple<AppHandle&, Rest...>> {
    using type = std::tuple<Rest...>;
};

template <class R>
CommandReply to_reply(R&& value) {
    using V = std::remove_cvref_t<R>;
    if constexpr (is_expected<V>::value) {
        if (!value) return fail(std::forward<R>(value).error());
        if constexpr (std::is_void_v<typename V::value_type>)
            return nlohmann::ordered_json(nullptr);
        else
            return to_reply(*std::forward<R>(value));
    } else {
        nlohmann::ordered_json j = std::forward<R>(value);
        return j;
    }
}

template <class Body, bool WithApp, class... A>
struct Invoker {
    Body body;
    std::string name;
    std::array<std::string, sizeof...(A)> keys;

    CommandReply operator()(AppHandle& app, const CommandArgs& args) const {
        return run(app, args, std::index_sequence_for<A...>{});
    }

private:
    template <std::size_t... I>
    CommandReply run(AppHandle& app, [[maybe_unused]] const CommandArgs& args,
                     std::index_sequence<I...>) const {
        std::tuple<std::optional<std::remove_cvref_t<A>>...> values;
        std::string error;
        [[maybe_unused]] auto take = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
            using T = std::remove_cvref_t<std::tuple_element_t<K, std::tuple<A...>>>;
            const std::string& key = keys[K];
            const bridge::Json* found = bridge::find_last(args, key);
            if (!found) {
                if constexpr (is_optional_arg<T>) {
                    std::get<K>(values).emplace();
                    return true;
                }
                error = invalid_args(key, name,
                                     fmt::format("command {} missing required key {}", name, key));
                return false;
            }
            auto decoded = bridge::decode<T>(*found);
            if (!decoded) {
                error = invalid_args(key, name, decoded.error());
                return false;
            }
            std::get<K>(values).emplace(std::move(*decoded));
            return true;
        };
        if (!(take(std::integral_constant<std::size_t, I>{}) && ...)) return fail(std::move(error));
        if constexpr (WithApp) {
            return call(app, std::move(*std::get<I>(values))...);
        } else {
            (void)app;
            return call(std::move(*std::get<I>(values))...);
        }
    }

    template <class... V>
    CommandReply call(V&&... v) const {
        using R = std::invoke_result_t<const Body&, V...>;
        if constexpr (std::is_void_v<R>) {
            std::invoke(body, std::forward<V>(v)...);
            return nlohmann::ordered_json(nullptr);
        } else {
            return to_reply(std::invoke(body, std::forward<V>(v)...));
        }
    }
};

template <class R>
struct result_value {
    using type = R;
};
template <class T, class E>
struct result_value<std::expected<T, E>> {
    using type = T;
};

template <class Body, class... A>
CommandRow make_row(std::string_view name, [[maybe_unused]] std::span<const char* const> keys,
                    Body body, std::tuple<A...>*) {
    using Sig = signature<Body>;
    constexpr bool with_app = takes_app<typename Sig::args>::value;
    CommandRow row;
    row.name = std::string(name);
    if (with_app) row.params.push_back({CommandParam::Kind::app, "", "app"});
    Invoker<Body, with_app, A...> invoker{std::move(body), row.name, {}};
    std::size_t k = 0;
    ((row.params.push_back(
          {CommandParam::Kind::argument, keys[k], type_label<std::remove_cvref_t<A>>()}),
      invoker.keys[k] = keys[k], ++k),
     ...);
    row.run = std::move(invoker);
    row.result =
        type_label<typename result_value<std::remove_cvref_t<typename Sig::result>>::type>();
    return row;
}

template <class Body>
using argument_types = typename argument_tuple<typename signature<Body>::args>::type;

}  // namespace detail

// A row whose body takes arguments under `keys` (in the body's order, after
// the application handle where it takes one).
template <std::size_t N, class Body>
CommandRow command(std::string_view name, const char* const (&keys)[N], Body body) {
    using Args = detail::argument_types<Body>;
    static_assert(std::tuple_size_v<Args> == N,
                  "give one key for each parameter of the body except the AppHandle&");
    return detail::make_row(name, std::span<const char* const>(keys, N), std::move(body),
                            static_cast<Args*>(nullptr));
}

// A row whose body takes no argument (only the application handle, if any).
template <class Body>
CommandRow command(std::string_view name, Body body) {
    using Args = detail::argument_types<Body>;
    static_assert(std::tuple_size_v<Args> == 0,
                  "a body with parameters needs their keys: command(name, {\"key\", ...}, body)");
    return detail::make_row(name, {}, std::move(body), static_cast<Args*>(nullptr));
}

}  // namespace tandrel
