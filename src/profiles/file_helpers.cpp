/*
 * Small file-system tools that the profile code shares: locating the home and config folders,
 * resolving paths, removal, recursive copy, whole-file reads and symlink tests. All writers go
 * through replace_atomically, which fills a temporary file in the target's folder, syncs it and
 * renames it over the target. The public writers differ only in how they frame its WriteFault.
 * Failures come back as Result or Status text carrying the system's cause, and a missing file is a
 * normal "none" for the readers that allow it.
 */
#include "profiles/file_helpers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "profiles/dir_handle.hpp"
#include "profiles/os_error.hpp"
#include "profiles/unique_fd.hpp"
#include "profiles/utf8.hpp"

namespace tandrel {

namespace fs = std::filesystem;
using paths::display;

Result<Path> home_dir() {
    const char* home = std::getenv("HOME");
    // HOME that is set but empty is accepted and gives an empty path.
    if (!home) return fail("HOME is not set");
    return Path(home);
}

Result<Path> config_home() {
    auto home = home_dir();
    // HOME is required even when XDG_CONFIG_HOME is set; an empty XDG_CONFIG_HOME falls back to
    // ~/.config.
    if (!home) return home;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return Path(xdg);
    return paths::join(*home, ".config");
}

Path expand_tilde(std::string_view text) {
    const char* home = std::getenv("HOME");
    // Only a leading "~/" expands. "~" alone or "~user/x" is returned unchanged, and so is
    // everything when HOME is unset.
    if (home && text.starts_with("~/")) return paths::join(Path(home), text.substr(2));
    return Path(std::string(text));
}

Result<Path> canonicalize(const Path& p) {
    // realpath allocates the result with malloc, hence free as the deleter. It fails when any
    // component is missing.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(p.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return fail(last_os_cause());
    return Path(resolved.get());
}

std::optional<Path> real_dir_of(const Path& p) {
    // When the full path does not resolve, only its parent is resolved and the last name is
    // appended: for "/tmp/link/new" with no "new" yet, the result is realpath("/tmp/link")
    // followed by "/new". A missing parent gives none.
    if (auto c = canonicalize(p)) return *c;
    const auto parent = paths::parent(p);
    const auto name = paths::name(p);
    if (!parent || !name) return std::nullopt;
    auto c = canonicalize(*parent);
    if (!c) return std::nullopt;
    return paths::join(*c, *name);
}

Status remove_path(const Path& given) {
    const Path p = paths::normalize(given);
    struct stat st;
    // lstat, so a link is removed itself and the folder it points to is never emptied. A path that
    // is already gone counts as removed.
    if (::lstat(p.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return fail(fmt::format("Inspect {}: {}", display(given), last_os_cause()));
    }
    // "a/.." or "/" name no entry of their own: removing them would empty a
    // folder the caller never named.
    if (!paths::name(p)) return fail(fmt::format("Remove {}: {}", display(given), os_cause(EINVAL)));
    // Only a real folder is removed recursively. A file, a link or any other entry is unlinked.
    if (S_ISDIR(st.st_mode)) {
        std::error_code ec;
        fs::remove_all(p, ec);
        if (ec) return fail(fmt::format("Remove {}: {}", display(given), os_cause(ec)));
        return {};
    }
    if (::unlink(p.c_str()) != 0)
        return fail(fmt::format("Remove {}: {}", display(given), last_os_cause()));
    return {};
}

namespace {

// Replaces a link standing at `p` so nothing is written through it.
void unlink_if_link(const Path& p) {
    // The unlink result is ignored; the caller's later O_NOFOLLOW open fails if a link is still
    // there.
    if (root_is_symlinked(p)) ::unlink(p.c_str());
}

Status copy_bytes(int in, int out) {
    bool use_range = true;
    char buf[1 << 16];
    for (;;) {
        if (use_range) {
            // copy_file_range uses and advances both file offsets, so a switch to read/write
            // continues where it stopped. Up to 1 GiB is asked for per call, and 0 means the end
            // of the input.
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n > 0) continue;
            if (n == 0) return {};
            if (errno == EINTR) continue;
            // These errors mean the kernel cannot do the copy for this pair of files. Copying
            // falls back to read/write and never retries the faster path.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                errno == EPERM) {
                use_range = false;
                continue;
            }
            return fail(last_os_cause());
        }
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) return {};
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(last_os_cause());
        }
        // write may take only part of the buffer, so it loops until all n bytes are out.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return fail(last_os_cause());
            }
            done += w;
        }
    }
}

}  // namespace

