#pragma once
// The system tools the core runs, by absolute path. On macOS they are the
// system's own; elsewhere the tools that exist with the needed flags are used
// as they are (ps, du, lsof, touch) and the macOS-only ones are stand-ins of
// our own in `libexec/` beside the executable. A Linux program that merely
// shares a macOS tool's name (`/usr/bin/open` may be openvt) is never used.

#include <optional>

#include "profiles/path.hpp"

namespace tandrel::platform {

using paths::Path;

struct SystemTools {
    Path open;
    Path ps;
    Path lsof;
    Path du;
    Path mdfind;
    Path osacompile;
    Path plist_buddy;
    Path xattr;
    Path touch;
};

// The platform's table.
SystemTools default_system_tools();

// The table in force: the platform's, unless a test has replaced it.
SystemTools system_tools();

// Replaces the table until it is destroyed (tests point tools at fakes).
class ScopedSystemTools {
  public:
    explicit ScopedSystemTools(SystemTools tools);
    ~ScopedSystemTools();
    ScopedSystemTools(const ScopedSystemTools&) = delete;
    ScopedSystemTools& operator=(const ScopedSystemTools&) = delete;

  private:
    std::optional<SystemTools> previous_;
};

// "<folder of the running executable>/libexec", where the stand-ins are built.
Path libexec_dir();

// The system-wide applications folder: "/Applications", or the folder that
// TANDREL_APPS_ROOT names when it is set and not empty (tests and sample homes
// point it at a folder of fake bundles). `~/Applications` always stays under
// HOME.
Path applications_root();

}  // namespace tandrel::platform
