#pragma once

#include <string>
#include <string_view>

namespace tavlesrv {

// Text inside the program is UTF-8; files of the package are Windows-1252 unless a
// byte-order mark names another encoding.
enum class FileEncoding { Windows1252, Utf8Bom, Utf16LeBom, Utf16BeBom };

// Windows-1252 byte -> UTF-8. The five bytes Windows-1252 leaves undefined map to the
// C1 control of the same value, as Windows does, so every byte survives a round trip.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 -> Windows-1252. Characters the code page cannot hold become "?".
std::string Utf8ToCp1252(std::string_view text);
// The same appended to out (the log writes thousands of lines a second).
void AppendUtf8AsCp1252(std::string& out, std::string_view text);

// Unicode code point of a Windows-1252 byte, and back (-1 when not representable).
char32_t Cp1252ToCodePoint(unsigned char byte);
int CodePointToCp1252(char32_t codePoint);

// Decodes the UTF-8 sequence at text[pos]: its length, or 0 when it is not valid UTF-8
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t DecodeUtf8Sequence(std::string_view text, std::size_t pos, char32_t& codePoint);

// UTF-8 <-> code points. Invalid UTF-8 bytes decode as their Windows-1252 character,
// so a stray 8-bit byte is never lost.
std::u32string Utf8ToCodePoints(std::string_view text);
std::string CodePointsToUtf8(std::u32string_view codePoints);
void AppendUtf8(std::string& out, char32_t codePoint);

// Whole-file helpers: detect the mark, decode to UTF-8, and encode back with the same mark.
FileEncoding DetectEncoding(std::string_view bytes);
std::string DecodeFile(std::string_view bytes, FileEncoding encoding);
std::string EncodeFile(std::string_view text, FileEncoding encoding);

}  // namespace tavlesrv
