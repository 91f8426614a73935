#pragma once
// A new file written as a stream: lines are appended to a buffer that goes to
// the file in large writes, so a session of any size needs no more memory
// than its longest line.

#include <string>

#include "profiles/path.hpp"
#include "profiles/result.hpp"
#include "profiles/unique_fd.hpp"

namespace tandrel::convert {

class FileOut {
  public:
    // Creates or truncates the file; fails with "Write {}: {}".
    static Result<FileOut> create(const paths::Path& path);

    FileOut(FileOut&&) = default;
    FileOut& operator=(FileOut&&) = default;
    // A file never finished is removed: no half-written session stays behind.
    ~FileOut();

    // The buffer to append to; `flush_if_full` hands it to the file.
    std::string& buffer() { return buffer_; }
    Status flush_if_full();

    // Writes what is left and closes; fails with "Write {}: {}", and the
    // file is removed then.
    Status finish();

    // Closes and removes the file.
    void abandon();

  private:
    FileOut(paths::Path path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    Status write_buffer();
    Status failed(int error);

    paths::Path path_;
    UniqueFd fd_;
    std::string buffer_;
    bool done_ = false;
};

}  // namespace tandrel::convert
