/*
 * Helpers for date and time texts, file names and extension kinds. DateText10FromText pads a short
 * date step by step (day, then month, then century) and falls back to its input when the result is
 * not ten characters. NormaliseTime keeps only digits and the separator and pads by the number
 * left. The three extension tests bring the extension to a key through ExtensionKey and look it up
 * in a fixed list.
 */
#include "base/TextUtils.h"

#include <algorithm>
#include <iterator>

#include "base/StringUtils.h"

namespace tavlesrv {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool charAt(const std::string& text, std::size_t index, char wanted) {
    return index < text.size() && text[index] == wanted;
}

// Only the length and the two separator positions are checked; the other characters are not tested
// for digits.
bool isTenCharacterDate(const std::string& text, char separator) {
    return text.size() == 10 && text[2] == separator && text[5] == separator;
}

bool allDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), isDigit); }

// A linear search that compares each string_view entry with the key.
template <std::size_t N>
bool contains(const std::string_view (&list)[N], const std::string& key) {
    return std::find(std::begin(list), std::end(list), key) != std::end(list);
}

constexpr std::string_view kCadExtensions[] = {"DWG", "DXF",   "DWB",  "STP", "STEP",
                                               "SMC", "NWD",   "DWFX", "IGS", "ORD",
                                               "IFC", "IPDIA", "3FM",  "AFM", "OBJ"};
constexpr std::string_view kPictureExtensions[] = {"JPG", "JPEG", "PNG", "TIF",  "TIFF", "BMP",
                                                   "XCF", "PSD",  "GIF", "HEIC", "JFIF"};
constexpr std::string_view kOfficeExtensions[] = {"XLS", "XLSX", "DOC", "DOCS", "PPT", "XLSM",
                                                  "ODG", "ODB",  "ODS", "ODP",  "ODT"};

}  // namespace

std::string DateText10FromText(std::string shortDateText, char separator) {
    if (isTenCharacterDate(shortDateText, separator)) return shortDateText;
    std::string text = shortDateText;
    // Trace of "1.2.24": a zero goes before the day ("01.2.24"), then before the month
    // ("01.02.24"), then the eight characters get "20" at position 6, giving "01.02.2024".
    if (charAt(text, 1, separator)) text.insert(0, "0");
    if (!isTenCharacterDate(text, separator) && charAt(text, 4, separator)) text.insert(3, "0");
    // A two-digit year is taken to be in this century.
    if (!isTenCharacterDate(text, separator) && text.size() == 8) text.insert(6, "20");
    // A text the steps cannot bring to ten characters, such as "12.3", is returned as it came.
    return isTenCharacterDate(text, separator) ? text : shortDateText;
}

std::string DateText10(const DateTime& date) {
    return DateText10FromText(FormatDate(date), DateSeparator());
}

std::string NormaliseTime(std::string_view text, char separator) {
    const std::string sep(1, separator);
    // An empty text is midnight, "00:00".
    if (text.empty()) return "00" + sep + "00";

    std::string cleaned;
    // Everything but digits and the separator is dropped, so "kl. 8" becomes "8" and then "08:00".
    for (const char c : text) {
        if (isDigit(c) || c == separator) cleaned += c;
    }

    if (cleaned.size() == 1 && cleaned[0] >= '1' && cleaned[0] <= '9') {
        return "0" + cleaned + sep + "00";
    }
    if (cleaned.size() == 2 && allDigits(cleaned)) return cleaned + sep + "00";
    // Three digits are read as H plus MM: "930" gives "09:30", and "0930" takes the four-digit
    // branch below to the same result.
    if (cleaned.size() == 3 && cleaned[0] >= '1' && cleaned[0] <= '9' && allDigits(cleaned)) {
        return "0" + cleaned.substr(0, 1) + sep + cleaned.substr(1);
    }
    if (cleaned.size() == 4 && allDigits(cleaned)) {
        return cleaned.substr(0, 2) + sep + cleaned.substr(2);
    }
    // Any other form is returned as cleaned: "9:30" has the separator, so it is not all digits and
    // stays "9:30".
    return cleaned;
}

std::string NormaliseTime(std::string_view text) { return NormaliseTime(text, TimeSeparator()); }


std::string ChangeExtension(std::string_view fileName, std::string_view extension) {
    // The first dot of the whole text, folders included: the package has always done so.
    const auto dot = fileName.find('.');
    if (dot == std::string_view::npos) return std::string(fileName) + "." + std::string(extension);
    // Everything from the first dot on is replaced: "data.tar.gz" with "pdf" gives "data.pdf".
    return std::string(fileName.substr(0, dot + 1)) + std::string(extension);
}

std::string ExtensionKey(std::string_view extension) {
    std::string key;
    key.reserve(extension.size());
    for (const char c : extension) {
        if (c == '.') continue;
        // Dots are dropped wherever they are and only ASCII a to z are raised, so "j.p.g" gives
        // "JPG" while bytes of UTF-8 letters pass unchanged.
        key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return key;
}

// Because of the key, ".dwg", "dwg" and "DWG" all match.
bool IsCadFile(std::string_view extension) {
    return contains(kCadExtensions, ExtensionKey(extension));
}

bool IsPictureFile(std::string_view extension) {
    return contains(kPictureExtensions, ExtensionKey(extension));
}

bool IsOfficeFile(std::string_view extension) {
    return contains(kOfficeExtensions, ExtensionKey(extension));
}

}  // namespace tavlesrv
