#include "server/ServerLog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/server/ServerTestSupport.h"

namespace tavlesrv {
namespace {

DateTime FixedNow() { return DateTime{2026, 12, 13, 9, 5, 7}; }

// The log's side: each call of either sink is one entry, its lines joined by "|".
struct RecordedLog {
    std::vector<std::string> calls;

    LogSink OneByOne() {
        return [this](std::string_view line) { calls.emplace_back(line); };
    }
    ServerLogger::LinesSink Together() {
        return [this](std::span<const std::string_view> lines) {
            std::string joined;
            for (const std::string_view line : lines)
                joined += (joined.empty() ? "" : "|") + std::string(line);
            calls.push_back(joined);
        };
    }
};

TEST(ServerLoggerTest, ABatchHandsItsLinesOnTogetherWhenItEnds) {
    test::RecordingEvents view;
    RecordedLog log;
    ServerLogger logger(view, log.OneByOne(), FixedNow);
    logger.SetLinesSink(log.Together());
    {
        ServerLogger::Batch batch(logger);
        logger.ServerLog(3, "Kommando: GET");
        {
            // A batch inside it joins the outer one.
            ServerLogger::Batch inner(logger);
            logger.ServerLog(3, "PARAMETERE:\n");
        }
        // Another thread's line is not held by this thread's batch.
        std::thread([&logger] { logger.ServerLog(4, "Inngåande tilkopling"); }).join();
        logger.ServerLog(3, "Fila er sendt");
        EXPECT_EQ(log.calls, std::vector<std::string>{" (4) Inngåande tilkopling"});
        EXPECT_EQ(view.Lines(), std::vector<std::string>{" (4) Inngåande tilkopling"});
    }
    EXPECT_EQ(log.calls, (std::vector<std::string>{
                             " (4) Inngåande tilkopling",
                             " (3) Kommando: GET| (3) PARAMETERE:\n| (3) Fila er sendt"}));
    // Three view lines, the one with a line end of its own kept whole.
    EXPECT_EQ(view.Lines(),
              (std::vector<std::string>{" (4) Inngåande tilkopling", " (3) Kommando: GET",
                                        " (3) PARAMETERE:\n", " (3) Fila er sendt"}));

    // After the batch, lines go straight through again.
    logger.ServerLog(5, "Tilkoplinga er avslutta");
    EXPECT_EQ(log.calls.back(), " (5) Tilkoplinga er avslutta");
}

TEST(ServerLoggerTest, WithoutALinesSinkABatchGivesTheLogOneLineAtATime) {
    test::RecordingEvents view;
    RecordedLog log;
    ServerLogger logger(view, log.OneByOne(), FixedNow);
    {
        ServerLogger::Batch batch(logger);
        logger.ServerLog(1, "a");
        logger.ServerLog(1, "b");
    }
    EXPECT_EQ(log.calls, (std::vector<std::string>{" (1) a", " (1) b"}));
    EXPECT_EQ(view.Lines(), (std::vector<std::string>{" (1) a", " (1) b"}));
}

}  // namespace
}  // namespace tavlesrv
