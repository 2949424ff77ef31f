// The Windows-1252 and byte-order-mark codec, both ways.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/TextCodec.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace tavlesrv;
using tavlesrv::fuzz::IsValidUtf8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // Every code page byte survives the trip through UTF-8.
    const std::string utf8 = Cp1252ToUtf8(input);
    FUZZ_CHECK(IsValidUtf8(utf8));
    FUZZ_CHECK(Utf8ToCp1252(utf8) == input);

    // Any bytes read as UTF-8 give valid UTF-8; valid UTF-8 comes back unchanged.
    const std::string cleaned = CodePointsToUtf8(Utf8ToCodePoints(input));
    FUZZ_CHECK(IsValidUtf8(cleaned));
    if (IsValidUtf8(input)) FUZZ_CHECK(cleaned == input);
    const std::string narrowed = Utf8ToCp1252(input);
    FUZZ_CHECK(narrowed.size() <= input.size());

    // A file in any of the encodings decodes to valid UTF-8, and that text written back with
    // the same mark and read again is the same text (the code page only for what it holds).
    const FileEncoding detected = DetectEncoding(input);
    const std::string text = DecodeFile(input, detected);
    FUZZ_CHECK(IsValidUtf8(text));
    for (const FileEncoding encoding : {FileEncoding::Windows1252, FileEncoding::Utf8Bom,
                                        FileEncoding::Utf16LeBom, FileEncoding::Utf16BeBom}) {
        const std::string file = EncodeFile(text, encoding);
        const FileEncoding again = DetectEncoding(file);
        if (encoding != FileEncoding::Windows1252) {
            FUZZ_CHECK(again == encoding);
            FUZZ_CHECK(DecodeFile(file, again) == text);
        } else if (again == FileEncoding::Windows1252 &&
                   Cp1252ToUtf8(Utf8ToCp1252(text)) == text) {
            FUZZ_CHECK(DecodeFile(file, again) == text);
        }
    }
    return 0;
}
