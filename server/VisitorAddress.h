#pragma once

#include <string>
#include <vector>

#include "settings/SettingsStore.h"

namespace tavlesrv {

// Where the listener waits, as the settings give it at activation.
struct ListeningSetup {
    std::string plainAddress;
    int plainPort = 0;
    bool useSsl = false;
    std::string sslAddress;
    int sslPort = 0;
};

ListeningSetup ReadListeningSetup(SettingsStore& settings);

// The address a phone on the company network opens to reach the server: the plain binding
// (the TLS one when there is no plain port), on the bound address, or on the first of the
// machine's own addresses when the binding takes every address. Empty when the setup gives
// no reachable port.
std::string VisitorAddress(const ListeningSetup& setup,
                           const std::vector<std::string>& ownAddresses);

// True for an address of VisitorAddress on 127.x.x.x or ::1: only this machine reaches it.
bool IsLoopbackUrl(const std::string& url);

// The machine's IPv4 addresses other than loopback, in interface order; IPv6 ones follow.
std::vector<std::string> OwnNetworkAddresses();

}  // namespace tavlesrv
