#include "ui/tools/EditorFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "base/FileIO.h"
#include "base/TextCodec.h"
#include "ui/tools/Utf8Scan.h"

namespace tavlesrv {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool IsValidUtf8(std::string_view bytes, bool& hasNonAscii) {
    const Utf8Scan scan = ScanUtf8(bytes, false);
    hasNonAscii = scan.nonAscii;
    return scan.valid;
}

void AppendUtf16(std::string& out, char32_t c, bool bigEndian) {
    auto unit = [&](unsigned u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        if (bigEndian) {
            out += hi;
            out += lo;
        } else {
            out += lo;
            out += hi;
        }
    };
    if (c >= 0x10000) {
        c -= 0x10000;
        unit(0xD800 + static_cast<unsigned>(c >> 10));
        unit(0xDC00 + static_cast<unsigned>(c & 0x3FF));
    } else {
        unit(static_cast<unsigned>(c));
    }
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unitAt = [&](std::size_t i) {
        const unsigned a = static_cast<unsigned char>(bytes[i]);
        const unsigned b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unitAt(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const unsigned low = unitAt(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    if (bytes.size() % 2 != 0)
        AppendUtf8(out, 0xFFFD);
    return out;
}

// "\r\n" -> "\n" only when every line break of the file is CR LF, so a file with mixed
// breaks keeps each as it was. The first LF without a CR ends the look.
void TakeLineBreaks(std::string& text, bool& crLf) {
    std::size_t lf = 0;
    for (const char* at = text.data(); const char* end = text.data() + text.size();) {
        const auto* hit = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (!hit)
            break;
        if (hit == text.data() || hit[-1] != '\r') {
            crLf = false;
            return;
        }
        ++lf;
        at = hit + 1;
    }
    crLf = lf > 0;
    if (!crLf)
        return;
    // In place: each line moves down by the CRs taken out before it.
    std::size_t write = 0;
    for (std::size_t read = 0; read < text.size();) {
        const auto* hit = static_cast<const char*>(
            std::memchr(text.data() + read, '\n', text.size() - read));
        const std::size_t end = hit ? static_cast<std::size_t>(hit - text.data()) : text.size();
        const std::size_t keep = hit ? end - 1 : end;  // without the CR
        std::memmove(text.data() + write, text.data() + read, keep - read);
        write += keep - read;
        if (hit)
            text[write++] = '\n';
        read = hit ? end + 1 : end;
    }
    text.resize(write);
}

std::string LineMessage(std::string_view text, std::size_t at, std::string_view encodingName) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n')
            ++line;
    return "Line " + std::to_string(line) + " holds a character that " + std::string(encodingName) +
           " cannot hold; nothing was saved.";
}

}  // namespace

namespace {

// The encoding a byte-order mark names, if the bytes start with one.
std::optional<EditorEncoding> MarkedEncoding(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark))
        return EditorEncoding::Utf8Bom;
    if (bytes.starts_with(kUtf16LeMark))
        return EditorEncoding::Utf16Le;
    if (bytes.starts_with(kUtf16BeMark))
        return EditorEncoding::Utf16Be;
    return std::nullopt;
}

}  // namespace

EditorEncoding DetectEditorEncoding(std::string_view bytes) {
    if (const auto marked = MarkedEncoding(bytes))
        return *marked;
    bool hasNonAscii = false;
    return IsValidUtf8(bytes, hasNonAscii) && hasNonAscii ? EditorEncoding::Utf8
                                                          : EditorEncoding::Windows1252;
}

