/*
 * Turns the listening settings into a URL that another device on the network can open, using this
 * machine's own non-loopback addresses when the binding is a wildcard. VisitorAddress prefers the
 * plain binding when its port is in range and otherwise uses TLS. It leaves the port out of the
 * URL when it is the scheme's usual one. OwnNetworkAddresses lists IPv4 addresses before IPv6
 * ones, so the first entry is IPv4 whenever one exists.
 */
#include "server/VisitorAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>
#include <string_view>

namespace tavlesrv {

namespace {

// An empty address is treated like a bind to every address.
bool IsWildcard(const std::string& address) {
    return address.empty() || address == "0.0.0.0" || address == "::" || address == "[::]";
}

std::string HostPart(const std::string& address) {
    // An IPv6 literal needs brackets inside a URL.
    if (address.find(':') != std::string::npos && !address.starts_with('['))
        return "[" + address + "]";
    return address;
}

std::string Url(const char* scheme, const std::string& address, int port, int usualPort) {
    std::string url = std::string(scheme) + "://" + HostPart(address);
    if (port != usualPort) url += ":" + std::to_string(port);
    return url + "/";
}

}  // namespace

ListeningSetup ReadListeningSetup(SettingsStore& settings) {
    ListeningSetup setup;
    setup.plainAddress = settings.GetSetting("Doc_HTTP_Server_IP");
    setup.plainPort = settings.GetSettingInt("Doc_HTTP_Server_PORT");
    setup.useSsl = settings.GetSettingBool("Doc_HTTP_UseSSL");
    setup.sslAddress = settings.GetSetting("Doc_HTTP_Server_IP_SSL");
    setup.sslPort = settings.GetSettingInt("Doc_HTTP_Server_PORT_SSL");
    return setup;
}

std::string VisitorAddress(const ListeningSetup& setup,
                           const std::vector<std::string>& ownAddresses) {
    // Ports outside 1 to 65535 count as unset; TLS additionally needs useSsl.
    const bool plain = setup.plainPort > 0 && setup.plainPort <= 65535;
    const bool tls = setup.useSsl && setup.sslPort > 0 && setup.sslPort <= 65535;
    if (!plain && !tls) return {};
    const std::string& bound = plain ? setup.plainAddress : setup.sslAddress;
    std::string address = bound;
    if (IsWildcard(bound)) {
        // A wildcard binding on a machine with no usable address gives no URL.
        if (ownAddresses.empty()) return {};
        address = ownAddresses.front();
    }
    return plain ? Url("http", address, setup.plainPort, 80)
                 : Url("https", address, setup.sslPort, 443);
}

bool IsLoopbackUrl(const std::string& url) {
    const std::size_t hostStart = url.find("://");
    if (hostStart == std::string::npos) return false;
    const std::string_view host = std::string_view(url).substr(hostStart + 3);
    return host.starts_with("127.") || host.starts_with("[::1]") || host.starts_with("localhost");
}

std::vector<std::string> OwnNetworkAddresses() {
    ifaddrs* list = nullptr;
    // If the interfaces cannot be read, the list is empty, so a wildcard binding yields no visitor
    // address.
    if (getifaddrs(&list) != 0) return {};
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);

    std::vector<std::string> version4;
    std::vector<std::string> version6;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // Entries with no address, interfaces that are down, and loopback interfaces are skipped.
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) version4.push_back(text);
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            // Link-local addresses need a zone a phone's browser cannot take.
            if (IN6_IS_ADDR_LINKLOCAL(&address->sin6_addr)) continue;
            if (inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text))
                version6.push_back(text);
        }
    }
    // IPv6 addresses are appended after IPv4 so that VisitorAddress's front() prefers IPv4.
    version4.insert(version4.end(), version6.begin(), version6.end());
    return version4;
}

}  // namespace tavlesrv