Status copy_regular_file(const Path& from, const Path& to) {
    // O_NONBLOCK so that a FIFO in a profile folder cannot hang the copy.
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in) return fail(last_os_cause());
    struct stat st;
    // The type is checked on the opened descriptor, so it is the file actually being read. Links
    // in the source are followed because open is not given O_NOFOLLOW.
    if (::fstat(in.get(), &st) != 0) return fail(last_os_cause());
    if (!S_ISREG(st.st_mode))
        return fail("the source path is neither a regular file nor a symlink to a regular file");
    // Permission bits, including setuid, setgid and sticky, are kept.
    const mode_t mode = st.st_mode & 07777;
    unlink_if_link(to);
    // O_NOFOLLOW after the link removal means that a link created in between makes the open fail
    // rather than write elsewhere. An existing regular file is truncated.
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!out) return fail(last_os_cause());
    // open's mode is reduced by the umask and ignored for a file that already exists, so it is set
    // again explicitly.
    if (::fchmod(out.get(), mode) != 0) return fail(last_os_cause());
    TANDREL_TRY(copy_bytes(in.get(), out.get()));
    // Errors can surface only at close, so its result is checked.
    if (out.close() != 0) return fail(last_os_cause());
    return {};
}

// Copies a tree without following links. Folders recurse, links are recreated with the same text
// even when dangling, and every other entry goes through copy_regular_file. A FIFO, socket or
// device therefore fails the whole copy, and whatever was copied before a failure stays.
Status copy_dir_recursive(const Path& from, const Path& to) {
    unlink_if_link(to);
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return fail(fmt::format("Create target directory: {}", os_cause(ec)));

    DirHandle dir = open_dir(from.c_str());
    if (!dir) return fail(fmt::format("Read source directory: {}", last_os_cause()));
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) return fail(fmt::format("Read source entry: {}", last_os_cause()));
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const Path src = paths::join(from, name);
        const Path dst = paths::join(to, name);
        struct stat st;
        if (::lstat(src.c_str(), &st) != 0)
            return fail(fmt::format("Read source file type: {}", last_os_cause()));
        if (S_ISDIR(st.st_mode)) {
            TANDREL_TRY(copy_dir_recursive(src, dst));
        } else if (S_ISLNK(st.st_mode)) {
            std::error_code link_ec;
            const auto text = fs::read_symlink(src, link_ec);
            if (!link_ec) ::symlink(text.c_str(), dst.c_str());  // skipped when it cannot be made
        } else if (auto copied = copy_regular_file(src, dst); !copied) {
            return fail(fmt::format("Copy {}: {}", display(src), copied.error()));
        }
    }
    return {};
}

std::string json_error_text(const std::exception& e) {
    std::string_view what = e.what();
    if (what.starts_with("[json.exception.")) {
        if (const auto close = what.find("] "); close != std::string_view::npos)
            what.remove_prefix(close + 2);
    }
    return std::string(what);
}

