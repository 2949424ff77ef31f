#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlesrv {

// "<name> Version: <major>.<minor> Build: <build>": the distribution's name and the kernel
// release take the places of the Windows name and version.
std::string OSVersionText();
std::string FormatOSVersion(std::string name, int major, int minor, int build);
// The Windows platform names by number 0..5; anything else is "Ukjent".
std::string PlatformName(int platformNumber);

struct KernelRelease {
    int major = 0;
    int minor = 0;
    int patch = 0;
};
// The leading numbers of a release such as "6.1.0-18-amd64"; missing ones are 0.
KernelRelease ParseKernelRelease(std::string_view release);
// PRETTY_NAME, else NAME, of an os-release file's text; empty when neither is there.
std::string OsReleaseName(std::string_view osReleaseText);

// The last IPv4 address the host name resolves to; empty text when it does not resolve,
// "127.0.0.1" on other failures.
std::string LocalIP();
// The choice made from the resolved addresses (dotted form, in resolver order).
std::string PickLocalIP(const std::vector<std::string>& addresses);

using MacAddress = std::array<uint8_t, 6>;
// The hardware addresses of the network adapters the kernel lists in classNetFolder (sysfs),
// in interface index order. Loopback interfaces are no adapters and are left out; an adapter
// without a hardware address gives zeros, a shorter one is zero-filled, a longer one cut.
// No folder or no adapters: an empty list.
std::vector<MacAddress> NetworkAdapterAddresses(
    const std::string& classNetFolder = "/sys/class/net");
// The hardware address from its sysfs text ("00:1a:2b:3c:4d:5e"); zeros when it is none.
MacAddress ParseMacAddress(std::string_view text);
// " xx:xx:xx:xx:xx:xx" per network adapter (NetworkAdapterAddresses).
std::string MacAddressList(const std::string& classNetFolder = "/sys/class/net");
std::string FormatMacAddressList(const std::vector<MacAddress>& addresses);

}  // namespace tavlesrv
