// The settings file reader and writer: read, write, read again; the second read equals the
// first. The tail of the input (after a NUL) is a value written with Set() before the write.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/IniDocument.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace tavlesrv;

namespace {

bool SameLines(const IniDocument::Section& a, const IniDocument::Section& b) {
    if (a.name != b.name || a.lines.size() != b.lines.size()) return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        const IniDocument::Line& x = a.lines[i];
        const IniDocument::Line& y = b.lines[i];
        if (x.isKey != y.isKey || x.key != y.key || x.value != y.value) return false;
    }
    return true;
}

void CheckSameDocument(const IniDocument& first, const IniDocument& second) {
    FUZZ_CHECK(first.Sections().size() == second.Sections().size());
    for (std::size_t i = 0; i < first.Sections().size(); ++i)
        FUZZ_CHECK(SameLines(first.Sections()[i], second.Sections()[i]));
}

// What a value reads back as: one line, without the blanks the format strips at its ends.
std::string Stored(std::string_view value) {
    std::string line(value);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    const auto kept = [](char c) { return static_cast<unsigned char>(c) > 0x20; };
    const auto first = std::find_if(line.begin(), line.end(), kept);
    const auto last = std::find_if(line.rbegin(), line.rend(), kept).base();
    return first < last ? std::string(first, last) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view value;
    bool set = false;
    if (const std::size_t nul = input.find('\0'); nul != std::string_view::npos) {
        value = input.substr(nul + 1);
        input = input.substr(0, nul);
        set = true;
    }

    IniDocument first = IniDocument::Parse(input);
    if (set) {
        first.Set("Dokumentserver", "Doc_HTTP_Server_Root", value);
        const std::string* found = first.Find("dokumentserver", "doc_http_server_root");
        FUZZ_CHECK(found != nullptr);
    }
    const std::string written = first.Serialize();
    const IniDocument second = IniDocument::Parse(written);
    if (set) {
        // The value as the format keeps it; the rest of the document exactly.
        const std::string* found = second.Find("Dokumentserver", "Doc_HTTP_Server_Root");
        FUZZ_CHECK(found != nullptr && *found == Stored(value));
        first.Set("Dokumentserver", "Doc_HTTP_Server_Root", Stored(value));
    }
    CheckSameDocument(first, second);
    FUZZ_CHECK(second.Serialize() == first.Serialize());
    return 0;
}
