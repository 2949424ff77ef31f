#include "base/SystemInfo.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tavlesrv {
namespace {

TEST(SystemInfoTest, PlatformNames) {
    const char* const expected[] = {"Windows Win32", "Windows 95/98/ME", "NT/2000/XP/7/8/10",
                                    "Ukjent",        "Ukjent 2",         "Ukjent 3"};
    for (int number = 0; number < 6; ++number) {
        EXPECT_EQ(PlatformName(number), expected[number]) << number;
    }
    EXPECT_EQ(PlatformName(-1), "Ukjent");
    EXPECT_EQ(PlatformName(6), "Ukjent");
}

TEST(SystemInfoTest, FormatOSVersion) {
    EXPECT_EQ(FormatOSVersion("Debian GNU/Linux 12 (bookworm)", 6, 1, 0),
              "Debian GNU/Linux 12 (bookworm) Version: 6.1 Build: 0");
    EXPECT_EQ(FormatOSVersion(PlatformName(2), 10, 0, 19045),
              "NT/2000/XP/7/8/10 Version: 10.0 Build: 19045");
    EXPECT_EQ(FormatOSVersion("", 0, 0, 0), " Version: 0.0 Build: 0");
}

TEST(SystemInfoTest, ParseKernelRelease) {
    struct Case {
        const char* release;
        int major;
        int minor;
        int patch;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.133.1-microsoft-standard-WSL2", 5, 15, 133},
        {"6.8.12", 6, 8, 12},
        {"6.8", 6, 8, 0},
        {"6.9-rc1", 6, 9, 0},
        {"4", 4, 0, 0},
        {"", 0, 0, 0},
        {"abc", 0, 0, 0},
        {"6..3", 6, 0, 0},
        {"99999999999999.1.2", 999999999, 1, 2},
    };
    for (const auto& c : cases) {
        const KernelRelease r = ParseKernelRelease(c.release);
        EXPECT_EQ(r.major, c.major) << c.release;
        EXPECT_EQ(r.minor, c.minor) << c.release;
        EXPECT_EQ(r.patch, c.patch) << c.release;
    }
}

TEST(SystemInfoTest, OsReleaseName) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"ID=arch\nNAME=Arch Linux\n", "Arch Linux"},
        {"NAME='Single quoted'\r\n", "Single quoted"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"", "Say \"hi\""},
        {"PRETTY_NAME=\"\"\nNAME=Fallback\n", "Fallback"},
        {"# PRETTY_NAME=comment\nID=x\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OsReleaseName(c.text), c.expected) << c.text;
    }
}

TEST(SystemInfoTest, OSVersionTextOfThisSystem) {
    const std::string text = OSVersionText();
    EXPECT_NE(text.find(" Version: "), std::string::npos) << text;
    EXPECT_NE(text.find(" Build: "), std::string::npos) << text;

    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    const KernelRelease release = ParseKernelRelease(system.release);
    const std::string tail = " Version: " + std::to_string(release.major) + "." +
                             std::to_string(release.minor) +
                             " Build: " + std::to_string(release.patch);
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(SystemInfoTest, PickLocalIP) {
    struct Case {
        std::vector<std::string> addresses;
        std::string expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{"10.0.0.5"}, "10.0.0.5"},
        {{"127.0.1.1", "192.168.10.20", "10.1.2.3"}, "10.1.2.3"},
        {{"1.2.3.4", "12345678901234567890"}, "1234567890123456"},
        {{"255.255.255.255"}, "255.255.255.255"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PickLocalIP(c.addresses), c.expected);
    }
}

// True when the host name is listed with an IPv4 address in /etc/hosts, so resolving it
// never leaves this machine.
bool HostNameIsLocal() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return false;
    std::ifstream hosts("/etc/hosts");
    std::string line;
    while (std::getline(hosts, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string address;
        std::string name;
        if (!(words >> address) || address.find('.') == std::string::npos) continue;
        while (words >> name) {
            if (name == host) return true;
        }
    }
    return false;
}

TEST(SystemInfoTest, LocalIPIsDottedOrEmpty) {
    if (!HostNameIsLocal()) GTEST_SKIP() << "resolving the host name would ask a DNS server";
    const std::string ip = LocalIP();
    if (ip.empty()) return;
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &parsed), 1) << ip;
}

TEST(SystemInfoTest, FormatMacAddressList) {
    EXPECT_EQ(FormatMacAddressList({}), "");
    EXPECT_EQ(FormatMacAddressList({MacAddress{}}), " 00:00:00:00:00:00");
    EXPECT_EQ(FormatMacAddressList({MacAddress{0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xff}, MacAddress{},
                                    MacAddress{0xAB, 1, 2, 3, 4, 5}}),
              " 00:1a:2b:c3:d4:ff 00:00:00:00:00:00 ab:01:02:03:04:05");
}

TEST(SystemInfoTest, MacAddressListOfThisSystem) {
    std::vector<std::string> names;
    if (struct if_nameindex* list = if_nameindex()) {
        for (const struct if_nameindex* entry = list; entry->if_index != 0; ++entry) {
            names.emplace_back(entry->if_name);
        }
        if_freenameindex(list);
    }

    const std::string text = MacAddressList();
    const std::regex entry(" [0-9a-f]{2}(:[0-9a-f]{2}){5}");
    constexpr std::size_t kEntryLength = 18;
    ASSERT_EQ(text.size(), names.size() * kEntryLength) << text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string one = text.substr(i * kEntryLength, kEntryLength);
        EXPECT_TRUE(std::regex_match(one, entry)) << one;
        if (names[i] == "lo") {
            EXPECT_EQ(one, " 00:00:00:00:00:00");
        }
    }
}

}  // namespace
}  // namespace tavlesrv
