/*
 * Checks the address a visitor on the local network would type to reach the server, built by
 * VisitorAddress from the listening setup and the machine's own addresses. It also checks how
 * IsLoopbackUrl sorts URLs and that OwnNetworkAddresses on the real machine holds no loopback
 * address. Each table row names a case, and that name becomes the test's name.
 */
#include "server/VisitorAddress.h"

#include <gtest/gtest.h>

namespace tavlesrv {
namespace {

// Builds a ListeningSetup in field order. Only the plain address and port are required; TLS is off
// and its port is zero unless given.
ListeningSetup Setup(std::string plainAddress, int plainPort, bool useSsl = false,
                     std::string sslAddress = "", int sslPort = 0) {
    return {std::move(plainAddress), plainPort, useSsl, std::move(sslAddress), sslPort};
}

// One table row: the setup, the addresses the machine claims as its own, and the address expected
// back. An empty expected string means no address can be offered.
struct AddressCase {
    const char* name;
    ListeningSetup setup;
    std::vector<std::string> own;
    const char* expected;
};

class VisitorAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(VisitorAddressTest, IsWhatAPhoneOpens) {
    // The whole result is compared, scheme and trailing slash included.
    EXPECT_EQ(VisitorAddress(GetParam().setup, GetParam().own), GetParam().expected);
}

// Two IPv4 addresses and one IPv6 address. Wherever the server listens on every address, the
// expected result is the first entry, 192.168.1.20.
const std::vector<std::string> kLan{"192.168.1.20", "10.0.0.7", "2001:db8::5"};

INSTANTIATE_TEST_SUITE_P(
    Setups, VisitorAddressTest,
    ::testing::Values(
        AddressCase{"bound", Setup("127.0.0.1", 8080), kLan, "http://127.0.0.1:8080/"},
        AddressCase{"boundToOneOfMany", Setup("10.0.0.7", 8080), kLan, "http://10.0.0.7:8080/"},
        AddressCase{"everyAddress", Setup("", 8080), kLan, "http://192.168.1.20:8080/"},
        AddressCase{"everyAddressByZeros", Setup("0.0.0.0", 8080), kLan,
                    "http://192.168.1.20:8080/"},
        AddressCase{"usualPortLeftOut", Setup("", 80), kLan, "http://192.168.1.20/"},
        AddressCase{
            "plainWinsOverTls", {"", 8080, true, "", 443}, kLan, "http://192.168.1.20:8080/"},
        AddressCase{"onlyTls", Setup("", 0, true, "192.168.1.20", 443), kLan,
                    "https://192.168.1.20/"},
        AddressCase{
            "onlyTlsOtherPort", {"", 0, true, "", 8443}, kLan, "https://192.168.1.20:8443/"},
        AddressCase{"tlsSwitchedOff", Setup("", 0, false, "", 443), kLan, ""},
        AddressCase{"noPortAtAll", Setup("", 0), kLan, ""},
        AddressCase{"portOutOfRange", Setup("", 70000), kLan, ""},
        AddressCase{"noNetwork", Setup("", 8080), {}, ""},
        AddressCase{"onlyVersion6", Setup("", 8080), {"2001:db8::5"}, "http://[2001:db8::5]:8080/"},
        AddressCase{"boundVersion6", Setup("::1", 8080), kLan, "http://[::1]:8080/"}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(IsLoopbackUrlTest, OnlyThisMachine) {
    EXPECT_TRUE(IsLoopbackUrl("http://127.0.0.1:8080/"));
    EXPECT_TRUE(IsLoopbackUrl("http://127.1.2.3/"));
    EXPECT_TRUE(IsLoopbackUrl("https://[::1]:8443/"));
    EXPECT_FALSE(IsLoopbackUrl("http://192.168.1.20:8080/"));
    EXPECT_FALSE(IsLoopbackUrl("http://[2001:db8::5]/"));
    EXPECT_FALSE(IsLoopbackUrl("http://10.127.0.1/"));
    EXPECT_FALSE(IsLoopbackUrl(""));
}

// Runs against the machine's real interfaces. If it has no addresses, the loop checks nothing and
// the test passes.
TEST(OwnNetworkAddressesTest, LeaveOutLoopback) {
    for (const std::string& address : OwnNetworkAddresses()) {
        EXPECT_FALSE(address.starts_with("127.")) << address;
        EXPECT_NE(address, "::1");
    }
}

}  // namespace
}  // namespace tavlesrv
