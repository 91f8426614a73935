/*
 * Exercises read_while_writing, which runs a producer callback that puts turns into a TurnHandover
 * while a consumer callback writes each turn and returns a Status. The tests check that turns
 * arrive in order, including very large ones, and that the first failing write ends the run and is
 * returned.
 */
#include "convert/handover.hpp"

#include <gtest/gtest.h>

namespace tandrel::convert {
namespace {

// Puts the index first so the reader can recover it with stoul, which stops at the first
// non-digit; for example turn_of(3, 2) gives the text 3xx, which reads back as 3.
Turn turn_of(std::size_t i, std::size_t size) {
    return Turn{"user", {Text{std::to_string(i) + std::string(size, 'x')}}};
}

TEST(ReadWhileWriting, PassesEveryTurnInOrder) {
    std::vector<std::size_t> seen;
    const auto status = read_while_writing(
        [](TurnHandover& out) {
            // Turns larger than the queue still pass, one at a time.
            for (std::size_t i = 0; i < 500; ++i)
                if (!out.put(turn_of(i, i % 250 == 0 ? (std::size_t{9} << 20) : 10))) return;
        },
        [&](const Turn& turn) {
            // Every turn here holds one Text block, so reading blocks[0] as Text cannot throw.
            seen.push_back(std::stoul(std::get<Text>(turn.blocks[0]).text));
            return Status{};
        });
    ASSERT_TRUE(status);
    ASSERT_EQ(seen.size(), 500u);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i);
}

TEST(ReadWhileWriting, TheFirstWriteErrorStopsTheReader) {
    std::size_t put = 0, written = 0;
    const auto status = read_while_writing(
        [&](TurnHandover& out) {
            while (out.put(turn_of(put, 1000))) ++put;
        },
        [&](const Turn&) -> Status {
            // Failing on the third write must stop the reader; put then returning false is what
            // lets the producer loop end.
            if (++written == 3) return fail("Write x: No space left on device (os error 28)");
            return {};
        });
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Write x: No space left on device (os error 28)");
    EXPECT_EQ(written, 3u);
    // The producer may have queued more turns than were written before the failure, so only a
    // lower bound holds.
    EXPECT_GE(put, 3u);
}

}  // namespace
}  // namespace tandrel::convert
