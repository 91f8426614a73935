#pragma once
// The one child-process runner. A child is started with posix_spawn by its
// absolute path and an argument vector, never through a shell; its standard
// input is /dev/null and both output streams are read whole, in one poll loop,
// so a child that fills one pipe while we wait on the other cannot stall.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "profiles/path.hpp"
#include "profiles/result.hpp"

namespace tandrel::platform {

using paths::Path;

struct ProcessRequest {
    Path program;                   // absolute; no search path is consulted
    std::vector<std::string> args;  // after the program's own name
    // Past this the child is killed and the run ends as timed out; none waits
    // as long as the child lives.
    std::optional<std::chrono::milliseconds> time_limit = std::nullopt;
};

struct ProcessOutcome {
    enum class End { exited, signaled, timed_out };
    End end = End::exited;
    int status = 0;   // the exit status, or the signal number
    std::string out;  // standard output, as bytes
    std::string err;  // error output, as bytes

    bool succeeded() const { return end == End::exited && status == 0; }
};

// Runs the child to its end. The error is the cause of a failure to start it
// (or to watch it), such as "No such file or directory (os error 2)"; how the
// child ended, successful or not, is in the outcome.
Result<ProcessOutcome> run_process(const ProcessRequest& request);

}  // namespace tandrel::platform
