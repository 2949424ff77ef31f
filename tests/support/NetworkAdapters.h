#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tavlesrv::test {

// The network adapters' hardware addresses as this machine's sysfs lists them, read here
// independently of the code under test: every interface but the loopback one (link type
// 772), by interface index, each as " xx:xx:xx:xx:xx:xx" (zeros when it has none).
inline std::string AdapterListOfThisMachine() {
    const auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        std::string word;
        in >> word;
        return word;
    };
    std::vector<std::pair<int, std::string>> adapters;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", error)) {
        if (!std::filesystem::is_directory(entry.path(), error)) continue;
        if (read(entry.path() / "type") == "772") continue;
        std::string address = read(entry.path() / "address");
        if (address.size() < 17) address = "00:00:00:00:00:00";
        adapters.emplace_back(std::stoi(read(entry.path() / "ifindex")), address.substr(0, 17));
    }
    std::sort(adapters.begin(), adapters.end());
    std::string list;
    for (const auto& adapter : adapters) list += " " + adapter.second;
    return list;
}

}  // namespace tavlesrv::test
