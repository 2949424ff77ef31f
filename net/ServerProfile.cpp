/*
 * Reads and writes one server profile per kind, each in its own settings section named from the
 * kind. The password is scrambled on the way out and unscrambled on the way in. Both calls hold
 * the store's lock across the section selection, the field accesses and the return to the standard
 * section. Kinds in the port table get a default port when the profile leaves the port empty.
 */
#include "net/ServerProfile.h"

#include <mutex>
#include <utility>

#include "settings/PasswordScrambler.h"

namespace tavlesrv {

std::string ServerProfileSection(std::string_view kind) {
    return "SERVER-SETTING-" + std::string(kind);
}

std::string DefaultServerPort(std::string_view kind) {
    struct KindPort {
        std::string_view kind;
        const char* port;
    };
    // Matching is exact, so unknown kinds and lowercase spellings such as "ftp" return an empty
    // port, and WriteServerProfile then stores an empty port.
    static constexpr KindPort kPorts[] = {{"FTP", "21"},  {"HTTP", "80"}, {"LOG", "80"},
                                          {"CFG", "21"},  {"SMB", "445"}, {"MAIL", "80"},
                                          {"RDP", "3389"}};
    for (const auto& entry : kPorts)
        if (entry.kind == kind) return entry.port;
    return {};
}

ServerProfile ReadServerProfile(SettingsStore& store, std::string_view kind) {
    std::lock_guard lock(store);
    store.SelectSection(ServerProfileSection(kind));
    ServerProfile profile;
    profile.name = store.GetSetting("name");
    profile.server = store.GetSetting("server");
    profile.folder = store.GetSetting("folder");
    profile.username = store.GetSetting("username");
    profile.password = UnscramblePassword(store.GetSetting("password"));
    profile.port = store.GetSetting("port");
    profile.ssl = store.GetSettingBool("SSL");
    store.SelectStandardSection();
    return profile;
}

void WriteServerProfile(SettingsStore& store, std::string_view kind, ServerProfile profile) {
    // Done on the by-value copy, so the caller's profile keeps its empty port while the stored one
    // gets the default.
    if (profile.port.empty()) profile.port = DefaultServerPort(kind);
    std::lock_guard lock(store);
    store.SelectSection(ServerProfileSection(kind));
    store.PutSetting("name", profile.name);
    store.PutSetting("server", profile.server);
    store.PutSetting("folder", profile.folder);
    store.PutSetting("username", profile.username);
    store.PutSetting("password", ScramblePassword(profile.password));
    store.PutSetting("port", profile.port);
    store.PutSettingBool("SSL", profile.ssl);
    store.SelectStandardSection();
}

ServerProfile DefaultFtpProfile() {
    ServerProfile profile;
    profile.name = "Solbrekk FTP-server";
    profile.server = kDefaultFtpServer;
    profile.username = "anonymous";
    profile.password = "anonymous";
    profile.port = "21";
    return profile;
}

}  // namespace tavlesrv
