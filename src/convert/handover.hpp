#pragma once
// Hands turns from a reading thread to the writing one, so that parsing a
// long session and writing its conversion overlap. The queue is bounded by
// its text bytes (one turn always fits), so memory stays bounded by the
// longest turns, not by the session.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "convert/ir.hpp"
#include "profiles/result.hpp"

namespace tandrel::convert {

class TurnHandover {
  public:
    explicit TurnHandover(std::size_t max_bytes = std::size_t{8} << 20) : max_bytes_(max_bytes) {}

    // Reader side: waits for room; false once the writer has stopped.
    bool put(Turn turn);
    // Reader side: no more turns.
    void close();

    // Writer side: the next turn, or none once the reader closed and all
    // turns were taken.
    std::optional<Turn> take();
    // Writer side: takes no more; the reader's next put() returns false.
    void stop();

  private:
    std::mutex mutex_;
    // Each side wakes the other only when it waits: a wake-up per turn
    // would cost more than the turn.
    std::condition_variable has_turns_;
    std::condition_variable has_room_;
    bool reader_waits_ = false;
    bool writer_waits_ = false;
    std::deque<std::pair<Turn, std::size_t>> turns_;
    std::size_t bytes_ = 0;
    const std::size_t max_bytes_;
    bool closed_ = false;
    bool stopped_ = false;
};

// Runs `read` (which puts turns into the handover and returns when done or
// when put() says stop) on a scoped worker thread, and `write` for each turn
// on the calling thread. The first error of `write` stops both and is
// returned; the worker is joined before this returns.
Status read_while_writing(const std::function<void(TurnHandover&)>& read,
                          const std::function<Status(const Turn&)>& write);

}  // namespace tandrel::convert
