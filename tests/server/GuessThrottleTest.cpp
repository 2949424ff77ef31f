#include "server/GuessThrottle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace tavlesrv {
namespace {

using namespace std::chrono_literals;
using Verdict = GuessThrottle::Verdict;

// A throttle on a clock the test moves; a wait moves the clock by the delay, as a real one
// would take that long.
class GuessThrottleTest : public ::testing::Test {
protected:
    GuessThrottle::Options FakeTime() {
        GuessThrottle::Options options;
        options.clock = [this] { return now; };
        options.sleep = [this](std::chrono::milliseconds delay) {
            slept.push_back(delay);
            now += delay;
        };
        return options;
    }

    // Admits one try; counts the announcements.
    Verdict Try(GuessThrottle& throttle, const std::string& address) {
        return throttle.Admit(address, [&] { announced.push_back(address); });
    }

    void WrongTries(GuessThrottle& throttle, const std::string& address, int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_NE(Try(throttle, address), Verdict::Refused);
            throttle.RecordWrongTry(address);
        }
    }

    GuessThrottle::TimePoint now{std::chrono::hours(1000)};
    std::vector<std::chrono::milliseconds> slept;
    std::vector<std::string> announced;
};

TEST_F(GuessThrottleTest, TenWrongTriesSlowTheAddressAndSayItOnce) {
    GuessThrottle throttle(FakeTime());
    WrongTries(throttle, "10.0.0.9", 10);
    EXPECT_TRUE(slept.empty());  // the first ten go at full speed
    EXPECT_TRUE(announced.empty());

    EXPECT_EQ(Try(throttle, "10.0.0.9"), Verdict::Slowed);
    throttle.RecordWrongTry("10.0.0.9");
    EXPECT_EQ(Try(throttle, "10.0.0.9"), Verdict::Slowed);
    EXPECT_EQ(slept, (std::vector<std::chrono::milliseconds>{1000ms, 1000ms}));
    EXPECT_EQ(announced, std::vector<std::string>{"10.0.0.9"});
    // A right try is slowed too: the delay comes before the check. Another address is not.
    EXPECT_EQ(Try(throttle, "10.0.0.10"), Verdict::Free);
    EXPECT_EQ(slept.size(), 2u);
}

TEST_F(GuessThrottleTest, OnlyTriesWithinAMinuteCount) {
    GuessThrottle throttle(FakeTime());
    WrongTries(throttle, "10.0.0.9", 9);
    now += 61s;
    WrongTries(throttle, "10.0.0.9", 9);  // nine in this minute
    EXPECT_EQ(Try(throttle, "10.0.0.9"), Verdict::Free);
    throttle.RecordWrongTry("10.0.0.9");
    EXPECT_EQ(Try(throttle, "10.0.0.9"), Verdict::Slowed);

    // A minute after the tenth of the last ten, the address is free again.
    now += 60s;
    EXPECT_EQ(Try(throttle, "10.0.0.9"), Verdict::Free);
}

TEST_F(GuessThrottleTest, AGuesserWhoKeepsOnIsAnnouncedOnceAMinute) {
    GuessThrottle throttle(FakeTime());
    WrongTries(throttle, "::1", 10);
    // Two minutes of tries, one a second (each waits the second itself).
    for (int i = 0; i < 120; ++i) {
        ASSERT_EQ(Try(throttle, "::1"), Verdict::Slowed) << i;
        throttle.RecordWrongTry("::1");
    }
    EXPECT_EQ(announced.size(), 2u);
}

TEST_F(GuessThrottleTest, AThirdWaitingTryOfAnAddressIsRefused) {
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    bool release = false;
    GuessThrottle::Options options;
    options.sleep = [&](std::chrono::milliseconds) {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    };
    GuessThrottle throttle(std::move(options));
    for (int i = 0; i < 10; ++i) throttle.RecordWrongTry("10.0.0.9");

    auto first = std::async(std::launch::async, [&] { return throttle.Admit("10.0.0.9"); });
    auto second = std::async(std::launch::async, [&] { return throttle.Admit("10.0.0.9"); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return waiting == 2; }));
    }
    EXPECT_EQ(throttle.Admit("10.0.0.9"), Verdict::Refused);
    EXPECT_EQ(throttle.Admit("10.0.0.7"), Verdict::Free);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    EXPECT_EQ(first.get(), Verdict::Slowed);
    EXPECT_EQ(second.get(), Verdict::Slowed);
    // With the waits over, the address may wait again.
    EXPECT_EQ(throttle.Admit("10.0.0.9"), Verdict::Slowed);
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