namespace {

// Decodes bytes the caller gives away: UTF-8 keeps them without a copy.
bool DecodeOwnedText(std::string&& bytes, EditorText& out, std::string& error,
                     std::vector<std::size_t>* lineStarts) {
    EditorText read;
    // Without a byte-order mark one pass tells UTF-8 from Windows-1252 and, for a text that
    // stays as read, finds its lines and any NUL byte too.
    Utf8Scan scan;
    bool scanned = false;
    if (const auto marked = MarkedEncoding(bytes)) {
        read.encoding = *marked;
    } else {
        scan = ScanUtf8(bytes, lineStarts != nullptr);
        scanned = scan.valid;
        read.encoding = scan.valid && scan.nonAscii ? EditorEncoding::Utf8 : EditorEncoding::Windows1252;
    }
    switch (read.encoding) {
    case EditorEncoding::Utf8Bom: read.text.assign(bytes, kUtf8Mark.size()); break;
    case EditorEncoding::Utf8: read.text = std::move(bytes); break;
    case EditorEncoding::Utf16Le: read.text = DecodeUtf16(std::string_view(bytes).substr(2), false); break;
    case EditorEncoding::Utf16Be: read.text = DecodeUtf16(std::string_view(bytes).substr(2), true); break;
    case EditorEncoding::Windows1252:
    case EditorEncoding::Ascii:
        // ASCII is the same bytes in both.
        read.text = scanned ? std::move(bytes) : Cp1252ToUtf8(bytes);
        break;
    }
    if (scanned && lineStarts ? scan.nul
                              : std::memchr(read.text.data(), '\0', read.text.size()) != nullptr) {
        error = "This is not a text file (it holds NUL characters); it was not opened.";
        return false;
    }
    TakeLineBreaks(read.text, read.crLf);
    if (lineStarts) {
        lineStarts->clear();
        if (scanned && !read.crLf)
            lineStarts->swap(scan.lineStarts);
    }
    out = std::move(read);
    return true;
}

}  // namespace

bool DecodeEditorText(std::string_view bytes, EditorText& out, std::string& error) {
    return DecodeOwnedText(std::string(bytes), out, error, nullptr);
}

namespace {

// Encodes the text's characters from byte from to byte to (both at character starts) and
// appends them to out. False with the message naming the line of the first character the
// encoding cannot hold.
bool EncodeRange(const EditorTextView& text, std::size_t from, std::size_t to, std::string& out,
                 std::string& error) {
    const bool utf16 = text.encoding == EditorEncoding::Utf16Le || text.encoding == EditorEncoding::Utf16Be;
    const bool bigEndian = text.encoding == EditorEncoding::Utf16Be;
    const std::string_view source = text.text;
    for (std::size_t pos = from; pos < to;) {
        char32_t c = static_cast<unsigned char>(source[pos]);
        std::size_t length = 1;
        if (c >= 0x80) {
            length = DecodeUtf8Sequence(source, pos, c);
            if (length == 0) {  // not from this program's own decoding; keep the byte's letter
                c = Cp1252ToCodePoint(static_cast<unsigned char>(source[pos]));
                length = 1;
            }
        }
        if (c == '\n' && text.crLf) {
            if (utf16)
                AppendUtf16(out, '\r', bigEndian);
            else
                out += '\r';
        }
        switch (text.encoding) {
        case EditorEncoding::Utf8:
        case EditorEncoding::Utf8Bom: AppendUtf8(out, c); break;
        case EditorEncoding::Utf16Le:
        case EditorEncoding::Utf16Be: AppendUtf16(out, c, bigEndian); break;
        case EditorEncoding::Ascii:
            if (c >= 0x80) {
                error = LineMessage(source, pos, "ASCII");
                return false;
            }
            out += static_cast<char>(c);
            break;
        case EditorEncoding::Windows1252: {
            const int byte = CodePointToCp1252(c);
            if (byte < 0) {
                error = LineMessage(source, pos, "Windows-1252");
                return false;
            }
            out += static_cast<char>(byte);
            break;
        }
        }
        pos += length;
    }
    return true;
}

// UTF-8 to UTF-8 is the bytes themselves (with CR before each LF for a CR LF file), when
// they are valid UTF-8; anything else goes through EncodeRange.
bool IsUtf8AsItIs(const EditorTextView& text, std::string_view range) {
    bool hasNonAscii = false;
    return (text.encoding == EditorEncoding::Utf8 || text.encoding == EditorEncoding::Utf8Bom) &&
           IsValidUtf8(range, hasNonAscii);
}

void AppendWithCrLf(std::string_view range, std::string& out) {
    for (std::size_t at = 0; at < range.size();) {
        const std::size_t lf = range.find('\n', at);
        if (lf == std::string_view::npos) {
            out.append(range.substr(at));
            break;
        }
        out.append(range.substr(at, lf - at));
        out += "\r\n";
        at = lf + 1;
    }
}

std::string_view ByteOrderMark(EditorEncoding encoding) {
    switch (encoding) {
    case EditorEncoding::Utf8Bom: return kUtf8Mark;
    case EditorEncoding::Utf16Le: return kUtf16LeMark;
    case EditorEncoding::Utf16Be: return kUtf16BeMark;
    default: return {};
    }
}

// Calls part(from, to) for pieces of about a megabyte of the text, cut between characters.
// Stops at the first part that returns false.
template <typename Part>
bool EachPiece(std::string_view text, Part part) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t to = std::min(from + kPiece, text.size());
        while (to < text.size() && to > from + 1 &&
               (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80)
            --to;
        if (!part(from, to))
            return false;
        from = to;
    }
    return true;
}

}  // namespace

