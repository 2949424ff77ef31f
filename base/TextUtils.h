#pragma once

#include <string>
#include <string_view>

#include "base/Clock.h"
#include "base/StringUtils.h"

namespace tavlesrv {

// Separators of the program's date and time texts. The clock writes the fixed Norwegian
// forms (dd.mm.yyyy, HH:MM:SS) whatever the locale, so there is nothing to detect.
constexpr char TimeSeparator() { return ':'; }
constexpr char DateSeparator() { return '.'; }

// The date as "dd.mm.yyyy".
std::string DateText10(const DateTime& date);
// Pads a short date such as "1.2.24" to ten characters ("01.02.2024"); a text that cannot
// be brought to that form is returned unchanged.
std::string DateText10FromText(std::string shortDateText, char separator);

// Turns what a user typed as a time ("8", "930", "kl. 8") into "HH:MM".
std::string NormaliseTime(std::string_view text);
std::string NormaliseTime(std::string_view text, char separator);

// Replaces everything after the first "." of the text by the extension (given without a
// dot); a text without "." gets "." + extension.
std::string ChangeExtension(std::string_view fileName, std::string_view extension);

// Upper-case extension without dots: ".jpeg" -> "JPEG".
std::string ExtensionKey(std::string_view extension);
bool IsCadFile(std::string_view extension);
bool IsPictureFile(std::string_view extension);
bool IsOfficeFile(std::string_view extension);

}  // namespace tavlesrv
