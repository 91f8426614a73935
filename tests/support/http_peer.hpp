#pragma once
// A real HTTP peer on loopback for the tests: tests/support/http_peer.py,
// started per test on a free port of 127.0.0.1 and stopped with the fixture.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tandrel::testing {

class HttpPeer {
  public:
    struct Route {
        int status = 200;
        std::string body;  // sent when no body file is given
        std::filesystem::path body_file;
        std::map<std::string, std::string> headers;
        double hang_seconds = 0;      // waits this long before answering
        bool unknown_length = false;  // no Content-Length; the body ends with the connection

        static Route answer(int status, std::string body = "") {
            Route r;
            r.status = status;
            r.body = std::move(body);
            return r;
        }
        static Route file(const std::filesystem::path& p) {
            Route r;
            r.body_file = p;
            return r;
        }
        Route header(std::string name, std::string value) && {
            headers[std::move(name)] = std::move(value);
            return std::move(*this);
        }
        Route hang(double seconds) && {
            hang_seconds = seconds;
            return std::move(*this);
        }
        Route without_length() && {
            unknown_length = true;
            return std::move(*this);
        }
    };

    struct Request {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // The value of the first header of that name (any case), or "".
        std::string header(const std::string& name) const;
        bool has_header(const std::string& name) const;
    };

    // Starts the peer, keeping its files in `work_dir`.
    explicit HttpPeer(const std::filesystem::path& work_dir);
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    // Sets the answer for `path` (e.g. "/v1/feedback"); effective at once.
    void route(const std::string& path, Route route);
    std::string url(const std::string& path) const;
    // Every request received so far, in order.
    std::vector<Request> requests() const;

  private:
    void write_routes() const;

    std::filesystem::path dir_;
    std::map<std::string, Route> routes_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace tandrel::testing
