#include "shell/updater_glue.hpp"

#include <glib.h>

#include <memory>

namespace tandrel::shell {

namespace {

struct Answer {
    UpdaterGlue::Reply reply;
    Result<nlohmann::ordered_json> result;
};

gboolean deliver(gpointer data) {
    auto* answer = static_cast<Answer*>(data);
    answer->reply(std::move(answer->result));
    return G_SOURCE_REMOVE;
}

void release(gpointer data) {
    delete static_cast<Answer*>(data);
}

}  // namespace

UpdaterGlue::UpdaterGlue(AppHandle& app, update::Settings settings)
    : updater_(std::move(settings), [&app](const nlohmann::json& payload) {
          // A page that stopped listening is no reason to stop the download.
          (void)app.emit(update::progress_event, payload);
      }) {}

bool UpdaterGlue::handle(std::string_view op, const nlohmann::ordered_json& /*args*/, Reply reply) {
    return updater_.run(op, [reply = std::move(reply)](Result<nlohmann::ordered_json> result) {
        // Posted at the priority of g_idle_add, so it lands after the progress
        // events the worker emitted before it when the shell marshals them alike.
        auto answer = std::make_unique<Answer>(Answer{reply, std::move(result)});
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, deliver, answer.release(), release);
    });
}

}  // namespace tandrel::shell
