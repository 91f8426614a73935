/*
 * Answers the page's bridge messages on the native side. install_bridge injects the bridge script
 * and connects on_message to the "tandrel" handler. on_message serves only the application's own
 * page and parses the message text into a request. It sends invokes to the command tables and
 * shell operations through the capability list. Each outcome is settled through a PageReply, which
 * resolves on success and rejects with the error text.
 */
#include "shell/bridge_handler.hpp"

#include <string>

#include "bridge/protocol.hpp"
#include "shell/bridge_script.hpp"
#include "shell/page_reply.hpp"
#include "shell/shell_operations.hpp"
#include "shell/updater_hook.hpp"

namespace tandrel::shell {
namespace {

// Must match window.webkit.messageHandlers.tandrel in the bridge script and the signal detail in
// install_bridge.
constexpr char handler_name[] = "tandrel";

void answer(const PageReply& reply, const CommandReply& result) {
    if (result)
        reply.resolve(*result);
    else
        reply.reject(result.error());
}

void handle_invoke(Shell& shell, const bridge::PageRequest& request, const PageReply& reply) {
    // The body runs here, on the main thread, and is answered before the next message.
    std::optional<CommandReply> result = dispatch(shell.handle, request.name, request.args);
    // The built-in table is tried first, so an extra command with the same name is never reached.
    if (!result && shell.options.extra_commands)
        result = dispatch(*shell.options.extra_commands, shell.handle, request.name, request.args);
    if (!result) return reply.reject(command_not_found(request.name));
    answer(reply, *result);
}

void handle_shell(Shell& shell, const bridge::PageRequest& request, const PageReply& reply) {
    // The capability list is checked before anything else, so a disallowed updater operation is
    // rejected too.
    if (!bridge::shell_operation_allowed(request.name))
        return reply.reject(bridge::not_allowed(request.name));
    if (bridge::is_updater_operation(request.name))
        return handle_updater_operation(shell, request.name, request.args, reply);
    answer(reply, run_shell_operation(shell, request.name, request.args));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw,
                    gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    PageReply reply(raw);

    // Only the application's own page may reach the native side.
    const char* uri = shell.view ? webkit_web_view_get_uri(shell.view) : nullptr;
    // The view's current URI is read on every message, so the check follows wherever the view has
    // navigated.
    if (!uri || !bridge::is_app_uri(uri, shell.options.dev_server)) {
        reply.reject("Not allowed: this page may not call the application");
        return TRUE;
    }
    if (!jsc_value_is_string(value)) {
        reply.reject("Invalid request: not a JSON text");
        return TRUE;
    }
    char* text = jsc_value_to_string(value);
    auto request = bridge::parse_page_request(text ? text : "");
    g_free(text);
    if (!request) {
        reply.reject(request.error());
        return TRUE;
    }
    if (request->kind == bridge::PageRequest::Kind::invoke)
        handle_invoke(shell, *request, reply);
    else
        handle_shell(shell, *request, reply);
    // Returning TRUE tells WebKit that the message was handled and that the reply object is used.
    return TRUE;
}

}  // namespace

void install_bridge(Shell& shell, WebKitUserContentManager* manager) {
    const std::string source(bridge_script);
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);

    g_signal_connect(manager,
                     (std::string("script-message-with-reply-received::") + handler_name).c_str(),
                     G_CALLBACK(on_message), &shell);
    // A null world name registers the handler in the default script world, where the injected
    // script runs.
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name,
                                                                           nullptr);
}

}  // namespace tandrel::shell
