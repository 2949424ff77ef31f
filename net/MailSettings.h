#pragma once

#include <string>
#include <vector>

#include "settings/SettingsStore.h"

namespace tavlesrv {

// The user's mail account as the package keeps it in the sections Pop3, Smtp and Email.
struct MailSettings {
    // Email
    std::string personalEmail;
    std::string emailName;
    // Pop3
    std::string popServer;
    std::string popUser;
    std::string popPassword;  // plain here, scrambled in the file
    std::string popPort = "110";
    bool popSsl = false;
    bool startupCheck = false;
    bool scheduler = false;
    std::string scheduleMinutes;
    bool showList = false;
    bool hideWindow = false;
    bool beepOnMail = false;
    bool showOnNew = false;
    bool showListOnNew = false;
    // Smtp
    bool externalProgram = false;
    std::string mailProgram;
    std::string smtpServer;
    std::string smtpPort = "25";
    std::string smtpUser;
    std::string smtpPassword;  // stored as typed: the package's mail programs read it so
    int smtpAuthenticationType = 0;
    bool logSmtp = false;
};

// Reads Pop3, Smtp and Email (empty ports become "110" and "25"); the standard section is
// selected again afterwards.
MailSettings LoadMailSettings(SettingsStore& store);
// Stores every value in the package's order; the current section stays as it is.
void SaveMailSettings(SettingsStore& store, const MailSettings& mail);

// The incoming server offered when none is set: "mail." + the database host unless that is
// "localhost" or empty, else the part of the e-mail address after "@" when there is one.
std::string DefaultIncomingServer(const std::string& databaseHost, const std::string& email);

const std::vector<std::string>& MailProgramNames();
inline constexpr const char* kPop3SslPort = "995";
inline constexpr const char* kPop3Port = "110";

}  // namespace tavlesrv
