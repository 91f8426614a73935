/*
 * Turns page JSON values into the scalar parameter types and words each refusal as the JSON reader
 * does. unexpected_value names the value it got, using float_text for numbers and debug_quoted for
 * strings, and invalid_type wraps that into the full message. Each Decoder refuses with that
 * message, so a string parameter given 5 yields "invalid type: integer `5`, expected a string".
 */
#include "bridge/decode.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace tandrel::bridge {
namespace {

// A float as the reader prints it: the shortest text that reads back the same
// number, in plain notation with ".0" for whole numbers up to 17 digits before
// the point and 5 zeros after it, else in exponent form ("1e300", "1.5e-7").
std::string float_text(double v) {
    // NaN and the infinities get fixed words here, because the digit and exponent split below
    // assumes a finite number.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    std::string sign = std::signbit(v) ? "-" : "";
    v = std::fabs(v);
    // Zero keeps its sign, so -0.0 prints as "-0.0".
    if (v == 0) return sign + "0.0";

    char buf[64];
    // Scientific form with the shortest digits that read back the same value, e.g. 1.5e-7 gives
    // "1.5e-07". The mantissa's digits, without the point, and the exponent are then taken apart.
    auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    auto e_at = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_at))
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view exp_text = sci.substr(e_at + 1);
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    // The '+' is dropped first because from_chars does not accept a leading plus sign.
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    std::string out;
    // Worked cases, with point = exponent + 1: 100 has digits "1" and point 3, so it is padded to
    // "100.0"; 1.5 has point 1 and splits to "1.5"; 0.00015 has point -3 and becomes "0.00015";
    // 1e300 (point 301) and 1.5e-7 (point -6) fall through to exponent form.
    if (length <= point && point <= 16) {
        out = digits + std::string(static_cast<std::size_t>(point - length), '0') + ".0";
    } else if (0 < point && point <= 16) {
        out = digits.substr(0, static_cast<std::size_t>(point)) + "." +
              digits.substr(static_cast<std::size_t>(point));
    } else if (-5 < point && point <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (length == 1) {
        // A single digit takes no point, so the result is "1e300" rather than "1.e300".
        out = digits + "e" + std::to_string(point - 1);
    } else {
        out = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(point - 1);
    }
    return sign + out;
}

// A string quoted and escaped as the reader shows it in a message.
std::string debug_quoted(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += fmt::format("\\u{{{:x}}}", c);
                } else if (c == 0xc2 && i + 1 < s.size() &&
                           static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                           static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
                    // C1 control characters are escaped like the C0 ones.
                    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(s[i + 1]));
                    ++i;
                } else {
                    // Any other byte is copied unchanged, including each byte of a multi-byte
                    // UTF-8 character.
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace

std::string unexpected_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return fmt::format("boolean `{}`", value.get<bool>() ? "true" : "false");
        case Json::value_t::number_unsigned:
            return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case Json::value_t::number_integer:
            return fmt::format("integer `{}`", value.get<std::int64_t>());
        case Json::value_t::number_float:
            return fmt::format("floating point `{}`", float_text(value.get<double>()));
        case Json::value_t::string:
            return "string " + debug_quoted(value.get_ref<const std::string&>());
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        case Json::value_t::binary:
            return "byte array";
        // A discarded value leaves the switch and is named as a unit value, as is any type the
        // switch does not list.
        case Json::value_t::discarded:
            break;
    }
    return "unit value";
}

std::string invalid_type(const Json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", unexpected_value(value), expected);
}

Result<std::string> Decoder<std::string>::decode(const Json& value) {
    if (!value.is_string()) return fail(invalid_type(value, "a string"));
    return value.get<std::string>();
}

Result<bool> Decoder<bool>::decode(const Json& value) {
    if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
    return value.get<bool>();
}

Result<std::optional<std::string>> Decoder<std::optional<std::string>>::decode(const Json& value) {
    // Null means no value rather than a type error. Any other non-string gets the string decoder's
    // message, so 5 reads "expected a string".
    if (value.is_null()) return std::optional<std::string>();
    auto text = Decoder<std::string>::decode(value);
    if (!text) return fail(std::move(text).error());
    return std::optional<std::string>(std::move(*text));
}

}  // namespace tandrel::bridge
