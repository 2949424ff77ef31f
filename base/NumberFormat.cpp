#include "base/NumberFormat.h"

#include <charconv>

namespace tavlesrv {

std::string FormatNumber(double value, int width, int decimals) {
    // to_chars, unlike printf, never takes the decimal point from the locale a toolkit set.
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                            std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string();
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

}  // namespace tavlesrv
