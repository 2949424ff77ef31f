/*
 * Tests ServerViewQueue, a thread-safe queue of text lines that is bounded by a line count and
 * optionally by a byte total. Push drops the oldest lines when a bound would be exceeded. TakeAll
 * returns the waiting lines in order, with the number dropped since the previous take and the time
 * of the oldest push in that period. DroppedTotal accumulates across takes. The threaded tests
 * push from many writers while checking the byte bound, per-writer order and that nothing is lost
 * when the capacity covers every line.
 */
#include "ui/server/ServerViewQueue.h"

#include <QtTest>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using tavlesrv::ServerViewQueue;

namespace {

// Lines read "thread:number", so a reader can parse where each line came from and its sequence
// number.
std::string Line(int thread, int number) {
    return std::to_string(thread) + ":" + std::to_string(number);
}

}  // namespace

class ServerViewQueueTest : public QObject {
    Q_OBJECT

private slots:
    void keepsOrderAndDropsOldestBeyondCapacity_data();
    void keepsOrderAndDropsOldestBeyondCapacity();
    void aFloodOfLongLinesKeepsTheByteBound();
    void droppedCountStartsAgainAfterATake();
    void waitingSinceIsTheOldestPush();
    void manyThreadsLoseNothingBelowTheBound_data();
    void manyThreadsLoseNothingBelowTheBound();
};

void ServerViewQueueTest::keepsOrderAndDropsOldestBeyondCapacity_data() {
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("pushed");
    QTest::addColumn<int>("firstKept");
    QTest::addColumn<int>("dropped");

    QTest::newRow("empty") << 3 << 0 << 0 << 0;
    QTest::newRow("below the bound") << 3 << 2 << 0 << 0;
    QTest::newRow("at the bound") << 3 << 3 << 0 << 0;
    QTest::newRow("one past") << 3 << 4 << 1 << 1;
    QTest::newRow("far past") << 3 << 1000 << 997 << 997;
    QTest::newRow("capacity one") << 1 << 5 << 4 << 4;
}

void ServerViewQueueTest::keepsOrderAndDropsOldestBeyondCapacity() {
    QFETCH(int, capacity);
    QFETCH(int, pushed);
    QFETCH(int, firstKept);
    QFETCH(int, dropped);

    ServerViewQueue queue(capacity);
    for (int i = 0; i < pushed; ++i) queue.Push(Line(0, i));
    const ServerViewQueue::Batch batch = queue.TakeAll();

    std::vector<std::string> expected;
    for (int i = firstKept; i < pushed; ++i) expected.push_back(Line(0, i));
    QCOMPARE(batch.lines, expected);
    // On a first take the batch's dropped count and DroppedTotal are the same.
    QCOMPARE(batch.dropped, static_cast<std::uint64_t>(dropped));
    QCOMPARE(queue.DroppedTotal(), static_cast<std::uint64_t>(dropped));
    QVERIFY(queue.TakeAll().lines.empty());
}

