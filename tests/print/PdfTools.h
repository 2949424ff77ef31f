/*
 * Wraps the poppler command-line tools pdfinfo, pdftotext and pdftoppm, run through the shell, and
 * adds two pixel comparisons for rendered pages. Each wrapper builds a command line with the file
 * path quoted, sends errors to /dev/null and parses standard output. When a tool is missing or
 * fails, the result is an empty map, an empty word list or a null image, not an exception.
 */
#pragma once

#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace tavlesrv::test {

// Runs a command and returns what it wrote on standard output.
inline std::string CommandOutput(const std::string& command) {
    // A failed popen returns empty output. Otherwise reading stops at end of file, and pclose, as
    // the deleter, waits for the command when the function returns.
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
}

// Single quotes keep a path with spaces as one word for the shell.
inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// pdfinfo's "Key:   value" lines.
inline std::map<std::string, std::string> PdfInfo(const std::string& file) {
    std::map<std::string, std::string> info;
    const std::string text = CommandOutput("pdfinfo " + Quoted(file) + " 2>/dev/null");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::size_t value = line.find_first_not_of(' ', colon + 1);
            // The key is everything before the first colon; the value is what follows, less
            // leading spaces. "Pages:          6" gives Pages → "6", and later colons, as in a
            // date, stay in the value.
            info[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
        }
        // end + 1 steps past the newline; a last line with no newline ends the loop at the text's
        // size.
        start = end + 1;
    }
    return info;
}

// One word of pdftotext -bbox, its box in millimetres from the page's top-left corner.
struct PdfWord {
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
};

inline std::string XmlUnescape(std::string s) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        // Searching again from at + 1 steps past the text just put in, so a replacement is never
        // read a second time.
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::strlen(from), to);
    }
    return s;
}

inline std::vector<PdfWord> PdfWords(const std::string& file) {
    std::vector<PdfWord> words;
    const std::string html = CommandOutput("pdftotext -bbox " + Quoted(file) + " - 2>/dev/null");
    // pdftotext gives points, 72 to the inch, so 72 pt becomes 25.4 mm.
    const double mm = 25.4 / 72.0;
    int pageNumber = 0;
    // Pages and words in document order.
    const std::regex either("<page |<word xMin=\"(-?[0-9.]+)\" yMin=\"(-?[0-9.]+)\" xMax=\"(-?[0-9.]+)\" "
                            "yMax=\"(-?[0-9.]+)\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), either); it != std::sregex_iterator(); ++it) {
        const std::smatch& match = *it;
        // Each page tag advances the counter, so words after the first page tag get page 1.
        if (match.str(0).rfind("<page ", 0) == 0) {
            ++pageNumber;
            continue;
        }
        words.push_back({pageNumber, std::stod(match.str(1)) * mm, std::stod(match.str(2)) * mm,
                         std::stod(match.str(3)) * mm, std::stod(match.str(4)) * mm,
                         XmlUnescape(match.str(5))});
    }
    return words;
}

// Page `page` rendered in grey at `dpi` (pdftoppm).
inline QImage RenderPage(const std::string& file, int page, int dpi, const std::string& outStem) {
    // -f and -l pick the single page. -singlefile names the output outStem.png, with no page
    // number, which is the name the load below uses.
    const std::string command = "pdftoppm -gray -png -singlefile -r " + std::to_string(dpi) + " -f " +
                                std::to_string(page) + " -l " + std::to_string(page) + " " + Quoted(file) +
                                " " + Quoted(outStem) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    // Converted to one byte per pixel, as both comparison functions read the scan lines.
    return QImage(QString::fromStdString(outStem + ".png")).convertToFormat(QImage::Format_Grayscale8);
}

// The mean absolute difference of two grey pictures of one size, 0 to 255; -1 when their
// sizes differ.
inline double MeanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return -1;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* pa = a.constScanLine(y);
        const uchar* pb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) sum += std::abs(int(pa[x]) - int(pb[x]));
    }
    // Two 10×10 pictures that differ by 255 at ten pixels give 2550 / 100 = 25.5.
    return sum / (a.width() * a.height());
}

// The share of pixels (0 to 1) whose grey differs by more than `threshold`; 1 when the sizes differ.
inline double ShareDifferent(const QImage& a, const QImage& b, int threshold = 64) {
    if (a.size() != b.size() || a.isNull()) return 1;
    long count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* pa = a.constScanLine(y);
        const uchar* pb = b.constScanLine(y);
        // The comparison adds 1 for each pixel past the threshold and 0 otherwise.
        for (int x = 0; x < a.width(); ++x) count += std::abs(int(pa[x]) - int(pb[x])) > threshold;
    }
    return static_cast<double>(count) / (a.width() * a.height());
}

}  // namespace tavlesrv::test
