#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavlesrv {

// The settings rows kept on the central server, without the server: which lines of a
// settings file are sent, compared with the rows stored there.

// One key line of a settings file with the section it stands in: lines before the first
// header have an empty category, a header without "]" counts as "STANDARD". Lines without
// "=" or with an empty key are left out. Header lines give an entry with an empty key.
struct SettingsFileLine {
    std::string category;
    std::string key;  // empty: a section header
    std::string value;
};
std::vector<SettingsFileLine> SettingsFileLines(std::string_view text);

// Whether a setting holds a password, so its value is never written to the log.
bool IsPasswordKey(std::string_view key);

// The longest value the parametervalue column holds, in characters.
inline constexpr std::size_t kParameterValueLength = 255;

// The stored value of each (category, parameter name).
using StoredParameterValues = std::map<std::pair<std::string, std::string>, std::string>;

// What one line of the settings file asks of the stored rows, in the file's order.
struct ParameterStep {
    enum class Action {
        Category,  // a section header: nothing to store
        Keep,      // the stored value is the same
        Update,    // the stored row gets the new value
        Insert,    // a new row
    };
    Action action = Action::Category;
    std::string category;
    std::string key;
    std::string value;  // cut to kParameterValueLength characters, never inside one
    bool cut = false;   // the file's value was longer
};

// The steps for a settings file's bytes (its encoding detected) against the stored rows. A
// key met twice is compared with what its first line left stored.
std::vector<ParameterStep> PlanParameterUpload(const std::string& fileBytes,
                                               StoredParameterValues stored);

}  // namespace tavlesrv
