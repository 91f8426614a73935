#pragma once
// System tools run as one step of a command: to completion, with the step's
// label framing any failure in the text the user reads.

#include <string_view>

#include "platform/process.hpp"
#include "profiles/result.hpp"

namespace tandrel::platform {

// Runs the child through `run_process`; its output is dropped on success.
// A child that cannot be started gives "{label}: {cause}". Any unsuccessful
// end (a non-zero exit, a signal, the request's time limit) gives
// "{label} failed: {trimmed error output}" followed, only when the trimmed
// standard output is not empty, by " " and that output. Both streams are read
// as UTF-8 with invalid bytes replaced.
Status run_command(const ProcessRequest& request, std::string_view label);

}  // namespace tandrel::platform
