#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Environment.h"
#include "base/Log.h"
#include "base/LogHook.h"
#include "base/TextCodec.h"
#include "server/DocumentServer.h"
#include "settings/FolderRegistry.h"
#include "settings/SettingsStore.h"
#include "tests/server/DatabaseFixture.h"
#include "tests/server/HttpTestClient.h"
#include "tests/support/TempDir.h"

namespace tavlesrv::test {

// The whole server (listener, dispatch, database pages) on loopback over the test database,
// with its settings file, data root, HTTP root and log file in a temporary folder.
class WholeServerFixture : public DatabaseFixture {
protected:
    // The settings file every such test starts from: the listener on 127.0.0.1 (any port),
    // the folder's data/ and www/ as roots, the test database as the company database.
    void OpenSettings() {
        std::filesystem::create_directories(dir.path() / "data");
        std::filesystem::create_directories(dir.path() / "www");
        environment = std::make_unique<Environment>([this](const std::string& name) {
            return name == "APPDATA" ? std::optional<std::string>(dir.folder() + "appdata")
                                     : std::nullopt;
        });
        SettingsContext context;
        context.environment = environment.get();
        store = std::make_unique<SettingsStore>(std::move(context));
        store->OpenSettings(dir.folder() + "solbrekk.ini");
        store->PutSettingBool("Doc_HTTP_Server_ENABLED", true);
        store->PutSetting("Doc_HTTP_Server_IP", "127.0.0.1");
        store->PutSetting("Doc_DATA_Server_root_folder", dir.folder() + "data/");
        store->PutSetting("Doc_HTTP_Server_root_folder", dir.folder() + "www/");
        store->WriteString("FIRMA_SQL", "Servername", ServerAddress());
        store->WriteString("FIRMA_SQL", "Database", DatabaseName());
        store->WriteString("FIRMA_SQL", "Username", User());
        store->WriteString("FIRMA_SQL", "Password", Password());
    }

    // Starts the server with the settings as they are now; its log file is in the folder.
    void StartServer(DocumentServer::Options options = {}) {
        Log::Options logOptions;
        logOptions.flushInterval = std::chrono::milliseconds(0);
        logOptions.logFolder = [this] { return dir.folder(); };
        log = std::make_unique<Log>(logOptions);
        SetProcessLog(log.get());
        folders = std::make_unique<FolderRegistry>(*store, *environment, nullptr);
        server = std::make_unique<DocumentServer>(*store, *folders, *log, events, options);
        ASSERT_TRUE(server->Activate());
        port = server->GetListener().BoundPorts().at(0);
    }

    void TearDown() override {
        server.reset();
        if (log) SetProcessLog(nullptr);
        DatabaseFixture::TearDown();
    }

    // The log file's lines as the operator reads them (CR LF ends, Windows-1252).
    std::vector<std::string> LogFileLines() {
        EXPECT_TRUE(log->SaveLog());
        return SplitCrLf(Cp1252ToUtf8(ReadFileBytes(log->LogFileName())));
    }

    TempDir dir;
    RecordingEvents events;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<Log> log;
    std::unique_ptr<FolderRegistry> folders;
    std::unique_ptr<DocumentServer> server;
    std::uint16_t port = 0;
};

}  // namespace tavlesrv::test
