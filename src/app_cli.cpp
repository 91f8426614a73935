/*
 * Runs one command from the command line. run_invoke_cli reads the optional JSON arguments and
 * dispatches by name against the given table. It passes a handle that prints each emitted event on
 * the error stream. It then writes the reply as compact JSON, or the error text.
 */
#include "app_cli.hpp"

#include <mutex>

namespace tandrel {
namespace {

// Events go to the error stream as they happen, whichever thread sends them.
class PrintingAppHandle final : public AppHandle {
public:
    explicit PrintingAppHandle(std::ostream& err) : err_(err) {}

    // The lock keeps a whole event line together when several threads emit at once. The flush
    // makes the line appear at once.
    Status emit(std::string_view event, const nlohmann::json& payload) override {
        std::lock_guard lock(mutex_);
        err_ << "event " << event << ' '
             << payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        err_.flush();
        return {};
    }

private:
    std::ostream& err_;
    std::mutex mutex_;
};

}  // namespace

int run_invoke_cli(const CommandTable& table, std::span<const std::string> args, std::ostream& out,
                   std::ostream& err) {
    // Only NAME or NAME plus one JSON argument is accepted; zero or three or more arguments give
    // the usage text and 2.
    if (args.empty() || args.size() > 2) {
        err << "usage: tandrel-invoke NAME [JSON-ARGS]\n";
        return 2;
    }
    const std::string& name = args[0];
    // With no JSON given, the command sees an empty object, so only optional keys can be
    // satisfied.
    CommandArgs arguments = nlohmann::ordered_json::object();
    if (args.size() == 2) {
        auto parsed = bridge::parse_request_json(args[1]);
        if (!parsed) {
            err << "Invalid JSON arguments: " << parsed.error() << '\n';
            return 1;
        }
        arguments = std::move(*parsed);
    }

    PrintingAppHandle app(err);
    std::optional<CommandReply> reply = dispatch(table, app, name, arguments);
    // An unknown name and a failed command both return 1, so callers tell them apart only by the
    // text.
    if (!reply) {
        err << command_not_found(name) << '\n';
        return 1;
    }
    if (!*reply) {
        err << reply->error() << '\n';
        return 1;
    }
    out << (*reply)->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    return 0;
}

}  // namespace tandrel
