#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "settings/SettingsStore.h"

namespace tavlesrv {

// A named server of one kind, kept in the settings section "SERVER-SETTING-" + kind.
struct ServerProfile {
    std::string name;
    std::string server;
    std::string folder;
    std::string username;
    std::string password;  // plain text here, scrambled in the file
    std::string port;
    bool ssl = false;
};

std::string ServerProfileSection(std::string_view kind);
// The kind's port when the field is left empty; empty for kinds without one.
std::string DefaultServerPort(std::string_view kind);

// Both select the kind's section and the standard section again afterwards.
ServerProfile ReadServerProfile(SettingsStore& store, std::string_view kind);
// Stores every field; an empty port becomes the kind's default.
void WriteServerProfile(SettingsStore& store, std::string_view kind, ServerProfile profile);

// The maker's public download server of the default FTP profile.
inline constexpr const char* kDefaultFtpServer = "ftp.solbrekk.no";
ServerProfile DefaultFtpProfile();

}  // namespace tavlesrv