void ServerViewQueueTest::aFloodOfLongLinesKeepsTheByteBound() {
    constexpr std::size_t kBound = 64 * 1024;
    // At most 1000 lines and 65536 bytes may wait.
    ServerViewQueue queue(1000, kBound);
    // Lines of 10 kB from eight threads at once: never more than the bound waits.
    std::atomic<std::size_t> most{0};
    {
        // The jthreads join when the block ends, so every push has finished before the checks
        // below run.
        std::vector<std::jthread> writers;
        for (int t = 0; t < 8; ++t)
            writers.emplace_back([&queue, &most, t] {
                for (int i = 0; i < 200; ++i) {
                    std::string line = Line(t, i);
                    line.resize(10'000, 'x');
                    queue.Push(std::move(line));
                    std::size_t waiting = queue.WaitingBytes();
                    std::size_t seen = most.load();
                    // Lock-free maximum: it retries only while another thread has stored a smaller
                    // value in the meantime.
                    while (waiting > seen && !most.compare_exchange_weak(seen, waiting)) {
                    }
                }
            });
    }
    QVERIFY(most.load() <= kBound);
    const ServerViewQueue::Batch batch = queue.TakeAll();
    std::size_t bytes = 0;
    for (const std::string& line : batch.lines) bytes += line.size();
    QVERIFY(bytes <= kBound);
    // Each line is exactly 10000 bytes, so 65536 / 10000 = 6 lines fit.
    QCOMPARE(batch.lines.size(), kBound / 10'000);
    // 8 writers times 200 lines gives 1600 lines, each either kept or counted as dropped.
    QCOMPARE(batch.dropped + batch.lines.size(), 1600u);
    QCOMPARE(queue.WaitingBytes(), 0u);

    // One line longer than the bound is kept, alone.
    queue.Push("short");
    // A single line over the byte bound is still kept, and "short" is dropped to make room for it.
    queue.Push(std::string(kBound + 1, 'y'));
    const ServerViewQueue::Batch alone = queue.TakeAll();
    QCOMPARE(alone.lines.size(), 1u);
    QCOMPARE(alone.dropped, 1u);
}

void ServerViewQueueTest::droppedCountStartsAgainAfterATake() {
    ServerViewQueue queue(2);
    for (int i = 0; i < 5; ++i) queue.Push(Line(0, i));
    // 5 pushes with capacity 2 drop 3; the next batch starts from 0 while the total stays 3.
    QCOMPARE(queue.TakeAll().dropped, 3u);
    queue.Push(Line(1, 0));
    const ServerViewQueue::Batch next = queue.TakeAll();
    QCOMPARE(next.dropped, 0u);
    QCOMPARE(next.lines, std::vector<std::string>{Line(1, 0)});
    QCOMPARE(queue.DroppedTotal(), 3u);
}

void ServerViewQueueTest::waitingSinceIsTheOldestPush() {
    using Clock = std::chrono::steady_clock;
    ServerViewQueue queue(2);
    const Clock::time_point before = Clock::now();
    queue.Push(Line(0, 0));
    const Clock::time_point afterFirst = Clock::now();
    for (int i = 1; i < 5; ++i) queue.Push(Line(0, i));  // the first ones are dropped
    const ServerViewQueue::Batch batch = queue.TakeAll();
    // waitingSince comes from the first push even though that line itself was dropped.
    QVERIFY(batch.waitingSince >= before && batch.waitingSince <= afterFirst);

    const Clock::time_point afterTake = Clock::now();
    queue.Push(Line(1, 0));
    // After a take the time starts again with the next push.
    QVERIFY(queue.TakeAll().waitingSince >= afterTake);
}

void ServerViewQueueTest::manyThreadsLoseNothingBelowTheBound_data() {
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("linesEach");

    QTest::newRow("one thread") << 1 << 20000;
    QTest::newRow("eight threads") << 8 << 5000;
    QTest::newRow("sixty-four threads") << 64 << 500;
}

// Writers push while a reader takes batches, as the window's timer does.
void ServerViewQueueTest::manyThreadsLoseNothingBelowTheBound() {
    QFETCH(int, threads);
    QFETCH(int, linesEach);

    // The capacity equals all the lines pushed, so no line should ever be dropped.
    ServerViewQueue queue(static_cast<std::size_t>(threads) * linesEach);
    std::atomic<int> running{threads};
    std::vector<std::jthread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&queue, &running, t, linesEach] {
            for (int i = 0; i < linesEach; ++i) queue.Push(Line(t, i));
            --running;
        });
    }

    // The next number expected from each writer; any gap or reordering clears inOrder.
    std::vector<int> next(threads, 0);
    bool inOrder = true;
    const auto take = [&] {
        const ServerViewQueue::Batch batch = queue.TakeAll();
        for (const std::string& line : batch.lines) {
            const std::size_t colon = line.find(':');
            const int t = std::stoi(line.substr(0, colon));
            const int i = std::stoi(line.substr(colon + 1));
            if (i != next[t]) inOrder = false;
            next[t] = i + 1;
        }
    };
    while (running > 0) take();
    // Clearing the vector joins every writer, so the final take collects whatever is left.
    writers.clear();
    take();

    QVERIFY(inOrder);
    // Each writer's last line must have arrived, which shows no line was lost.
    for (int t = 0; t < threads; ++t) QCOMPARE(next[t], linesEach);
    QCOMPARE(queue.DroppedTotal(), 0u);
}

// A GUI-less main is enough here, since these tests use no widgets.
QTEST_GUILESS_MAIN(ServerViewQueueTest)
#include "ServerViewQueueTest.moc"