std::string pretty_json(const nlohmann::json& value) {
    // The output uses two-space indents and leaves non-ASCII unescaped. Invalid UTF-8 inside
    // strings becomes U+FFFD instead of throwing.
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string pretty_json(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

// Where an atomic replacement failed, with the system's cause; the public
// writers frame it differently.
struct WriteFault {
    // Each step names what `at` holds: the parent folder for create_parent, the target for
    // invalid_name, and the temporary file for write_temp and rename.
    enum class Step { create_parent, invalid_name, write_temp, rename } step;
    std::string cause;
    Path at;  // the folder, the temporary file or the target
};

std::expected<void, WriteFault> replace_atomically(const Path& target, std::string_view text,
                                                   NewFileMode mode) {
    using Step = WriteFault::Step;
    const auto parent = paths::parent(target);
    if (parent && !parent->empty()) {
        std::error_code ec;
        fs::create_directories(*parent, ec);
        if (ec) return std::unexpected(WriteFault{Step::create_parent, os_cause(ec), *parent});
    }
    const auto name = paths::name(target);
    if (!name || !utf8::is_valid(*name))
        return std::unexpected(WriteFault{Step::invalid_name, "invalid file name", target});

    const Path folder = parent ? *parent : Path();
    const Path dest = paths::join(folder, *name);
    // The temporary file sits in the same folder as the target, so the rename stays within one
    // filesystem and replaces the target in one step: "cfg.toml" uses ".cfg.toml.tmp".
    const Path temp = paths::join(folder, "." + *name + ".tmp");
    const auto write_error = [&](std::string cause) {
        return std::unexpected(WriteFault{Step::write_temp, std::move(cause), temp});
    };

    // A stale temporary (from a crash, or planted as a link) is never reused.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return write_error(last_os_cause());

    struct stat old;
    // stat follows links. A link to a regular file lends its target's mode, and the rename then
    // replaces the link itself with a regular file.
    const bool replaces = ::stat(dest.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // An existing file keeps its permission bits. Otherwise a new file gets 0600 when private, or
    // 0666 reduced by the umask.
    const mode_t create_mode = replaces                                ? (old.st_mode & 07777)
                               : mode == NewFileMode::private_to_user ? 0600
                                                                       : 0666;
    // O_EXCL together with the unlink above guarantees a freshly created temporary file.
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       create_mode));
    if (!fd) return write_error(last_os_cause());
    // The umask may have stripped bits from create_mode, so a replacement gets the old bits back
    // exactly.
    if (replaces && ::fchmod(fd.get(), create_mode) != 0) return write_error(last_os_cause());
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t w = ::write(fd.get(), text.data() + done, text.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return write_error(last_os_cause());
        }
        done += static_cast<std::size_t>(w);
    }
    // The data reaches the disk before the name points to it, so a crash leaves either the old
    // content or the new.
    if (::fsync(fd.get()) != 0) return write_error(last_os_cause());
    if (fd.close() != 0) return write_error(last_os_cause());

    if (::rename(temp.c_str(), dest.c_str()) != 0)
        return std::unexpected(WriteFault{Step::rename, last_os_cause(), temp});
    // Make the rename itself durable; the data is already safe either way.
    UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The folder's fsync result is not checked.
    if (dir) ::fsync(dir.get());
    return {};
}

}  // namespace

Status write_string_atomically(const Path& target, std::string_view text, NewFileMode mode) {
    auto done = replace_atomically(target, text, mode);
    if (done) return {};
    const WriteFault& f = done.error();
    switch (f.step) {
        case WriteFault::Step::create_parent:
            return fail(fmt::format("Create {}: {}", display(f.at), f.cause));
        case WriteFault::Step::invalid_name:
            return fail(fmt::format("Invalid path: {}", display(target)));
        case WriteFault::Step::write_temp:
            return fail(fmt::format("Write {}: {}", display(f.at), f.cause));
        case WriteFault::Step::rename:
            return fail(
                fmt::format("Rename {} -> {}: {}", display(f.at), display(target), f.cause));
    }
    // Reached only if step holds a value outside the four enumerators.
    return fail(f.cause);
}

Status replace_file_atomically(const Path& target, std::string_view text, NewFileMode mode) {
    auto done = replace_atomically(target, text, mode);
    // Only the bare system cause is returned, without the path framing that
    // write_string_atomically adds.
    if (!done) return fail(std::move(done.error().cause));
    return {};
}

Status write_json_atomically(const Path& target, const nlohmann::json& value, NewFileMode mode) {
    return write_string_atomically(target, pretty_json(value), mode);
}

Status write_json_atomically(const Path& target, const nlohmann::ordered_json& value,
                             NewFileMode mode) {
    return write_string_atomically(target, pretty_json(value), mode);
}