bool EncodeEditorText(const EditorText& text, std::string& bytes, std::string& error) {
    return EncodeEditorText(EditorTextView{text.text, text.encoding, text.crLf}, bytes, error);
}

bool EncodeEditorText(const EditorTextView& text, std::string& bytes, std::string& error) {
    std::string out;
    out.reserve(text.text.size() + text.text.size() / 8 + 4);
    out += ByteOrderMark(text.encoding);
    if (!EncodeRange(text, 0, text.text.size(), out, error))
        return false;
    bytes.swap(out);
    return true;
}

EditorEncoding EditorEncodingByName(std::string_view name, EditorEncoding current) {
    if (name == "Default")
        return current;
    if (name == "ASCII")
        return EditorEncoding::Ascii;
    if (name == "BigEndianUnicode")
        return EditorEncoding::Utf16Be;
    if (name == "Unicode")
        return EditorEncoding::Utf16Le;
    if (name == "UTF-8")
        return EditorEncoding::Utf8;
    return EditorEncoding::Windows1252;
}

bool LoadEditorFile(const std::string& path, EditorText& out, std::string& error,
                    std::vector<std::size_t>* lineStarts) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<unsigned long long>(info.st_size) > kEditorMaxFileBytes) {
        error = "The file " + path + " is too large for the editor (" +
                std::to_string(info.st_size >> 20) + " MB); it was not opened.";
        return false;
    }
    std::string bytes;
    if (std::error_code ec = ReadWholeFile(path, bytes)) {
        error = "Could not open " + path + ": " + ec.message();
        return false;
    }
    std::string why;
    if (!DecodeOwnedText(std::move(bytes), out, why, lineStarts)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

bool SaveEditorFile(const std::string& path, const EditorText& text, std::string& error) {
    return SaveEditorFile(path, EditorTextView{text.text, text.encoding, text.crLf}, error);
}

bool SaveEditorFile(const std::string& path, const EditorTextView& text, std::string& error) {
    // Text the encoding cannot hold is refused before anything is written: a first pass for
    // the encodings that cannot hold every character.
    if (text.encoding == EditorEncoding::Windows1252 || text.encoding == EditorEncoding::Ascii) {
        std::string scratch;
        if (!EachPiece(text.text, [&](std::size_t from, std::size_t to) {
                scratch.clear();
                return EncodeRange(text, from, to, scratch, error);
            }))
            return false;
    }
    // Then the file is written a piece at a time, never a second copy of the whole text.
    const std::error_code ec = WriteFileAtomically(path, [&](int fd) {
        std::error_code written = WriteAll(fd, ByteOrderMark(text.encoding));
        std::string piece;
        EachPiece(text.text, [&](std::size_t from, std::size_t to) {
            if (written)
                return false;
            const std::string_view range = text.text.substr(from, to - from);
            piece.clear();
            if (!IsUtf8AsItIs(text, range)) {
                std::string unused;
                EncodeRange(text, from, to, piece, unused);
            } else if (text.crLf) {
                AppendWithCrLf(range, piece);
            } else {
                // Straight from the text: no copy at all.
                written = WriteAll(fd, range);
                return !written;
            }
            written = WriteAll(fd, piece);
            return !written;
        });
        return written;
    });
    if (ec) {
        error = "Could not save " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace tavlesrv
