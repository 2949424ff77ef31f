#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/LogHook.h"
#include "db/MySql.h"
#include "net/SettingsRows.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// The maker's central database and its built-in account (the password in its scrambled
// form); a build supplies its own through these definitions.
#ifndef TAVLESRV_CENTRAL_SERVER
#define TAVLESRV_CENTRAL_SERVER "sentral.solbrekk.no"
#endif
#ifndef TAVLESRV_CENTRAL_USER
#define TAVLESRV_CENTRAL_USER "solbrekk_sync"
#endif
#ifndef TAVLESRV_CENTRAL_PASSWORD
#define TAVLESRV_CENTRAL_PASSWORD "z2"
#endif
inline constexpr const char* kCentralDatabase = "solbrekk";

// The status window of the central connection.
class CentralView {
public:
    virtual ~CentralView() = default;
    virtual bool IsShown() const = 0;
    virtual void ShowWindow() = 0;
    // The status text and the wait cursor.
    virtual void ShowStatus(const std::string& text, bool busy) = 0;
    virtual void SetBusy(bool busy) = 0;
    // A yes/no question with yes preselected.
    virtual bool AskYesNo(const std::string& question) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
};

struct CentralContext {
    SettingsStore* settings = nullptr;  // required
    LogSink log = ProcessLogSink();
    std::function<bool()> verboseLogging;
    std::function<std::string()> etcFolder;  // ends in "/"
    std::string computerName;
    std::string currentUser;
    std::vector<std::string> arguments;  // the command line; [0] is the program
    bool useSslConnection = false;
    std::string builtInServer = TAVLESRV_CENTRAL_SERVER;
    std::string builtInUser = TAVLESRV_CENTRAL_USER;
    std::string builtInPasswordScrambled = TAVLESRV_CENTRAL_PASSWORD;
    // The CAs the server's certificate is checked against when etc holds no solbrekk_ca.pem.
    std::string systemCaBundle = "/etc/ssl/certs/ca-certificates.crt";
    CentralView* view = nullptr;
    // Ends the program at once with this exit code, through its normal exit and without the
    // close question (the answer yes to the connection question). Empty: the program stays,
    // and ShutdownPending is not set.
    std::function<void(int code)> exitProgram;
    Clock clock = SystemClock();
};

// The settings of this company, machine and user kept on the central server: the whole file
// in company.inifile and each setting in userparameters. Runs on the window thread.
class CentralSettings {
public:
    explicit CentralSettings(CentralContext context);
    ~CentralSettings();

    // Shows the window, connects and looks up the company record.
    void ShowCentralWindow();
    bool ConnectCentral();
    bool DownloadSettings();
    bool UploadSettings();
    // Closing the window: disconnects.
    void CloseCentral();

    bool HasCompany() const { return m_company.has_value(); }
    // The server of the last connection attempt.
    const std::string& Server() const { return m_server; }

private:
    struct Company {
        long long id = 0;
        std::string inifile;
    };
    struct Parameter {
        std::string category;
        std::string name;
        std::string value;
    };

    void ShowStatus(const std::string& text, bool busy);
    void Log(const std::string& line) const;
    void Verbose(const std::string& line) const;
    // The company, machine and user the rows belong to.
    std::vector<std::string> Owner() const;
    // Stores the file's settings as rows; a failure throws MySqlError.
    void UploadParameters(const std::string& fileBytes);
    // An upload that failed: logged, rolled back and shown with message.
    void UploadFailed(const std::string& reason, const std::string& message);
    void RollBack();

    CentralContext m_context;
    MySqlConnection m_db;
    std::optional<Company> m_company;
    std::string m_server;
};

}  // namespace tavlesrv
