/*
 * Checks how mail settings pass through the settings store: the defaults on an empty store, the
 * bytes and key order of the saved file, a round trip back through loading, and how a default
 * incoming server name is chosen.
 */
#include "net/MailSettings.h"

#include <gtest/gtest.h>

#include "base/TextCodec.h"
#include "settings/PasswordScrambler.h"
#include "tests/settings/SettingsStoreFixture.h"

namespace tavlesrv::test {
namespace {

class MailSettingsTest : public SettingsStoreFixture {
protected:
    void SetUp() override { store->OpenSettings(IniPath()); }
};

// Loading must also leave the store's current section at kStandard.
TEST_F(MailSettingsTest, EmptySettingsGiveTheDefaultPorts) {
    const MailSettings mail = LoadMailSettings(*store);
    EXPECT_EQ(mail.popPort, "110");
    EXPECT_EQ(mail.smtpPort, "25");
    EXPECT_FALSE(mail.popSsl);
    EXPECT_EQ(store->CurrentSection(), SettingsStore::kStandard);
}

// Saving keeps the caller's selected section, "Anna" here. In the file, only the POP3 password is
// scrambled, while the SMTP password is written as plain text in cp1252 followed by CRLF. Loading
// restores both passwords in clear.
TEST_F(MailSettingsTest, SavedInOrderWithOnlyThePop3PasswordScrambled) {
    MailSettings mail;
    mail.popServer = "pop.firma.no";
    mail.popUser = "kari";
    mail.popPassword = "hemmeleg";
    mail.smtpServer = "smtp.firma.no";
    mail.smtpUser = "kari";
    mail.smtpPassword = "løyndom";
    mail.smtpAuthenticationType = 1;
    mail.externalProgram = true;
    mail.mailProgram = "Thunderbird";
    mail.popSsl = true;
    mail.popPort = "995";
    store->SelectSection("Anna");
    SaveMailSettings(*store, mail);
    EXPECT_EQ(store->CurrentSection(), "Anna");
    ASSERT_TRUE(store->UpdateFile());

    const std::string file = ReadFileBytes(IniPath());
    EXPECT_NE(file.find("ServerPassword=" + Utf8ToCp1252(ScramblePassword("hemmeleg"))),
              std::string::npos);
    EXPECT_NE(file.find("ServerPassword=" + Utf8ToCp1252("løyndom") + "\r\n"), std::string::npos);
    EXPECT_EQ(file.find("hemmeleg"), std::string::npos);
    // Pop3's keys in their order of writing, Email_SSL and Email_Port last.
    const auto pop3 = file.find("[Pop3]");
    ASSERT_NE(pop3, std::string::npos);
    EXPECT_LT(file.find("ServerName=pop", pop3), file.find("ShowListOnNew", pop3));
    EXPECT_LT(file.find("ShowListOnNew", pop3), file.find("Email_SSL", pop3));
    EXPECT_LT(file.find("Email_SSL", pop3), file.find("Email_Port", pop3));

    const MailSettings back = LoadMailSettings(*store);
    EXPECT_EQ(back.popPassword, "hemmeleg");
    EXPECT_EQ(back.smtpPassword, "løyndom");
    EXPECT_EQ(back.smtpAuthenticationType, 1);
    EXPECT_TRUE(back.externalProgram);
    EXPECT_EQ(back.mailProgram, "Thunderbird");
    EXPECT_EQ(back.popPort, "995");
}

// Any database host other than localhost or empty gives "mail." plus that host. Otherwise the part
// after "@" of the address is used, and with neither available, "mail.localhost".
TEST(DefaultIncomingServerTest, FromTheDatabaseHostOrTheAddress) {
    EXPECT_EQ(DefaultIncomingServer("db.firma.no", "kari@post.no"), "mail.db.firma.no");
    EXPECT_EQ(DefaultIncomingServer("localhost", "kari@post.no"), "post.no");
    EXPECT_EQ(DefaultIncomingServer("", "kari@post.no"), "post.no");
    EXPECT_EQ(DefaultIncomingServer("localhost", ""), "mail.localhost");
}

}  // namespace
}  // namespace tavlesrv::test
