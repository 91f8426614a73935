#include "shell/page_reply.hpp"

#include <atomic>
#include <string>

#include "bridge/protocol.hpp"

namespace tandrel::shell {

// WebKit's reply object is touched on the main thread only: it is taken
// there, and handed back to the main loop when settled from elsewhere.
struct PageReply::State {
    std::atomic<WebKitScriptMessageReply*> reply;

    explicit State(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
    ~State() { settle(bridge::reply_err("The request was dropped")); }

    void settle(std::string text) {
        WebKitScriptMessageReply* r = reply.exchange(nullptr);
        if (!r) return;
        auto* pending = new Pending{r, std::move(text)};
        if (g_main_context_is_owner(g_main_context_default()))
            deliver(pending);
        else
            g_idle_add(deliver, pending);
    }

private:
    struct Pending {
        WebKitScriptMessageReply* reply;
        std::string text;
    };

    static gboolean deliver(gpointer data) {
        auto* p = static_cast<Pending*>(data);
        // The value lives in a context of the shell's own; WebKit copies it to the page.
        static JSCContext* const context = jsc_context_new();
        JSCValue* value = jsc_value_new_string(context, p->text.c_str());
        webkit_script_message_reply_return_value(p->reply, value);
        g_object_unref(value);
        webkit_script_message_reply_unref(p->reply);
        delete p;
        return G_SOURCE_REMOVE;
    }
};

PageReply::PageReply(WebKitScriptMessageReply* reply) : state_(std::make_shared<State>(reply)) {}

void PageReply::resolve(const nlohmann::ordered_json& value) const {
    state_->settle(bridge::reply_ok(value));
}

void PageReply::reject(std::string_view text) const {
    state_->settle(bridge::reply_err(text));
}

}  // namespace tandrel::shell
