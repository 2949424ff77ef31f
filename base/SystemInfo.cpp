#include "base/SystemInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

namespace tavlesrv {

namespace {

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Shell-style value of an os-release line: quotes removed, backslash escapes resolved.
std::string unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        const char quote = value.front();
        value = value.substr(1, value.size() - 2);
        if (quote == '\'') return std::string(value);
    }
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        text += value[i];
    }
    return text;
}

}  // namespace

std::string PlatformName(int platformNumber) {
    static constexpr const char* kNames[] = {
        "Windows Win32", "Windows 95/98/ME", "NT/2000/XP/7/8/10", "Ukjent", "Ukjent 2", "Ukjent 3"};
    if (platformNumber < 0 || platformNumber >= static_cast<int>(std::size(kNames))) {
        return "Ukjent";
    }
    return kNames[platformNumber];
}

std::string FormatOSVersion(std::string name, int major, int minor, int build) {
    return name + " Version: " + std::to_string(major) + "." + std::to_string(minor) +
           " Build: " + std::to_string(build);
}

KernelRelease ParseKernelRelease(std::string_view release) {
    int numbers[3] = {0, 0, 0};
    std::size_t at = 0;
    for (int& number : numbers) {
        if (at >= release.size() || release[at] < '0' || release[at] > '9') break;
        long value = 0;
        while (at < release.size() && release[at] >= '0' && release[at] <= '9') {
            // Saturate instead of overflowing on absurd input.
            value = std::min(value * 10 + (release[at] - '0'), 999999999L);
            ++at;
        }
        number = static_cast<int>(value);
        if (at >= release.size() || release[at] != '.') break;
        ++at;
    }
    return {numbers[0], numbers[1], numbers[2]};
}

std::string OsReleaseName(std::string_view osReleaseText) {
    std::string prettyName;
    std::string name;
    std::size_t start = 0;
    while (start < osReleaseText.size()) {
        auto end = osReleaseText.find('\n', start);
        if (end == std::string_view::npos) end = osReleaseText.size();
        std::string_view line = osReleaseText.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        if (key == "PRETTY_NAME") prettyName = unquote(line.substr(equals + 1));
        if (key == "NAME") name = unquote(line.substr(equals + 1));
    }
    return !prettyName.empty() ? prettyName : name;
}

std::string OSVersionText() {
    std::string name = OsReleaseName(readFile("/etc/os-release"));
    // os-release(5): /usr/lib/os-release is the fallback when /etc has none.
    if (name.empty()) name = OsReleaseName(readFile("/usr/lib/os-release"));
    utsname system{};
    const bool haveUname = uname(&system) == 0;
    if (name.empty() && haveUname) name = system.sysname;
    const KernelRelease release = ParseKernelRelease(haveUname ? system.release : "");
    return FormatOSVersion(name, release.major, release.minor, release.patch);
}

std::string PickLocalIP(const std::vector<std::string>& addresses) {
    if (addresses.empty()) return {};
    return addresses.back().substr(0, 16);
}

std::string LocalIP() {
    // The Windows code asks for the name into a 64-character buffer; longer names fail.
    char host[65] = {};
    if (gethostname(host, 64) != 0) return "127.0.0.1";
    host[64] = '\0';

    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type, or every address would be listed once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &results) != 0) return {};

    std::vector<std::string> addresses;
    for (const addrinfo* entry = results; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) addresses.push_back(text);
    }
    freeaddrinfo(results);
    return PickLocalIP(addresses);
}

std::string FormatMacAddressList(const std::vector<MacAddress>& addresses) {
    std::string list;
    for (const auto& a : addresses) {
        char entry[32];
        std::snprintf(entry, sizeof entry, " %.2x:%.2x:%.2x:%.2x:%.2x:%.2x", a[0], a[1], a[2], a[3],
                      a[4], a[5]);
        list += entry;
    }
    return list;
}

std::string MacAddressList() {
    std::map<std::string, MacAddress> hardware;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0) {
        for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET) continue;
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            MacAddress address{};
            // Shorter hardware addresses are zero-filled, longer ones cut, as in the
            // fixed six-byte form the package always showed.
            std::copy_n(link->sll_addr, std::min<std::size_t>(link->sll_halen, 6), address.begin());
            hardware[entry->ifa_name] = address;
        }
        freeifaddrs(interfaces);
    }

    std::vector<MacAddress> addresses;
    if (struct if_nameindex* names = if_nameindex()) {
        for (const struct if_nameindex* name = names; name->if_index != 0; ++name) {
            const auto found = hardware.find(name->if_name);
            addresses.push_back(found != hardware.end() ? found->second : MacAddress{});
        }
        if_freenameindex(names);
    }
    return FormatMacAddressList(addresses);
}

}  // namespace tavlesrv
