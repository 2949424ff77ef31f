#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavlesrv {

// How a text file's bytes were read, so that "Default" writes them back the same way.
enum class EditorEncoding { Windows1252, Utf8, Utf8Bom, Utf16Le, Utf16Be, Ascii };

// A file's text for the editor: UTF-8 with "\n" line breaks, and how to write it back.
struct EditorText {
    std::string text;
    EditorEncoding encoding = EditorEncoding::Windows1252;
    bool crLf = false;  // every line break in the file was CR LF
};

// A text to encode or save where it lies (the editor's own buffer), without a copy.
struct EditorTextView {
    std::string_view text;
    EditorEncoding encoding = EditorEncoding::Windows1252;
    bool crLf = false;
};

// Files above this are refused on open rather than risking the memory of the whole program.
inline constexpr std::size_t kEditorMaxFileBytes = std::size_t{256} << 20;

// Reads the encoding from the bytes: a byte-order mark decides; without one, valid UTF-8 that
// holds non-ASCII bytes is UTF-8, anything else Windows-1252.
EditorEncoding DetectEditorEncoding(std::string_view bytes);

// Decodes a whole file. False with a message for text that is not text (NUL characters).
bool DecodeEditorText(std::string_view bytes, EditorText& out, std::string& error);

// Encodes for saving. False with a message naming the first line (counted from 1) that
// holds a character the encoding cannot hold; nothing is produced then.
bool EncodeEditorText(const EditorTextView& text, std::string& bytes, std::string& error);
bool EncodeEditorText(const EditorText& text, std::string& bytes, std::string& error);

// The encoding a save dialog name means: "Default" keeps the one the file was read in.
EditorEncoding EditorEncodingByName(std::string_view name, EditorEncoding current);

// Open and save. Both leave everything as it was on failure (the old text, the old file) and
// return a message for the user; saving replaces the file atomically. Given lineStarts, the
// load also gives where each line of the text starts (0 and the byte after each "\n") when
// it found them on its way, which it does for UTF-8 and ASCII files with LF line breaks;
// else lineStarts is left empty.
bool LoadEditorFile(const std::string& path, EditorText& out, std::string& error,
                    std::vector<std::size_t>* lineStarts = nullptr);
bool SaveEditorFile(const std::string& path, const EditorTextView& text, std::string& error);
bool SaveEditorFile(const std::string& path, const EditorText& text, std::string& error);

}  // namespace tavlesrv
