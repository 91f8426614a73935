#pragma once
// The answer to one message of the page. Copies share one answer; the first
// resolve or reject settles it and later ones are ignored. It may be settled
// from any thread (it is passed on to the main loop), and one that is
// dropped unsettled rejects the page's promise, so no promise hangs forever.

#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tandrel::shell {

class PageReply {
public:
    explicit PageReply(WebKitScriptMessageReply* reply);

    void resolve(const nlohmann::ordered_json& value) const;
    void reject(std::string_view text) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tandrel::shell
