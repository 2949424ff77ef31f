// A process killed with SIGKILL while it flushes must never leave a broken settings file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "settings/IniDocument.h"
#include "settings/SettingsStore.h"
#include "tests/settings/SettingsStoreFixture.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

class SettingsCrashTest : public test::SettingsStoreFixture {};

// Every flush writes a generation number and a block of keys derived from it, ending with
// a closing key: a file cut short or mixed from two flushes shows up as a mismatch.
void FlushForever(SettingsStore& store) {
    for (int generation = 1;; ++generation) {
        for (int i = 0; i < 300; ++i)
            store.WriteString("DATA", "Key" + std::to_string(i),
                              std::to_string(generation * 1000 + i));
        store.WriteInteger("DATA", "Generation", generation);
        store.WriteInteger("DATA", "End", generation);
        store.UpdateFile(true);
    }
}

TEST_F(SettingsCrashTest, KillDuringFlushesLeavesACompleteFile) {
    store->OpenSettings(IniPath());
    ASSERT_TRUE(store->UpdateFile());
    for (int round = 0; round < 8; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FlushForever(*store);
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 17 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const IniDocument document = IniDocument::Parse(test::ReadFileBytes(IniPath()));
        ASSERT_NE(document.Find("INI_SELF", "MODIFIED_TIME"), nullptr) << "round " << round;
        const std::string* generation = document.Find("DATA", "Generation");
        if (!generation) continue;  // killed before its first flush: the old file stands
        const int g = std::stoi(*generation);
        ASSERT_EQ(*document.Find("DATA", "End"), *generation);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(*document.Find("DATA", "Key" + std::to_string(i)),
                      std::to_string(g * 1000 + i));
    }
}

}  // namespace
}  // namespace tavlesrv
