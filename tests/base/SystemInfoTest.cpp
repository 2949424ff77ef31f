/*
 * Checks the pieces behind the system description: platform names, version text, kernel release
 * parsing, os-release parsing, local IP choice and MAC address lists. Pure parsers and formatters
 * get fixed tables, while the functions that read this machine are checked against uname,
 * /etc/hosts or a helper's own reading. The adapter list is also read from a made-up class/net
 * folder, so ordering and skipping rules can be tested whatever the host has.
 */
#include "base/SystemInfo.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/NetworkAdapters.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

TEST(SystemInfoTest, PlatformNames) {
    const char* const expected[] = {"Windows Win32", "Windows 95/98/ME", "NT/2000/XP/7/8/10",
                                    "Ukjent",        "Ukjent 2",         "Ukjent 3"};
    // Numbers 0 to 5 have fixed names; -1 and 6 fall back to "Ukjent".
    for (int number = 0; number < 6; ++number) {
        EXPECT_EQ(PlatformName(number), expected[number]) << number;
    }
    EXPECT_EQ(PlatformName(-1), "Ukjent");
    EXPECT_EQ(PlatformName(6), "Ukjent");
}

// The layout is "<name> Version: <major>.<minor> Build: <build>"; an empty name still leaves the
// leading space.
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
    // Each field takes its leading digits and stops at the first non-digit. Missing fields are 0,
    // so "6.9-rc1" gives 6.9.0. An empty field ends the parse, so "6..3" gives 6.0.0. An overlong
    // number is capped at 999999999.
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
    // PRETTY_NAME is preferred and NAME is used when it is empty or absent. Double or single
    // quotes are removed, backslash escapes are undone and a trailing CR is dropped. Commented
    // lines count for nothing, so a file without either key gives "".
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

// The expected tail comes from parsing uname's release the same way, so the check holds on any
// kernel.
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
    // In these cases the last address is the one returned, cut to its first 16 characters; an
    // empty list gives "".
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
    // The zeroed buffer, filled with at most size - 1 bytes, keeps a terminating zero even if the
    // name is cut.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return false;
    std::ifstream hosts("/etc/hosts");
    std::string line;
    while (std::getline(hosts, line)) {
        // Text after '#' is dropped. A line counts only if its first word contains a dot, as IPv4
        // addresses do, and then every following word is compared with the host name.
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
    // Without a local entry the lookup could reach the network, so the test is skipped; an empty
    // result is accepted, and anything else must parse as IPv4.
    if (!HostNameIsLocal()) GTEST_SKIP() << "resolving the host name would ask a DNS server";
    const std::string ip = LocalIP();
    if (ip.empty()) return;
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &parsed), 1) << ip;
}

// Each address gets a leading space and six lowercase two-digit hex fields joined by colons; an
// all-zero address is still listed.
TEST(SystemInfoTest, FormatMacAddressList) {
    EXPECT_EQ(FormatMacAddressList({}), "");
    EXPECT_EQ(FormatMacAddressList({MacAddress{}}), " 00:00:00:00:00:00");
    EXPECT_EQ(FormatMacAddressList({MacAddress{0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xff}, MacAddress{},
                                    MacAddress{0xAB, 1, 2, 3, 4, 5}}),
              " 00:1a:2b:c3:d4:ff 00:00:00:00:00:00 ab:01:02:03:04:05");
}

// The helper reads the adapters on its own, so both readings must agree on this machine.
TEST(SystemInfoTest, MacAddressListOfThisSystem) {
    EXPECT_EQ(MacAddressList(), test::AdapterListOfThisMachine());
}

// Every field must be exactly two hex digits joined by colons: "1:2:3:4:5:6", a non-hex digit or
// dashes all give the all-zero address. A trailing newline is accepted.
TEST(SystemInfoTest, ParseMacAddress) {
    const struct {
        const char* text;
        MacAddress expected;
    } cases[] = {
        {"00:1a:2b:3c:4d:5e\n", {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}},
        {"AB:CD:EF:01:02:03", {0xab, 0xcd, 0xef, 0x01, 0x02, 0x03}},
        // Shorter addresses are zero-filled, longer ones (InfiniBand's 20 bytes) cut.
        {"01:02:03", {0x01, 0x02, 0x03, 0, 0, 0}},
        {"80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0e:8b:41",
         {0x80, 0x00, 0x02, 0x08, 0xfe, 0x80}},
        {"", {}},
        {"\n", {}},
        {"1:2:3:4:5:6", {}},
        {"00:1g:2b:3c:4d:5e", {}},
        {"00-1a-2b-3c-4d-5e", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseMacAddress(c.text), c.expected) << c.text;
}

// A sysfs folder of the test's own: the adapters by interface index whatever their names,
// the loopback one left out, files that are no interface skipped.
TEST(SystemInfoTest, NetworkAdaptersOfAClassNetFolder) {
    // One made-up interface folder; a null ifindex or address means that file is not created.
    struct Interface {
        const char* name;
        const char* ifindex;
        const char* flags;
        const char* address;  // null: no such file
    };
    // The adapters are listed by ifindex: enp1s0 (2), wlan0 (3), tun0 (10) and eth1 (12). tun0's
    // empty address gives zeros. ppp0, with no ifindex file, comes after eth0, and with no address
    // file it too gives zeros. The lo entry is left out in every case.
    const struct {
        const char* what;
        std::vector<Interface> interfaces;
        std::string expected;
    } cases[] = {
        {"none", {}, ""},
        {"loopback only", {{"lo", "1\n", "0x9\n", "00:00:00:00:00:00\n"}}, ""},
        {"one adapter",
         {{"lo", "1\n", "0x9\n", "00:00:00:00:00:00\n"},
          {"eth0", "2\n", "0x1003\n", "00:1a:2b:3c:4d:5e\n"}},
         " 00:1a:2b:3c:4d:5e"},
        {"index order, not name order",
         {{"wlan0", "3\n", "0x1003\n", "aa:bb:cc:dd:ee:ff\n"},
          {"eth1", "12\n", "0x1002\n", "02:00:00:00:00:01\n"},
          {"tun0", "10\n", "0x1091\n", "\n"},
          {"enp1s0", "2\n", "0x1003\n", "00:00:5e:00:53:01\n"}},
         " 00:00:5e:00:53:01 aa:bb:cc:dd:ee:ff 00:00:00:00:00:00 02:00:00:00:00:01"},
        {"no address file, no index file",
         {{"ppp0", nullptr, "0x10d1\n", nullptr},
          {"eth0", "2\n", "0x1003\n", "00:1a:2b:3c:4d:5e\n"}},
         " 00:1a:2b:3c:4d:5e 00:00:00:00:00:00"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so interfaces from one case cannot leak into the next.
        test::TempDir dir;
        for (const Interface& i : c.interfaces) {
            const auto folder = dir.path() / i.name;
            std::filesystem::create_directory(folder);
            if (i.ifindex) test::WriteFileBytes(folder / "ifindex", i.ifindex);
            test::WriteFileBytes(folder / "flags", i.flags);
            if (i.address) test::WriteFileBytes(folder / "address", i.address);
        }
        // A file of the folder's own, as the bonding driver puts there.
        test::WriteFileBytes(dir.path() / "bonding_masters", "bond0\n");
        EXPECT_EQ(MacAddressList(dir.path().string()), c.expected) << c.what;
    }
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_EQ(MacAddressList("/nonexistent/class/net"), "");
}

}  // namespace
}  // namespace tavlesrv
