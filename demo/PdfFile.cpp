/*
 * Builds a one-page PDF by hand. PdfPage's drawing methods append PDF content operators to
 * m_content, and Build wraps that stream in a fixed set of seven objects, a cross-reference table
 * and a trailer. Text is stored as Windows-1252 bytes, converted from UTF-8 by ToCp1252, to match
 * the WinAnsiEncoding fonts. The title is written as UTF-16BE so any character survives. Build is
 * const and can be called after drawing without changing the page.
 */
#include "PdfFile.h"

#include <cstdint>
#include <cstdio>

namespace demo {

namespace {

// Decodes UTF-8 by the lead byte alone. The count of continuation bytes comes from its top bits,
// and six bits are taken from each following byte without further checks. For "ø", the bytes C3 B8
// give (0x03 << 6) | 0x38 = 0xF8. A sequence cut short at the end keeps the bits read so far.
std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        ++i;
        for (; extra > 0 && i < text.size(); --extra, ++i)
            c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        out += c;
    }
    return out;
}

// Formats a PDF number with at most two decimals and no trailing zeros. 0.8 gives "0.8", 10 gives
// "10.00" and then "10"; the while loop stops at the dot because %.2f always writes one.
std::string Number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string s = buffer;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// A PDF literal string of Windows-1252 bytes.
std::string Literal(std::string_view cp1252) {
    // Escapes parentheses and backslashes with a backslash. Control bytes and every byte from 0x80
    // up become three-digit octal escapes, so 0x96 is written as \226 and the content stream stays
    // plain ASCII.
    std::string out = "(";
    for (const char ch : cp1252) {
        const auto b = static_cast<unsigned char>(ch);
        if (ch == '(' || ch == ')' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20 || b >= 0x80) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\%03o", b);
            out += buffer;
        } else {
            out += ch;
        }
    }
    return out + ")";
}

// Helvetica advance widths (1/1000 em) for the characters amounts are made of.
double TextWidth(std::string_view cp1252, double size, bool bold) {
    // Sums a fixed width per character and scales it by size/1000. Any character not listed counts
    // as 556, so widths of words are estimates. Ten-point "120" gives 3 × 556 × 10 / 1000 = 16.68
    // points.
    double units = 0;
    for (const char ch : cp1252) {
        if (ch >= '0' && ch <= '9')
            units += 556;
        else if (ch == ' ' || ch == ',' || ch == '.')
            units += 278;
        else if (ch == '-')
            units += 333;
        else if (ch == 'k')
            units += bold ? 556 : 500;
        else if (ch == 'r')
            units += bold ? 389 : 333;
        else
            units += 556;
    }
    return units * size / 1000;
}

}  // namespace

// Decodes to code points and keeps those below 0x80 and from 0xA0 to 0xFF as single bytes, since
// Windows-1252 matches Unicode in those ranges.
std::string ToCp1252(std::string_view utf8) {
    std::string out;
    for (const char32_t c : DecodeUtf8(utf8)) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        // The 0x80–0x9F range of Windows-1252 holds typographic characters. The listed ones get
        // their byte, and anything else, including the C1 control code points, becomes '?'.
        switch (c) {
            case U'€':
                out += '\x80';
                break;
            case U'‚':
                out += '\x82';
                break;
            case U'„':
                out += '\x84';
                break;
            case U'…':
                out += '\x85';
                break;
            case U'‘':
                out += '\x91';
                break;
            case U'’':
                out += '\x92';
                break;
            case U'“':
                out += '\x93';
                break;
            case U'”':
                out += '\x94';
                break;
            case U'•':
                out += '\x95';
                break;
            case U'–':
                out += '\x96';
                break;
            case U'—':
                out += '\x97';
                break;
            default:
                out += '?';
        }
    }
    return out;
}

// Each call is a self-contained BT ... ET block, so Td places the text at (x, y) absolutely. F1
// and F2 name the regular and bold fonts that Build declares in the page resources.
void PdfPage::Text(double x, double y, double size, bool bold, std::string_view utf8) {
    m_content += "BT /" + std::string(bold ? "F2 " : "F1 ") + Number(size) + " Tf " + Number(x) +
                 " " + Number(y) + " Td " + Literal(ToCp1252(utf8)) + " Tj ET\n";
}

void PdfPage::TextRight(double x, double y, double size, bool bold, std::string_view utf8) {
    // Shifts the start left by the estimated width so the text ends near x. The width is measured
    // on the same Windows-1252 bytes that Text writes.
    Text(x - TextWidth(ToCp1252(utf8), size, bold), y, size, bold, utf8);
}

double PdfPage::Paragraph(double x, double y, double size, const std::vector<std::string>& lines) {
    // Empty lines draw nothing but still move down one step of 1.45 × size, so at 11 points each
    // line sits 15.95 points below the previous one.
    for (const std::string& line : lines) {
        if (!line.empty()) Text(x, y, size, false, line);
        y -= size * 1.45;
    }
    // Returns the baseline where a following line would go.
    return y;
}

// Sets the line width and strokes one segment. The width is not wrapped in q/Q, so it stays in
// effect for later strokes on the page.
void PdfPage::Line(double x1, double y1, double x2, double y2, double width) {
    m_content += Number(width) + " w " + Number(x1) + " " + Number(y1) + " m " + Number(x2) + " " +
                 Number(y2) + " l S\n";
}

void PdfPage::GreyBox(double x, double y, double width, double height) {
    // q and Q save and restore the graphics state, so the 0.9 grey fill does not carry over to the
    // text drawn after the box.
    m_content += "q 0.9 g " + Number(x) + " " + Number(y) + " " + Number(width) + " " +
                 Number(height) + " re f Q\n";
}

std::string PdfPage::Build(std::string_view title) const {
    // The title as UTF-16BE with a byte order mark, good for any character.
    std::string titleHex = "<FEFF";
    // Code points above 0xFFFF become a surrogate pair. U+1F600 gives v = 0xF600, a high unit of
    // 0xD83D and a low unit of 0xDE00.
    for (const char32_t c : DecodeUtf8(title)) {
        char buffer[16];
        if (c > 0xFFFF) {
            const char32_t v = c - 0x10000;
            std::snprintf(buffer, sizeof buffer, "%04X%04X",
                          0xD800 + static_cast<unsigned>(v >> 10),
                          0xDC00 + static_cast<unsigned>(v & 0x3FF));
        } else {
            std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
        }
        titleHex += buffer;
    }
    titleHex += ">";

    // Object numbers come from position, so "2 0 R" means the second entry. Reordering this list
    // breaks every reference and the /Root and /Info numbers in the trailer. /Length is the byte
    // count of m_content, which sits between stream and endstream.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R "
        "/F2 6 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(m_content.size()) + " >>\nstream\n" + m_content +
            "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        "<< /Title " + titleHex + " /Producer (Kvernstad Demo AS) >>",
    };

    // The second line's bytes above 127 mark the file as binary.
    std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    // offsets[i] is the byte position of object i + 1, which the cross-reference table needs.
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    // Object 0 is the required free entry. Each entry is exactly 20 bytes, which is why the lines
    // end in \r\n.
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n";
    for (const std::size_t offset : offsets) {
        char entry[32];
        // %010zu pads the byte offset to the ten digits an entry needs.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
        file += entry;
    }
    // startxref gives the byte offset of the xref keyword, so a reader can find the table from the
    // end of the file.
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
            " /Root 1 0 R /Info 7 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return file;
}

}  // namespace demo
