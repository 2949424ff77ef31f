/*
 * Gathers the host facts the program reports: an operating-system line, a local IPv4 address and a
 * list of network hardware addresses. Each fact is split into a part that reads the system
 * (os-release files, uname, the resolver, sysfs) and a pure part that parses or formats text, so
 * the parsing can be fed fixed input. OSVersionText chains OsReleaseName, ParseKernelRelease and
 * FormatOSVersion. LocalIP hands its resolved addresses to PickLocalIP. MacAddressList runs
 * NetworkAdapterAddresses, which reads each interface folder with readFile and ParseMacAddress,
 * and passes the result to FormatMacAddressList.
 */
#include "base/SystemInfo.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

namespace tavlesrv {

namespace {

// Returns the whole file as bytes, or an empty string when it cannot be opened, so callers treat a
// missing file and an empty one alike.
std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Shell-style value of an os-release line: quotes removed, backslash escapes resolved.
std::string unquote(std::string_view value) {
    // Quotes are stripped only when the value opens and closes with the same quote; a value such
    // as "'a" keeps its quote and goes through the escape loop as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        const char quote = value.front();
        value = value.substr(1, value.size() - 2);
        // As in the shell, single quotes take their content literally and no escapes are resolved.
        if (quote == '\'') return std::string(value);
    }
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash drops itself and keeps the next character, so \" becomes ". A backslash as
        // the last character has nothing after it and is kept.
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
        // A release that does not start with a digit, or a part after a dot that is not a number,
        // leaves the remaining numbers at 0.
        if (at >= release.size() || release[at] < '0' || release[at] > '9') break;
        long value = 0;
        while (at < release.size() && release[at] >= '0' && release[at] <= '9') {
            // Saturate instead of overflowing on absurd input.
            value = std::min(value * 10 + (release[at] - '0'), 999999999L);
            ++at;
        }
        number = static_cast<int>(value);
        // Anything but a dot ends the parse: "6.1.0-18-amd64" gives 6, 1, 0 and stops at "-",
        // while "5.15" gives 5, 15, 0.
        if (at >= release.size() || release[at] != '.') break;
        ++at;
    }
    return {numbers[0], numbers[1], numbers[2]};
}

std::string OsReleaseName(std::string_view osReleaseText) {
    std::string prettyName;
    std::string name;
    std::size_t start = 0;
    // Lines end at LF; a CR before the LF is dropped below, so files with CR LF ends still match
    // the keys exactly.
    while (start < osReleaseText.size()) {
        auto end = osReleaseText.find('\n', start);
        if (end == std::string_view::npos) end = osReleaseText.size();
        std::string_view line = osReleaseText.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        // Keys are compared exactly, and a later line with the same key overwrites an earlier one.
        if (key == "PRETTY_NAME") prettyName = unquote(line.substr(equals + 1));
        if (key == "NAME") name = unquote(line.substr(equals + 1));
    }
    // An empty PRETTY_NAME counts as absent and falls back to NAME.
    return !prettyName.empty() ? prettyName : name;
}

std::string OSVersionText() {
    std::string name = OsReleaseName(readFile("/etc/os-release"));
    // os-release(5): /usr/lib/os-release is the fallback when /etc has none.
    if (name.empty()) name = OsReleaseName(readFile("/usr/lib/os-release"));
    utsname system{};
    // When uname fails its fields are not used: the name may stay empty and the release parses as
    // 0.0.0.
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
    // gethostname may leave the name unterminated when it fills the buffer, so the zero at index
    // 64 ends it either way.
    host[64] = '\0';

    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type, or every address would be listed once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    // A name that does not resolve gives empty text, unlike a gethostname failure, which gives the
    // loopback address.
    if (getaddrinfo(host, nullptr, &hints, &results) != 0) return {};

    std::vector<std::string> addresses;
    for (const addrinfo* entry = results; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) addresses.push_back(text);
    }
    // By this point the strings have been copied into addresses, so the list can be released
    // before the choice is made.
    freeaddrinfo(results);
    return PickLocalIP(addresses);
}

std::string FormatMacAddressList(const std::vector<MacAddress>& addresses) {
    std::string list;
    for (const auto& a : addresses) {
        char entry[32];
        // Each entry is a space followed by six two-digit lower-case hex bytes, 18 characters in
        // all, so a non-empty list starts with a space.
        std::snprintf(entry, sizeof entry, " %.2x:%.2x:%.2x:%.2x:%.2x:%.2x", a[0], a[1], a[2], a[3],
                      a[4], a[5]);
        list += entry;
    }
    return list;
}

MacAddress ParseMacAddress(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    MacAddress address{};
    std::size_t byte = 0;
    std::size_t at = 0;
    // Each group between colons must be exactly two hex digits, or the whole address is zeros.
    // Empty text from a missing file skips the loop and also gives zeros. A seventh group is
    // parsed but not stored.
    while (at < text.size()) {
        // For the last group find returns npos, and min turns it into the end of the text.
        const std::size_t end = std::min(text.find(':', at), text.size());
        unsigned value = 0;
        const auto [next, error] = std::from_chars(text.data() + at, text.data() + end, value, 16);
        if (error != std::errc() || next != text.data() + end || end - at != 2) return {};
        if (byte < address.size()) address[byte] = static_cast<uint8_t>(value);
        ++byte;
        at = end + 1;
    }
    return address;
}

std::vector<MacAddress> NetworkAdapterAddresses(const std::string& classNetFolder) {
    struct Adapter {
        unsigned long index;
        std::string name;
        MacAddress address;
    };
    std::vector<Adapter> adapters;
    std::error_code error;
    // When the folder cannot be opened, error is set and there is nothing to visit, so the result
    // is an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(classNetFolder, error)) {
        // Besides the interfaces the folder may hold files of its own (bonding_masters).
        std::error_code kind;
        if (!entry.is_directory(kind)) continue;
        const std::string folder = entry.path().string() + "/";
        // A missing flags file reads as empty, and strtoul then gives 0, so the interface is not
        // treated as loopback.
        const unsigned long flags =
            std::strtoul(readFile((folder + "flags").c_str()).c_str(), nullptr, 16);
        if (flags & IFF_LOOPBACK) continue;
        const std::string index = readFile((folder + "ifindex").c_str());
        // An interface whose index cannot be read goes after the others.
        const unsigned long number =
            index.empty() ? ULONG_MAX : std::strtoul(index.c_str(), nullptr, 10);
        adapters.push_back({number, entry.path().filename().string(),
                            ParseMacAddress(readFile((folder + "address").c_str()))});
    }
    // Sorts by index, then by name where indexes are equal (for example several unreadable ones at
    // ULONG_MAX), so the order does not depend on the directory listing.
    std::sort(adapters.begin(), adapters.end(), [](const Adapter& a, const Adapter& b) {
        return std::tie(a.index, a.name) < std::tie(b.index, b.name);
    });
    std::vector<MacAddress> addresses;
    for (const Adapter& adapter : adapters) addresses.push_back(adapter.address);
    return addresses;
}

std::string MacAddressList(const std::string& classNetFolder) {
    return FormatMacAddressList(NetworkAdapterAddresses(classNetFolder));
}

}  // namespace tavlesrv
