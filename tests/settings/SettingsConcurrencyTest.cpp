/*
 * Tests SettingsStore from several threads. The selected section belongs to each thread, and a new
 * thread starts in STANDARD. The store is a re-entrant lock that works with std::lock_guard.
 * Readers never see a reopen in progress while the lock is held, and concurrent writes and flushes
 * keep every key.
 */
#include <atomic>
#include <thread>

#include "settings/SettingsStore.h"
#include "tests/settings/SettingsStoreFixture.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

class SettingsConcurrencyTest : public test::SettingsStoreFixture {
protected:
    void SetUp() override {
        // Both sections hold Servername with different values, so the value read shows which
        // section the thread had selected.
        test::WriteFileBytes(IniPath(),
                             "[STANDARD]\r\nServername=standard-value\r\n"
                             "[FIRMA_SQL]\r\nServername=sql-value\r\n");
        store->OpenSettings(IniPath());
    }
};

TEST_F(SettingsConcurrencyTest, EachThreadReadsItsOwnSection) {
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    // Each reader spins until go, so both threads run their loops at the same time. Switching to
    // STANDARD and back between reads gives the other thread chances to disturb a shared
    // selection.
    auto reader = [&](const char* section, const char* expected) {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < 20000; ++i) {
            store->SelectSection(section);
            if (store->GetSetting("Servername") != expected) ++wrong;
            store->SelectStandardSection();
            store->SelectSection(section);
        }
    };
    std::thread sql(reader, "FIRMA_SQL", "sql-value");
    std::thread standard(reader, "STANDARD", "standard-value");
    go = true;
    sql.join();
    standard.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(SettingsConcurrencyTest, ANewThreadStartsInTheStandardSection) {
    store->SelectSection("FIRMA_SQL");
    std::string seen;
    std::thread([&] { seen = store->GetSetting("Servername"); }).join();
    // The new thread reads STANDARD even though the main thread selected FIRMA_SQL.
    EXPECT_EQ(seen, "standard-value");
    // The main thread's selection is untouched.
    EXPECT_EQ(store->GetSetting("Servername"), "sql-value");
}

TEST_F(SettingsConcurrencyTest, AHeldLockKeepsOtherThreadsOutAndIsReentrant) {
    std::atomic<bool> readerDone{false};
    std::thread reader;
    {
        // std::lock_guard works here because the store provides lock and unlock.
        std::lock_guard outer(*store);
        store->LockSettings();  // re-entrant: the same thread may take it again
        reader = std::thread([&] {
            store->GetSetting("Servername");
            readerDone = true;
        });
        // The reader cannot finish while the lock is held; give it a chance to try.
        for (int i = 0; i < 50; ++i) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(readerDone);
        // This releases only the inner hold; the guard still holds the lock until the block ends.
        store->UnlockSettings();
    }
    // The join comes after the block. Joining while the lock is held would wait forever on the
    // blocked reader.
    reader.join();
    EXPECT_TRUE(readerDone);
}

TEST_F(SettingsConcurrencyTest, ReadersNeverSeeTheStoreClosedDuringAReopen) {
    std::atomic<bool> stop{false};
    std::atomic<int> empty{0};
    std::thread reader([&] {
        // The reader takes no lock itself, so GetSetting must wait on the store's lock to avoid
        // reading between CloseSettings and OpenSettings.
        while (!stop)
            if (store->GetSetting("Servername").empty()) ++empty;
    });
    for (int i = 0; i < 200; ++i) {
        // Flush, close and reopen happen as one step under the lock.
        std::lock_guard lock(*store);
        store->UpdateFile();
        store->CloseSettings();
        store->OpenSettings(IniPath());
    }
    stop = true;
    reader.join();
    EXPECT_EQ(empty, 0);
}

TEST_F(SettingsConcurrencyTest, WritersAndFlushesFromManyThreadsLoseNoKey) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                store->WriteInteger("T" + std::to_string(t), "K" + std::to_string(i), i);
                // Every 50th write also flushes, so flushes overlap with other threads' writes.
                if (i % 50 == 0) store->UpdateFile();
            }
        });
    for (auto& writer : writers) writer.join();
    ASSERT_TRUE(store->UpdateFile());
    // A second store reads the file, so the check sees what reached the disk rather than the first
    // store's memory.
    auto reread = MakeStore();
    reread->OpenSettings(IniPath());
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(reread->ReadInteger("T" + std::to_string(t), "K" + std::to_string(i), -1), i);
}

}  // namespace
}  // namespace tavlesrv
