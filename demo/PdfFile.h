#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace demo {

// A one-page A4 PDF 1.4 file written by hand: Helvetica and Helvetica-Bold in
// WinAnsiEncoding, so Norwegian letters come out right. Coordinates are points from the
// bottom-left corner.
class PdfPage {
public:
    void Text(double x, double y, double size, bool bold, std::string_view utf8);
    // The same, ending at x (for amounts in a column).
    void TextRight(double x, double y, double size, bool bold, std::string_view utf8);
    // Lines of body text starting at (x, y), one below the other.
    double Paragraph(double x, double y, double size, const std::vector<std::string>& lines);
    void Line(double x1, double y1, double x2, double y2, double width);
    void GreyBox(double x, double y, double width, double height);

    // The whole file; title goes into the document information.
    std::string Build(std::string_view title) const;

private:
    std::string m_content;
};

// UTF-8 to Windows-1252; characters it lacks become '?'.
std::string ToCp1252(std::string_view utf8);

}  // namespace demo
