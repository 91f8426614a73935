/*
 * Turns a run_process result into a Status. Start failures are prefixed with the label; an
 * unsuccessful end joins the trimmed error and output text after "label failed:".
 */
#include "platform/run_command.hpp"

#include <fmt/format.h>

#include "profiles/unicode_text.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::platform {

Status run_command(const ProcessRequest& request, std::string_view label) {
    auto outcome = run_process(request);
    if (!outcome) return fail(fmt::format("{}: {}", label, outcome.error()));
    if (outcome->succeeded()) return {};
    const std::string err = utf8::lossy(outcome->err);
    const std::string out = utf8::lossy(outcome->out);
    const std::string_view out_trimmed = unicode::trim(out);
    // Example: label "tar", error "  bad\n" and empty output give "tar failed: bad".
    std::string text = fmt::format("{} failed: {}", label, unicode::trim(err));
    if (!out_trimmed.empty()) {
        text += ' ';
        text += out_trimmed;
    }
    return fail(std::move(text));
}

}  // namespace tandrel::platform
