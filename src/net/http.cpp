/*
 * Wraps libcurl easy handles for one-shot POST and GET. make_easy applies the shared options and
 * points the write and progress callbacks at an Exchange. The Exchange lives on the caller's stack
 * for the whole transfer. perform runs the transfer and turns curl errors and HTTP statuses of 400
 * and up into failures. get collects the body and can also stream it to a BodySink; post drops the
 * response body.
 */
#include "net/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include <fmt/format.h>

namespace tandrel::net {

namespace {

// curl_global_init is not thread-safe on every build; run it once, first.
void init_curl_once() {
    static std::once_flag once;
    // If first transfers start on several threads at once, call_once still runs init a single
    // time, and the others wait for it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lets unique_ptr release the handle and the header list on every return path.
struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Per-transfer state the callbacks reach through their user pointer. It must outlive
// curl_easy_perform on the handle that points to it.
struct Exchange {
    const BodySink* sink = nullptr;
    std::string* body = nullptr;  // none: the response body is dropped
    CURL* easy = nullptr;
    // Guards on_start so it fires once: before the first chunk, or from get after a transfer with
    // no body bytes.
    bool started = false;
    const std::atomic<bool>* cancel = nullptr;

    void start() {
        if (started) return;
        started = true;
        if (!sink || !sink->on_start) return;
        // An unknown length (-1) or a failed query reaches on_start as nullopt.
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
            length = -1;
        sink->on_start(length >= 0
                           ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                           : std::nullopt);
    }
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    const size_t n = size * count;
    // Cancel is checked before each chunk. Returning CURL_WRITEFUNC_ERROR aborts the transfer, and
    // no chunk is delivered.
    if (ex->cancel && ex->cancel->load()) return CURL_WRITEFUNC_ERROR;
    ex->start();
    const std::string_view chunk(data, n);
    // The stored body and the sink see the same chunk, in that order.
    if (ex->body) ex->body->append(chunk);
    if (ex->sink && ex->sink->on_chunk) ex->sink->on_chunk(chunk);
    // Returning the full size tells curl every byte was taken; any other count aborts.
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* ex = static_cast<Exchange*>(user);
    // A nonzero return aborts the transfer. This callback is installed only when a cancel flag
    // exists.
    return ex->cancel && ex->cancel->load() ? 1 : 0;
}

Easy make_easy(const std::string& url, const TransferLimits& limits, Exchange& ex, char* errbuf) {
    init_curl_once();
    Easy easy(curl_easy_init());
    if (!easy) return easy;
    CURL* c = easy.get();
    ex.easy = c;
    ex.cancel = limits.cancel;
    // errbuf must hold CURL_ERROR_SIZE bytes and outlive perform. It is cleared so perform can
    // tell whether curl wrote a message.
    errbuf[0] = '\0';
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, both for the first URL and for any redirect.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Worker threads may run transfers; timeouts must not rely on signals.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // With this, curl itself ends most transfers that answer with status 400 or above.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, limits.follow_redirects ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // A zero or negative limit sets no timeout option.
    if (limits.total.count() > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    if (limits.stall.count() > 0) {
        // A transfer averaging below 1 byte per second for limits.stall.count() seconds is
        // aborted.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count()));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
    if (limits.cancel) {
        // Progress callbacks are off by default in curl; they are turned on only so the cancel
        // flag is polled.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &ex);
    }
    return easy;
}

// Runs the transfer; a status of 400 or above fails even where libcurl's own
// check lets it through (it does for some authentication answers).
Status perform(CURL* c, const char* errbuf) {
    const CURLcode code = curl_easy_perform(c);
    // curl's detailed message is preferred over the generic text for the code.
    if (code != CURLE_OK) return fail(errbuf[0] ? std::string(errbuf) : curl_easy_strerror(code));
    long status = 0;
    // If getinfo fails, status stays 0 and the transfer counts as a success.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) return fail(fmt::format("The requested URL returned error: {}", status));
    return {};
}

}  // namespace

Status post(const std::string& url, std::string_view body, std::string_view content_type,
            const TransferLimits& limits) {
    char errbuf[CURL_ERROR_SIZE];
    Exchange ex;
    Easy easy = make_easy(url, limits, ex, errbuf);
    if (!easy) return fail("the HTTP client could not be started");
    CURL* c = easy.get();

    const std::string type_header = fmt::format("Content-Type: {}", content_type);
    // The first append creates the list; the unique_ptr frees it on every return.
    HeaderList headers(curl_slist_append(nullptr, type_header.c_str()));
    // libcurl would add "Expect: 100-continue" to larger bodies; keep to one
    // header. Appending to a list returns its head, or null leaving it intact.
    if (!headers || !curl_slist_append(headers.get(), "Expect:"))
        return fail("the HTTP client could not be started");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // curl uses this memory without copying it. The body stays valid because perform runs before
    // this call returns, and the explicit size means no terminator is needed.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    return perform(c, errbuf);
}

Result<std::string> get(const std::string& url, const TransferLimits& limits,
                        const BodySink* sink) {
    char errbuf[CURL_ERROR_SIZE];
    std::string body;
    Exchange ex;
    ex.sink = sink;
    ex.body = &body;
    Easy easy = make_easy(url, limits, ex, errbuf);
    if (!easy) return fail("the HTTP client could not be started");
    curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
    TANDREL_TRY(perform(easy.get(), errbuf));
    // Makes on_start fire even when no body bytes arrived; it does nothing if a chunk already
    // triggered it.
    ex.start();
    return body;
}

}  // namespace tandrel::net
