/*
 * Reads the system clock in whole milliseconds and turns millisecond timestamps into text.
 * format_utc splits a timestamp into seconds for the C library's UTC calendar and a 0–999
 * remainder for its own fractional-second directives. humanize_ago sorts an age into a single
 * unit; the two-argument form takes "now" as a parameter, so its results do not depend on the
 * clock.
 */
#include "profiles/clock.hpp"

#include <chrono>
#include <ctime>

#include <fmt/format.h>

namespace tandrel {

std::int64_t now_unix_millis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string format_utc(std::int64_t unix_millis, std::string_view pattern) {
    // Division truncates toward zero, so a negative remainder borrows a second: -1 gives secs -1
    // and millis 999, which is 23:59:59.999 on the day before the epoch.
    std::int64_t secs = unix_millis / 1000;
    std::int64_t millis = unix_millis % 1000;
    if (millis < 0) {
        millis += 1000;
        secs -= 1;
    }
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&t, &tm);

    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const auto pct = pattern.find('%', i);
        const auto end = pct == std::string_view::npos ? pattern.size() : pct;
        out.append(pattern.substr(i, end - i));
        if (pct == std::string_view::npos) break;
        // %Nf with N from 1 to 9 cuts or zero-pads the three millisecond digits to N: millis 45
        // gives "0" for %1f, "045" for %3f and "045000" for %6f.
        if (pct + 2 < pattern.size() && pattern[pct + 2] == 'f' && pattern[pct + 1] >= '1' &&
            pattern[pct + 1] <= '9') {
            const int digits = pattern[pct + 1] - '0';
            std::string frac = fmt::format("{:03d}", millis);
            frac.resize(static_cast<std::size_t>(digits), '0');
            out += frac;
            i = pct + 3;
            continue;
        }
        if (pct + 1 >= pattern.size()) {
            out += '%';
            break;
        }
        // Every other directive, %% included, goes to strftime one at a time. A result longer than
        // the buffer, or an empty one, appends nothing.
        char directive[3] = {'%', pattern[pct + 1], '\0'};
        char buf[64];
        const auto n = std::strftime(buf, sizeof buf, directive, &tm);
        out.append(buf, n);
        i = pct + 2;
    }
    return out;
}

std::string humanize_ago(std::int64_t unix_millis) {
    return humanize_ago(unix_millis, now_unix_millis());
}

std::string humanize_ago(std::int64_t unix_millis, std::int64_t now_millis) {
    // A future timestamp gives a negative d, which takes the first branch and prints "0s ago".
    // Units switch at whole boundaries: 59'999 ms is "59s ago" and 60'000 ms is "1m ago".
    const std::int64_t d = now_millis - unix_millis;
    const std::int64_t a = d > 0 ? d : 0;
    if (d < 60'000) return fmt::format("{}s ago", a / 1'000);
    if (d < 3'600'000) return fmt::format("{}m ago", a / 60'000);
    if (d < 86'400'000) return fmt::format("{}h ago", a / 3'600'000);
    if (d < 2'592'000'000) return fmt::format("{}d ago", a / 86'400'000);
    return fmt::format("{}mo ago", a / 2'592'000'000);
}

}  // namespace tandrel
