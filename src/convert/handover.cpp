/*
 * A bounded queue of turns between one reader thread and one writer thread, with all state under
 * one mutex. put sizes a turn with text_bytes and waits while the queue is non-empty and the turn
 * would push the total over max_bytes_. take waits for a turn or for close, and wakes a waiting
 * reader only once the total has dropped to half the limit. stop empties the queue and makes put
 * return false.
 */
#include "convert/handover.hpp"

namespace tandrel::convert {
namespace {

// The bytes a turn holds beyond its fixed parts; tool inputs count by the
// size of their text members only, which is where their bulk is.
std::size_t text_bytes(const Turn& turn) {
    std::size_t n = 0;
    for (const auto& block : turn.blocks) {
        if (const auto* text = std::get_if<Text>(&block))
            n += text->text.size();
        else if (const auto* thinking = std::get_if<Thinking>(&block))
            n += thinking->text.size();
        else if (const auto* result = std::get_if<ToolResult>(&block))
            n += result->content.size();
        else if (const auto* use = std::get_if<ToolUse>(&block))
            for (const auto& member : use->input)
                if (member.is_string()) n += member.get_ref<const std::string&>().size();
    }
    return n;
}

}  // namespace

bool TurnHandover::put(Turn turn) {
    const std::size_t size = text_bytes(turn);
    std::unique_lock lock(mutex_);
    // An empty queue always admits, so a turn larger than max_bytes_ still passes on its own.
    const auto room = [&] { return stopped_ || turns_.empty() || bytes_ + size <= max_bytes_; };
    if (!room()) {
        reader_waits_ = true;
        has_room_.wait(lock, room);
        reader_waits_ = false;
    }
    // Checked after waking, so a reader blocked when stop ran returns false instead of queueing.
    if (stopped_) return false;
    bytes_ += size;
    turns_.emplace_back(std::move(turn), size);
    if (writer_waits_) has_turns_.notify_one();
    return true;
}

void TurnHandover::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    has_turns_.notify_one();
}

std::optional<Turn> TurnHandover::take() {
    std::unique_lock lock(mutex_);
    if (turns_.empty() && !closed_) {
        writer_waits_ = true;
        has_turns_.wait(lock, [&] { return closed_ || !turns_.empty(); });
        writer_waits_ = false;
    }
    if (turns_.empty()) return std::nullopt;
    auto [turn, size] = std::move(turns_.front());
    turns_.pop_front();
    bytes_ -= size;
    // Let the reader fill the queue up before waking it.
    if (reader_waits_ && bytes_ <= max_bytes_ / 2) has_room_.notify_one();
    return std::move(turn);
}

void TurnHandover::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    turns_.clear();
    bytes_ = 0;
    has_room_.notify_one();
}

Status read_while_writing(const std::function<void(TurnHandover&)>& read,
                          const std::function<Status(const Turn&)>& write) {
    TurnHandover handover;
    Status status;
    {
        // The jthread joins at the end of this block, so `handover` and `status` outlive the
        // reader. If `write` fails, stop unblocks a reader waiting in put.
        std::jthread reader([&] {
            read(handover);
            handover.close();
        });
        while (auto turn = handover.take()) {
            // With no turns, `status` stays default-constructed, the same value a successful
            // Status call returns.
            status = write(*turn);
            if (!status) {
                handover.stop();
                break;
            }
        }
    }
    return status;
}

}  // namespace tandrel::convert
