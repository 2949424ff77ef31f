#include "server/GuessThrottle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tavlesrv {
namespace {

using namespace std::chrono_literals;
using Verdict = GuessThrottle::Verdict;
using std::chrono::milliseconds;

// A throttle on a clock the test moves; a slowed try is taken to run when its wait is over.
class GuessThrottleTest : public ::testing::Test {
protected:
    GuessThrottle::Options FakeTime() {
        GuessThrottle::Options options;
        options.clock = [this] { return now; };
        return options;
    }

    // Admits one try and lets its wait pass; counts the announcements and the waits.
    Verdict Try(GuessThrottle& throttle, const std::string& address) {
        const GuessThrottle::Decision decision =
            throttle.Admit(address, [&] { announced.push_back(address); });
        if (decision.verdict == Verdict::Slowed) {
            waits.push_back(decision.wait);
            now += decision.wait;
        }
        return decision.verdict;
    }

    void WrongTries(GuessThrottle& throttle, const std::string& address, int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_NE(Try(throttle, address), Verdict::Refused);
            throttle.RecordWrongTry(address);
        }
    }

    GuessThrottle::TimePoint now{std::chrono::hours(1000)};
    std::vector<milliseconds> waits;
    std::vector<std::string> announced;
};

TEST_F(GuessThrottleTest, TenWrongTriesSlowTheAddressAndSayItOnce) {
    GuessThrottle throttle(FakeTime());
    WrongTries(throttle, "10.0.0.9", 10);
    EXPECT_TRUE(waits.empty());  // the first ten go at full speed
    EXPECT_TRUE(announced.empty());

    EXPECT_EQ(Try(throttle, "10.0.0.9"), Verdict::Slowed);
    throttle.RecordWrongTry("10.0.0.9");
    EXPECT_EQ(Try(throttle, "10.0.0.9"), Verdict::Slowed);
    EXPECT_EQ(waits, (std::vector<milliseconds>{1000ms, 2000ms}));
    EXPECT_EQ(announced, std::vector<std::string>{"10.0.0.9"});
    // A right try is slowed too: the wait comes before the check. Another address is not.
    EXPECT_EQ(Try(throttle, "10.0.0.10"), Verdict::Free);
    EXPECT_EQ(waits.size(), 2u);
}

TEST_F(GuessThrottleTest, SlowedTriesAreSpacedByADoublingStepUpToAMinute) {
    GuessThrottle throttle(FakeTime());
    WrongTries(throttle, "10.0.0.9", 10);
    // A guesser who tries again the moment each wait is over.
    WrongTries(throttle, "10.0.0.9", 10);
    EXPECT_EQ(waits, (std::vector<milliseconds>{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s, 60s}));
    // One who waits out the step himself waits no more than the step from his last try.
    now += 45s;
    waits.clear();
    WrongTries(throttle, "10.0.0.9", 1);
    EXPECT_EQ(waits, std::vector<milliseconds>{15s});
    // In an hour of trying, a slowed address gets about one try a minute.
    int tries = 0;
    for (const auto end = now + 1h; now < end; ++tries) WrongTries(throttle, "10.0.0.9", 1);
    EXPECT_LE(tries, 61);
    EXPECT_EQ(announced.size(), 1u);
}

TEST_F(GuessThrottleTest, OnlyTriesWithinAMinuteCountAndQuietEndsTheSlowing) {
    GuessThrottle throttle(FakeTime());
    WrongTries(throttle, "10.0.0.9", 9);
    now += 61s;
    WrongTries(throttle, "10.0.0.9", 9);  // nine in this minute
    EXPECT_EQ(Try(throttle, "10.0.0.9"), Verdict::Free);
    throttle.RecordWrongTry("10.0.0.9");
    EXPECT_EQ(Try(throttle, "10.0.0.9"), Verdict::Slowed);

    // Waiting out a minute buys no fresh fast tries; a long quiet spell does.
    now += 61s;
    EXPECT_EQ(Try(throttle, "10.0.0.9"), Verdict::Slowed);
    now += throttle.Limits().quiet;
    EXPECT_EQ(Try(throttle, "10.0.0.9"), Verdict::Free);
}

TEST_F(GuessThrottleTest, AThirdWaitingTryOfAnAddressIsRefused) {
    GuessThrottle throttle(FakeTime());
    for (int i = 0; i < 10; ++i) throttle.RecordWrongTry("10.0.0.9");
    // Two tries waiting at once (the clock stands still), a third is refused.
    const auto first = throttle.Admit("10.0.0.9");
    const auto second = throttle.Admit("10.0.0.9");
    EXPECT_EQ(first.verdict, Verdict::Slowed);
    EXPECT_EQ(second.verdict, Verdict::Slowed);
    EXPECT_EQ(second.wait, first.wait + 2s);  // each in its own slot
    EXPECT_EQ(throttle.Admit("10.0.0.9").verdict, Verdict::Refused);
    EXPECT_EQ(throttle.Admit("10.0.0.7").verdict, Verdict::Free);
    // With the first wait over, the address may wait again.
    now += first.wait;
    EXPECT_EQ(throttle.Admit("10.0.0.9").verdict, Verdict::Slowed);
}

TEST_F(GuessThrottleTest, AFullAddressTableForgetsTheLeastRecentlySeen) {
    GuessThrottle::Options options = FakeTime();
    options.addresses = 3;
    GuessThrottle throttle(std::move(options));
    WrongTries(throttle, "a", 10);
    WrongTries(throttle, "b", 10);
    WrongTries(throttle, "c", 10);
    throttle.RecordWrongTry("a");  // a seen again: b is now the oldest
    throttle.RecordWrongTry("d");
    EXPECT_EQ(Try(throttle, "b"), Verdict::Free);
    EXPECT_EQ(Try(throttle, "a"), Verdict::Slowed);
    EXPECT_EQ(Try(throttle, "c"), Verdict::Slowed);
}

}  // namespace
}  // namespace tavlesrv
