#pragma once

#include <string>
#include <vector>

namespace tavlesrv {

struct SettingDefault {
    const char* key;
    std::string value;
};

// The package's first-run settings, in the order a new settings file receives them.
std::vector<SettingDefault> FirstRunDefaults(char timeSeparator);

}  // namespace tavlesrv
