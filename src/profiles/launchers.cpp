/*
 * Builds AppleScript launcher apps that start Claude Desktop or Codex on one profile's data.
 * launcher_script refuses paths holding control characters, then escapes each path twice: once for
 * the single-quoted shell command and once for the AppleScript string. compile_launcher_app writes
 * that script into a private scratch folder that is removed on every return. It then compiles the
 * script with osacompile over any old launcher and sets the identifier, quarantine and icon as
 * best-effort steps. heal_codex_launcher reuses that build to rebuild a Codex launcher once and
 * records the home it used in the registry.
 */
#include "profiles/launchers.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "platform/run_command.hpp"
#include "platform/system_tools.hpp"
#include "profiles/dir_listing.hpp"
#include "profiles/file_helpers.hpp"
#include "profiles/install_locations.hpp"
#include "profiles/os_error.hpp"
#include "profiles/profile_names.hpp"
#include "profiles/registry.hpp"
#include "profiles/utf8.hpp"

namespace tandrel::profiles {

namespace fs = std::filesystem;
using platform::run_command;
using platform::system_tools;

namespace {

// Unicode general category Cc: C0 controls, DEL and the C1 controls.
bool holds_control_character(std::string_view valid_utf8) {
    // Scans bytes, not characters. UTF-8 continuation bytes are all at least 0x80, so they never
    // match the C0 or DEL test.
    for (std::size_t i = 0; i < valid_utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(valid_utf8[i]);
        if (b < 0x20 || b == 0x7F) return true;
        // U+0080..U+009F are encoded as C2 80..C2 9F.
        if (b == 0xC2 && i + 1 < valid_utf8.size()) {
            const auto next = static_cast<unsigned char>(valid_utf8[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

// Inside an AppleScript double-quoted string, only backslash and double quote need a preceding
// backslash: say "hi" becomes say \"hi\".
std::string applescript_string_body(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// TMPDIR, else the per-user folder the system reports, else /tmp.
Path system_temp_dir() {
    // An empty TMPDIR counts as unset.
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return Path(tmp);
#if defined(__APPLE__)
    char buf[PATH_MAX];
    const std::size_t n = ::confstr(_CS_DARWIN_USER_TEMP_DIR, buf, sizeof buf);
    // confstr returns the size it needs including the terminator. Zero means no value, and a size
    // above the buffer means the path was cut, so neither is used.
    if (n > 0 && n <= sizeof buf) return Path(buf);
#endif
    return "/tmp";
}

// The build's private scratch folder, gone when the build ends however it ends.
class ScratchFolder {
  public:
    explicit ScratchFolder(Path p) : path_(std::move(p)) {}
    // Removal errors are ignored, as a destructor has no way to report them.
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const Path& path() const { return path_; }

  private:
    Path path_;
};

// A folder of a unique name made exclusively (mode 0700), so no other user can
// plant or read the script.
Result<Path> make_scratch_folder(std::int64_t nanos) {
    const Path base = system_temp_dir();
    std::error_code ec;
    fs::create_directories(base, ec);
    if (ec) return fail("Create temp directory: " + os_cause(ec));
    // mkdtemp replaces the six X characters in place inside templ's buffer, which is why data() is
    // passed and the same string becomes the result.
    std::string templ = paths::join(base, fmt::format("orvane-{}-XXXXXX", nanos)).native();
    if (!::mkdtemp(templ.data())) return fail("Create temp directory: " + last_os_cause());
    return Path(std::move(templ));
}

bool is_icns(const Path& p) {
    const auto ext = paths::extension(p);
    // The extension is compared case-insensitively, so ICNS and Icns both match.
    if (!ext || ext->size() != 4) return false;
    std::string lower;
    for (const char c : *ext) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return lower == "icns";
}

// Gives the launcher the real app's icon: the first ".icns" entry of its
// Resources, in listing order. Every failure leaves the compiled icon.
void copy_app_icon(const Path& launcher, const Path& real_app) {
    const Path resources = paths::join(real_app, "Contents/Resources");
    const Path applet_icon = paths::join(launcher, "Contents/Resources/applet.icns");
    // Without the compiled applet.icns there is nothing to overwrite, and the launcher keeps its
    // own icon.
    if (!is_dir_followed(resources) || !exists_following_links(applet_icon)) return;
    std::error_code ec;
    // A listing error ends the loop quietly and keeps the compiled icon.
    for (fs::directory_iterator it(resources, ec), end; !ec && it != end; it.increment(ec)) {
        const Path& entry = it->path();
        if (!is_icns(entry)) continue;
        (void)copy_regular_file(entry, applet_icon);
        (void)run_command({system_tools().touch, {launcher.native()}, std::nullopt},
                          "Refresh launcher icon");
        return;
    }
}

}  // namespace

std::string shell_quote_single(std::string_view text) {
    // Invalid UTF-8 is replaced first. Each single quote then closes the quoted run, adds an
    // escaped quote and reopens it: it's becomes it'\''s.
    const std::string valid = utf8::lossy(text);
    std::string out;
    out.reserve(valid.size());
    for (const char c : valid) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out;
}

std::string launcher_bundle_identifier(std::string_view profile_name) {
    // A name that sanitizes to nothing falls back to "profile", so the identifier never ends in a
    // bare dot.
    const std::string name = sanitize_profile_name(profile_name);
    return "com.orvane." + (name.empty() ? std::string("profile") : name);
}

Result<std::string> launcher_script(const Path& real_app, const Path& data_dir,
                                    const std::optional<Path>& codex_home) {
    // The list holds null when there is no Codex home, and null entries are skipped.
    for (const Path* p : {&real_app, &data_dir, codex_home ? &*codex_home : nullptr}) {
        if (p && holds_control_character(utf8::lossy(p->native())))
            return fail(
                fmt::format("Refusing to build a launcher for a path with a control character: {}",
                            paths::display(*p)));
    }
    // With no Codex home the whole --env option is left out, not written empty.
    const std::string env =
        codex_home ? fmt::format(" --env CODEX_HOME='{}'", shell_quote_single(codex_home->native()))
                   : std::string();
    // -n asks open for a new instance. Output is discarded, and the trailing & backgrounds open so
    // the script returns at once.
    const std::string command = fmt::format(
        "open -n -a '{}'{} --args --user-data-dir='{}' > /dev/null 2>&1 &",
        shell_quote_single(real_app.native()), env, shell_quote_single(data_dir.native()));
    return "do shell script \"" + applescript_string_body(command) + "\"";
}

Status compile_launcher_app(std::string_view profile_name, const Path& data_dir,
                            const Path& launcher, const Path& real_app,
                            const std::optional<Path>& codex_home) {
    // A clock before 1970 gives a negative count, which is refused instead of being used in the
    // scratch folder's name.
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0)
        return fail("Read system time: the system clock is set before the Unix epoch");
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();

    // Checked before anything is made: a refused path leaves no trace.
    auto script = launcher_script(real_app, data_dir, codex_home);
    if (!script) return fail(std::move(script).error());

    auto scratch_path = make_scratch_folder(nanos);
    if (!scratch_path) return fail(std::move(scratch_path).error());
    // From here on every return, success or failure, removes the scratch folder through this
    // object's destructor.
    const ScratchFolder scratch(std::move(*scratch_path));

    const Path script_file = paths::join(scratch.path(), "launcher.applescript");
    if (auto written = replace_file_atomically(script_file, *script); !written)
        return fail("Write launcher script: " + written.error());

    if (const auto parent = paths::parent(launcher); parent && !parent->empty()) {
        std::error_code ec;
        fs::create_directories(*parent, ec);
        if (ec) return fail("Create app parent directory: " + os_cause(ec));
    }

    // osacompile writes at the launcher path, so any old bundle there is removed first, and a
    // failure to remove it stops the build.
    if (exists_following_links(launcher)) {
        // remove_all takes a link itself, never what it points to.
        std::error_code ec;
        fs::remove_all(paths::normalize(launcher), ec);
        if (ec) return fail("Remove existing launcher: " + os_cause(ec));
    }

    if (auto compiled = run_command({system_tools().osacompile,
                                     {"-o", launcher.native(), script_file.native()},
                                     std::nullopt},
                                    "Compile launcher app");
        !compiled)
        return compiled;

    const Path plist = paths::join(launcher, "Contents/Info.plist");
    if (exists_following_links(plist)) {
        const std::string id = launcher_bundle_identifier(profile_name);
        const Path buddy = system_tools().plist_buddy;
        // When Set fails, Add is tried next, and the result of either is otherwise ignored.
        if (!run_command(
                {buddy, {"-c", "Set :CFBundleIdentifier " + id, plist.native()}, std::nullopt},
                "Set bundle identifier"))
            (void)run_command({buddy,
                               {"-c", "Add :CFBundleIdentifier string " + id, plist.native()},
                               std::nullopt},
                              "Add bundle identifier");
    }

    (void)run_command(
        {system_tools().xattr, {"-dr", "com.apple.quarantine", launcher.native()}, std::nullopt},
        "Strip quarantine");

    copy_app_icon(launcher, real_app);
    return {};
}

void heal_codex_launcher(const CodexInstall& install, const Path& codex_home) {
    // A missing launcher or app path leaves nothing to rebuild.
    if (!install.launcher_path || !install.app_path) return;
    // The rebuild removes whatever stands at the launcher path, so it only
    // ever touches the launcher the profile's name implies.
    const auto implied = codex_launcher_path_for(install.name);
    if (!implied || !paths::equal(*implied, Path(*install.launcher_path))) return;

    auto registry = load_registry();
    if (!registry) return;
    const RegistryProfile* entry = find_registry_profile(*registry, install.name);
    if (!entry || !entry->has_codex()) return;
    // An entry that already holds a codexHome text is left alone, and recording it below is what
    // makes the rebuild happen once.
    if (entry->codex.is_object() && entry->codex.contains("codexHome") &&
        entry->codex["codexHome"].is_string())
        return;

    // A failed rebuild leaves the registry untouched, so a later call tries again.
    if (!compile_launcher_app(install.name, Path(install.data_dir), Path(*install.launcher_path),
                              Path(*install.app_path), codex_home))
        return;

    // The entry is found again by name to get a pointer that allows the write into the same loaded
    // registry.
    RegistryProfile* again = find_registry_profile(*registry, install.name);
    if (again && again->codex.is_object())
        again->codex["codexHome"] = utf8::lossy(codex_home.native());
    (void)save_registry(*registry);
}

}  // namespace tandrel::profiles
