/*
 * Passes an updater operation to shell.updater and settles the page's reply with its result. With
 * no updater, or a name it does not take, the reply is rejected at once.
 */
#include "shell/updater_hook.hpp"

#include "bridge/protocol.hpp"

namespace tandrel::shell {

void handle_updater_operation(Shell& shell, std::string_view op, const bridge::Json& args,
                              PageReply reply) {
    if (!shell.updater) return reply.reject("The updater is not available in this build");
    const bool taken = shell.updater->handle(op, args, [reply](CommandReply result) {
        if (result)
            reply.resolve(*result);
        else
            reply.reject(result.error());
    });
    if (!taken) reply.reject(bridge::not_allowed(op));
}

}  // namespace tandrel::shell
