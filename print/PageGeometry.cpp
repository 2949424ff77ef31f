/*
 * Turns a page's size into millimetres, device units and the scale between them, then places the
 * margin box inside that extent. FitPrinter or FitPdf sets the size, extent and scale.
 * PlaceMargins must run after either one, because every margin field is derived from the scale and
 * extent they leave.
 */
#include "print/PageGeometry.h"

namespace tavlesrv {

namespace {

int Round(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

void PageGeometry::FitPrinter(int printableWidth, int printableHeight, bool landscape) {
    pageWidth = 210;
    extentWidth = printableWidth;
    extentHeight = printableHeight;
    // The short side is taken as 210 mm. For example, a portrait printable width of 4960 dots
    // gives a scale of about 23.62 dots per mm.
    scale = (landscape ? printableHeight : printableWidth) / 210.0;
}

void PageGeometry::FitPdf(QSizeF pagePoints) {
    // An A4 page of 595.28 by 841.89 points gives 210 by 297 mm and an extent of 794 by 1123, so
    // the scale is 794/210, about 3.781.
    pageWidth = Round(pagePoints.width() / 72.0 * 25.4);
    pageHeight = Round(pagePoints.height() / 72.0 * 25.4);
    extentWidth = Round(pagePoints.width() / 72.0 * 96.0);
    extentHeight = Round(pagePoints.height() / 72.0 * 96.0);
    scale = pageWidth > 0 ? static_cast<double>(extentWidth) / pageWidth : 0.0;
}

bool PageGeometry::PlaceMargins(const PageMargins& margins) {
    const bool scaleOk = std::isfinite(scale) && scale > 0;
    if (!scaleOk) scale = 96.0 / 25.4;
    leftPx = MmToDevice(margins.left);
    topPx = MmToDevice(margins.top);
    // Right and bottom are the last device unit inside the margin. For example, extent 794 with a
    // 10 mm margin at scale 3.781 gives 794 - 37 - 1 = 756.
    rightPx = extentWidth - MmToDevice(margins.right) - 1;
    bottomPx = extentHeight - MmToDevice(margins.bottom) - 1;
    // The half-width is divided in whole device units before conversion. centreX is therefore an
    // offset in mm from the left margin, not from the page edge.
    centreX = TruncToInt(((rightPx - leftPx) / 2) / scale);
    rightEdge = TruncToInt(rightPx / scale);
    bottomEdge = TruncToInt(bottomPx / scale);
    // Every field is filled even when this returns false.
    return scaleOk && rightPx > leftPx && bottomPx > topPx;
}

}  // namespace tavlesrv
