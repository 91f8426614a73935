#include "shell/updater_hook.hpp"

namespace tandrel::shell {

// This build has no self-updater yet: every operation is refused.
void handle_updater_operation(std::string_view, const bridge::Json&, AppHandle&, PageReply reply) {
    reply.reject("The updater is not available in this build");
}

}  // namespace tandrel::shell