Result<std::optional<std::string>> read_file_if_exists(const Path& p) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    UniqueFd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        if (errno == ENOENT) return std::optional<std::string>();
        return fail(last_os_cause());
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return fail(last_os_cause());
    // Opening a folder read-only succeeds, so folders are refused explicitly.
    if (S_ISDIR(st.st_mode)) return fail(os_cause(EISDIR));
    std::string out;
    // The reserve is only a hint; the loop reads to end-of-file whatever the size turns out to be.
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(last_os_cause());
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    return std::optional<std::string>(std::move(out));
}

Result<std::string> read_file_bytes(const Path& p) {
    auto bytes = read_file_if_exists(p);
    if (!bytes) return fail(std::move(bytes).error());
    // Unlike read_file_if_exists, a missing file is an error here.
    if (!*bytes) return fail(os_cause(ENOENT));
    return std::move(**bytes);
}

Result<nlohmann::json> read_json_file_or_empty(const Path& p) {
    auto read = read_file_if_exists(p);
    if (!read) return fail(fmt::format("Read {}: {}", display(p), read.error()));
    // A missing file and a whitespace-only file both read as an empty object. A file holding
    // "null" or an array is returned as that value, not as an object.
    if (!*read) return nlohmann::json::object();
    const std::string* bytes = &**read;
    if (!utf8::is_valid(*bytes))
        return fail(fmt::format("Read {}: stream did not contain valid UTF-8", display(p)));
    if (bytes->find_first_not_of(" \t\r\n\f\v") == std::string::npos)
        return nlohmann::json::object();
    try {
        return nlohmann::json::parse(*bytes);
    } catch (const std::exception& e) {
        return fail(fmt::format("Parse {}: {}", display(p), json_error_text(e)));
    }
}

Path sibling_temp(const Path& p, std::string_view tag) {
    const auto parent = paths::parent(p);
    auto name = paths::name(p);
    if (!name || !utf8::is_valid(*name)) name = "entry";
    // For "/a/config.json" with tag "copy" the result is "/a/.tandrel-copy-tmp-config.json". A
    // path with no parent uses ".", and a missing or non-UTF-8 name becomes "entry".
    return paths::join(parent ? *parent : Path("."), fmt::format(".tandrel-{}-tmp-{}", tag, *name));
}

bool is_real_file(const Path& p) {
    struct stat st;
    // lstat, so a link to a regular file gives false.
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool root_is_symlinked(const Path& p) {
    struct stat st;
    // Only the last component is tested; links in earlier components are followed.
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool exists_following_links(const Path& p) {
    struct stat st;
    // A dangling link gives false.
    return ::stat(p.c_str(), &st) == 0;
}

Path link_base(const Path& link) {
    const auto parent = paths::parent(link);
    // Relative link text is resolved against the link's folder. A link path with no folder part
    // resolves against "/".
    return parent && !parent->empty() ? *parent : Path("/");
}

Path link_chain_end(Path p) {
    // Follows at most 40 links. A link that cannot be read stops the walk, and the path reached so
    // far is returned even if it is still a link. Joined paths are not normalized.
    for (int hops = 0; hops < 40; ++hops) {
        if (!root_is_symlinked(p)) break;
        std::error_code ec;
        const Path text = fs::read_symlink(p, ec);
        if (ec) break;
        p = paths::is_absolute(text) ? text : paths::join(link_base(p), text);
    }
    return p;
}

bool path_points_to(const Path& link, const Path& expected) {
    if (!root_is_symlinked(link)) return false;
    std::error_code ec;
    const auto text = fs::read_symlink(link, ec);
    if (ec) return false;
    // Only one hop is checked: the link's own text must equal `expected`, either as written or
    // joined to the link's folder.
    if (paths::equal(text, expected)) return true;
    return paths::equal(paths::join(link_base(link), text), expected);
}

bool safe_project_id(std::string_view id) {
    // Accepts only text usable as a single path component: "a/b", "a\b", "." and ".." are all
    // refused, as is the empty string.
    return !id.empty() && id.find('/') == std::string_view::npos &&
           id.find('\\') == std::string_view::npos && id != "." && id != "..";
}

}  // namespace tandrel
