#pragma once

#include <QSizeF>
#include <cmath>

namespace tavlesrv {

// Millimetres and device units are whole numbers on the page; fractions are cut off.
inline int TruncToInt(double value) { return static_cast<int>(std::trunc(value)); }

// The page margins in whole millimetres.
struct PageMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The geometry of one page: its size in millimetres, its extent in device units, the scale
// between them and the margin box. Plain arithmetic, no painter and no settings.
struct PageGeometry {
    int pageWidth = 210;  // mm
    int pageHeight = 297;
    int extentWidth = 794;  // device units (a PDF page at 96 per inch)
    int extentHeight = 1123;
    double scale = 96.0 / 25.4;  // device units per mm
    // The margin box in device units, its centre and edges in mm.
    int leftPx = 0;
    int topPx = 0;
    int rightPx = 0;
    int bottomPx = 0;
    int centreX = 0;
    int rightEdge = 0;
    int bottomEdge = 0;

    int MmToDevice(double mm) const { return TruncToInt(scale * mm); }

    // A printer page from its printable area in device dots: the short side is 210 mm
    // (the page height stays as it was).
    void FitPrinter(int printableWidth, int printableHeight, bool landscape);
    // A PDF page from its size in points, at 96 device units per inch.
    void FitPdf(QSizeF pagePoints);
    // The margin box inside the extent; false when the numbers make no page (a scale that
    // is not a positive number is replaced by 96 per inch, so later arithmetic stays finite).
    bool PlaceMargins(const PageMargins& margins);
};

}  // namespace tavlesrv
