/*
 * Owns a file being created. create opens it truncated; callers append to buffer() and call
 * flush_if_full, which writes only once 1 MiB has piled up; finish writes the rest and closes. Any
 * write or close failure closes and unlinks the file and sets done_. After that, flush_if_full and
 * finish report EBADF.
 */
#include "convert/file_out.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "profiles/os_error.hpp"

namespace tandrel::convert {
namespace {

constexpr std::size_t kFlushAt = std::size_t{1} << 20;

}  // namespace

Result<FileOut> FileOut::create(const paths::Path& path) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd) return fail(fmt::format("Write {}: {}", paths::display(path), last_os_cause()));
    return FileOut(path, std::move(fd));
}

FileOut::~FileOut() {
    // After finish or a failure fd_ is empty, so only an unfinished file is removed here.
    if (fd_) abandon();
}

void FileOut::abandon() {
    if (done_) return;
    fd_.reset();
    ::unlink(path_.c_str());
    done_ = true;
}

Status FileOut::failed(int error) {
    fd_.reset();
    ::unlink(path_.c_str());
    done_ = true;
    return fail(fmt::format("Write {}: {}", paths::display(path_), os_cause(error)));
}

Status FileOut::write_buffer() {
    std::size_t written = 0;
    while (written < buffer_.size()) {
        const ssize_t n = ::write(fd_.get(), buffer_.data() + written, buffer_.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(errno);
        // A write that accepts zero bytes would loop forever, so it is reported as a full disk.
        if (n == 0) return failed(ENOSPC);
        written += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return {};
}

Status FileOut::flush_if_full() {
    if (done_) return fail(fmt::format("Write {}: {}", paths::display(path_), os_cause(EBADF)));
    if (buffer_.size() < kFlushAt) return {};
    return write_buffer();
}

Status FileOut::finish() {
    if (done_) return fail(fmt::format("Write {}: {}", paths::display(path_), os_cause(EBADF)));
    TANDREL_TRY(write_buffer());
    // A close error counts as a write failure and removes the file too.
    if (fd_.close() != 0) return failed(errno);
    done_ = true;
    return {};
}

}  // namespace tandrel::convert
