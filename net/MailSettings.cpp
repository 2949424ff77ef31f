/*
 * Moves the mail account between a SettingsStore and a MailSettings value. Loading selects the
 * Pop3, Smtp and Email sections in turn and reads keys from whichever section is selected, while
 * saving names the section in every write. Both hold the store's lock for the whole sequence. The
 * POP password passes through the scrambler both ways, but the SMTP password is read and written
 * unchanged. Two helpers give defaults for the dialog: an incoming server guessed from the
 * database host or e-mail address, and a fixed list of mail program names.
 */
#include "net/MailSettings.h"

#include <mutex>

#include "settings/PasswordScrambler.h"

namespace tavlesrv {

MailSettings LoadMailSettings(SettingsStore& store) {
    MailSettings mail;
    // Locked before SelectSection because every GetSetting below reads from the currently selected
    // section, so another thread must not switch sections between the selection and the reads.
    std::lock_guard lock(store);
    store.SelectSection("Pop3");
    mail.popServer = store.GetSetting("ServerName");
    mail.popUser = store.GetSetting("ServerUser");
    mail.popPassword = UnscramblePassword(store.GetSetting("ServerPassword"));
    mail.popPort = store.GetSetting("Email_Port");
    // An absent or empty port falls back to the plain POP3 port, and the SMTP port below does the
    // same with "25".
    if (mail.popPort.empty()) mail.popPort = kPop3Port;
    mail.popSsl = store.GetSettingBool("Email_SSL");
    mail.startupCheck = store.GetSettingBool("StartupCheck");
    mail.scheduler = store.GetSettingBool("Scheduler");
    mail.scheduleMinutes = store.GetSetting("ScheduleMinutes");
    mail.showList = store.GetSettingBool("ShowList");
    mail.hideWindow = store.GetSettingBool("HideWindow");
    mail.beepOnMail = store.GetSettingBool("BeepOnMail");
    mail.showOnNew = store.GetSettingBool("ShowOnNew");
    mail.showListOnNew = store.GetSettingBool("ShowListOnNew");

    store.SelectSection("Smtp");
    mail.externalProgram = store.GetSettingBool("ExternalProgram");
    mail.mailProgram = store.GetSetting("MailProgram");
    // Same key names as in Pop3; they give the Smtp values only because of the SelectSection just
    // above.
    mail.smtpServer = store.GetSetting("ServerName");
    mail.smtpPort = store.GetSetting("SMTP_Port");
    if (mail.smtpPort.empty()) mail.smtpPort = "25";
    mail.smtpUser = store.GetSetting("ServerUser");
    mail.smtpPassword = store.GetSetting("ServerPassword");
    mail.smtpAuthenticationType = store.GetSettingInt("SMTPAuthenticationType");
    mail.logSmtp = store.GetSettingBool("LogSMTP");

    store.SelectSection("Email");
    mail.personalEmail = store.GetSetting("PersonalEmail");
    mail.emailName = store.GetSetting("EmailName");
    // Restores the standard section, so callers that read without selecting one see it rather than
    // Email.
    store.SelectStandardSection();
    return mail;
}

void SaveMailSettings(SettingsStore& store, const MailSettings& mail) {
    // Every write names its section, so saving needs no SelectSection and leaves the selection
    // alone.
    std::lock_guard lock(store);
    store.WriteString("Pop3", "ServerName", mail.popServer);
    store.WriteString("Pop3", "ServerUser", mail.popUser);
    store.WriteString("Pop3", "ServerPassword", ScramblePassword(mail.popPassword));
    store.WriteBool("Pop3", "StartupCheck", mail.startupCheck);
    store.WriteBool("Pop3", "Scheduler", mail.scheduler);
    store.WriteString("Pop3", "ScheduleMinutes", mail.scheduleMinutes);
    store.WriteBool("Pop3", "ShowList", mail.showList);
    store.WriteBool("Pop3", "HideWindow", mail.hideWindow);
    store.WriteBool("Pop3", "BeepOnMail", mail.beepOnMail);
    store.WriteBool("Pop3", "ShowOnNew", mail.showOnNew);
    store.WriteBool("Pop3", "ShowListOnNew", mail.showListOnNew);
    store.WriteBool("Smtp", "ExternalProgram", mail.externalProgram);
    store.WriteString("Smtp", "SMTP_Port", mail.smtpPort);
    store.WriteString("Smtp", "MailProgram", mail.mailProgram);
    store.WriteString("Smtp", "ServerName", mail.smtpServer);
    store.WriteString("Smtp", "ServerUser", mail.smtpUser);
    store.WriteString("Smtp", "ServerPassword", mail.smtpPassword);
    store.WriteString("Email", "PersonalEmail", mail.personalEmail);
    store.WriteString("Email", "EmailName", mail.emailName);
    store.WriteInteger("Smtp", "SMTPAuthenticationType", mail.smtpAuthenticationType);
    store.WriteBool("Smtp", "LogSMTP", mail.logSmtp);
    store.WriteBool("Pop3", "Email_SSL", mail.popSsl);
    store.WriteString("Pop3", "Email_Port", mail.popPort);
}

std::string DefaultIncomingServer(const std::string& databaseHost, const std::string& email) {
    // Examples: host "srv" gives "mail.srv". With "localhost" and an address containing "@", the
    // result is the text after the first "@". With "localhost" and no "@" it is "mail.localhost",
    // and with an empty host and no "@" just "mail.".
    if (!databaseHost.empty() && databaseHost != "localhost") return "mail." + databaseHost;
    const auto at = email.find('@');
    if (!email.empty() && at != std::string::npos) return email.substr(at + 1);
    return "mail." + databaseHost;
}

const std::vector<std::string>& MailProgramNames() {
    static const std::vector<std::string> names = {
        "Lotus Notes", "Microsoft Mail", "Mozilla",     "Outlook",
        "Outlook Express", "SeaMonkey",  "Standardprogram for operativsystemet",
        "Thunderbird"};
    return names;
}

}  // namespace tavlesrv
