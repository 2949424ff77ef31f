/*
 * Implements the print engine. Cursor positions in millimetres are converted through m_page's
 * scale into device units on the current painter, and texts pass through the translation before
 * drawing. The constructor draws on an idle image so fonts can be measured before any job. A job
 * then calls SetCanvas, then a Compute*Geometry call (which resets the cursor, the page number,
 * the translation settings and the line height), then the procedure. Font metrics and
 * per-character advances are cached and rebuilt whenever the font or canvas changes.
 */
#include "print/PrintEngine.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPolygon>
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <utility>

#include "base/LogHook.h"
#include "print/FontMapping.h"
#include "print/Printouts.h"

namespace tavlesrv {

namespace {

int Trunc(double value) { return TruncToInt(value); }

// Halves go to the even neighbour.
int RoundHalfEven(double value) {
    // Switches to round-to-nearest and then restores the caller's mode, so the floating-point
    // environment is left unchanged. Under that mode 2.5 gives 2 and 3.5 gives 4.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(mode);
    return static_cast<int>(rounded);
}

// Halves go away from zero here, unlike RoundHalfEven; used for the arc angles.
int Round(double value) { return static_cast<int>(std::lround(value)); }

QString TrimBlank(const QString& text) {
    // Only space, CR and LF count as blank; tabs and other whitespace are kept.
    auto blank = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

Qt::BrushStyle HatchStyle(int hatch) {
    switch (hatch) {
        case 0: return Qt::SolidPattern;
        case 1: return Qt::NoBrush;
        case 2: return Qt::HorPattern;
        case 3: return Qt::VerPattern;
        case 4: return Qt::FDiagPattern;
        case 5: return Qt::BDiagPattern;
        case 6: return Qt::CrossPattern;
        // Codes 0 to 6 are listed above; every other value, negative ones included, gives a
        // diagonal cross.
        default: return Qt::DiagCrossPattern;
    }
}

}  // namespace

PrintEngine::PrintEngine(PrintContext context)
    : m_context(std::move(context)),
      m_translation(TranslationContext{m_context.settings, m_context.log, m_context.showMessage,
                                       m_context.fileFailure}),
      m_idleSurface(794, 1123, QImage::Format_RGB32) {
    m_idleSurface.fill(Qt::white);
    m_idlePainter = std::make_unique<QPainter>(&m_idleSurface);
    // The painter must exist before ApplyFont sets the font and before RecomputeLineHeight
    // measures through Metrics on the painter's device.
    m_painter = m_idlePainter.get();
    m_landscape = m_context.settings.GetSettingBool("RotatedView");
    UseTestPrintout();
    ApplyFont();
    RecomputeLineHeight();
}

PrintEngine::~PrintEngine() = default;

void PrintEngine::UseTestPrintout() {
    m_procedure = [this] { TestPrintout(); };
}

void PrintEngine::TestPrintout() { PrintTestPrintout(*this); }

// A new painter starts with its own defaults, so font, pen and brush are applied again. A null
// device is accepted; NewPage then starts no new page.
void PrintEngine::SetCanvas(QPainter* painter, QPagedPaintDevice* device) {
    if (!painter) {
        SetIdleCanvas();
        return;
    }
    m_painter = painter;
    m_device = device;
    ApplyFont();
    m_painter->setPen(QPen(m_penColor, m_penWidth));
    m_painter->setBrush(m_brush);
}

void PrintEngine::SetIdleCanvas() {
    m_painter = m_idlePainter.get();
    m_device = nullptr;
    ApplyFont();
}

void PrintEngine::Report(const std::string& message) {
    if (m_context.showMessage)
        m_context.showMessage(message);
    else
        LogTo(m_context.log, message);
}

std::string PrintEngine::Setting(const char* key) const { return m_context.settings.GetSetting(key); }

// ---------------------------------------------------------------- geometry

void PrintEngine::ComputePrinterGeometry(int printableWidth, int printableHeight) {
    // Takes m_landscape as it is at this call, so SetLandscape must come first.
    m_page.FitPrinter(printableWidth, printableHeight, m_landscape);
    ComputeMarginBox();
}

void PrintEngine::ComputePdfGeometry(QSizeF pagePoints) {
    m_page.FitPdf(pagePoints);
    ComputeMarginBox();
}

void PrintEngine::SetPrinterPage(double physicalWidthDots, double dotsPerInch) {
    m_physicalWidthDots = physicalWidthDots;
    m_dotsPerInch = dotsPerInch;
}

void PrintEngine::ComputeMarginBox() {
    SettingsStore& settings = m_context.settings;
    const PageMargins margins{settings.GetSettingInt("Skriver_VenstreMarg"),
                              settings.GetSettingInt("Skriver_ToppMarg"),
                              settings.GetSettingInt("Skriver_HoyreMarg"),
                              settings.GetSettingInt("Skriver_BunnMarg")};
    const bool ok = m_page.PlaceMargins(margins);
    // The cursor starts at the top-left margin, in mm. It is set after PlaceMargins so that the
    // line height is recomputed with the new scale.
    m_x = margins.left;
    m_y = margins.top;
    m_pageNumber = 1;
    m_translation.LoadSettings();
    RecomputeLineHeight();

    // Reported only after all state is set, so a failed geometry still leaves usable numbers.
    if (!ok) Report("Error calculating page size");
}

// ---------------------------------------------------------------- cursor and page

int PrintEngine::MmToDevice(double mm) const { return m_page.MmToDevice(mm); }

// The cursor is relative to the margin box: leftPx 37 at scale 3.781 truncates to 9 mm, so
// GotoX(0) sets X to 9.
void PrintEngine::GotoX(int mm) { m_x = mm + Trunc(m_page.leftPx / m_page.scale); }

void PrintEngine::GotoY(int mm) { m_y = mm + Trunc(m_page.topPx / m_page.scale); }

// For example, with Y 20, 0.5 lines and a line height of 5, the sum is 22.5, which rounds to 22.
void PrintEngine::NewLine(double lines) { m_y = RoundHalfEven(m_y + lines * m_lineHeight); }

bool PrintEngine::WouldPassBottom(double lines) const {
    // Compared in device units, and reaching bottomPx already counts as passing.
    return MmToDevice(lines * m_lineHeight + m_y) >= m_page.bottomPx;
}

void PrintEngine::NewPage() {
    // The device starts a page only with device output on and a device present; the cursor reset
    // and page count happen regardless.
    if (m_deviceOutput && m_device) m_device->newPage();
    GotoX(0);
    GotoY(0);
    ++m_pageNumber;
}

int PrintEngine::PageWidthMm() const {
    if (m_pdfOutput) return 210;
    // Without a known resolution the width defaults to 210 mm.
    if (m_dotsPerInch <= 0) return 210;
    return Trunc(m_physicalWidthDots / m_dotsPerInch * 25.4);
}

// ---------------------------------------------------------------- fonts and pens

void PrintEngine::ApplyFont() {
    m_font = PrintFont(m_fontName, m_fontPoints, m_bold);
    // The cached metrics belong to the old font, so they are dropped here and rebuilt lazily.
    m_metrics.reset();
    if (m_painter) m_painter->setFont(m_font);
}

const QFontMetrics& PrintEngine::Metrics() const {
    // Built on first use against the current painter's device, so a painter must be set.
    if (!m_metrics) m_metrics.emplace(m_font, m_painter->device());
    return *m_metrics;
}

int PrintEngine::SampleHeight() const { return TextHeight(QStringLiteral("@My")); }

// Line height in mm, truncated plus one: 15 device units at scale 3.781 give 3.96, so 3 + 1 = 4
// mm.
void PrintEngine::RecomputeLineHeight() { m_lineHeight = Trunc(SampleHeight() / m_page.scale) + 1; }

void PrintEngine::SetFont(const QString& name, double points) {
    m_fontName = name;
    SetFontSize(points);
}

void PrintEngine::SetFontSize(double points) {
    m_fontPoints = points;
    ApplyFont();
    RecomputeLineHeight();
}

void PrintEngine::SetBold(bool on) {
    m_bold = on;
    ApplyFont();
    RecomputeLineHeight();
}

void PrintEngine::SetFontColor(const QColor& colour) { m_fontColor = colour; }

void PrintEngine::SetPenWidth(int n) {
    // One unit of n is a third of the scale, truncated: 1 at scale 3.78, 7 at 23.6. The result is
    // at least 1, even for n of zero or less.
    m_penWidth = std::max(1, n * Trunc(m_page.scale / 3));
    m_painter->setPen(QPen(m_penColor, m_penWidth));
}

void PrintEngine::SetPenColor(const QColor& colour) {
    m_penColor = colour;
    m_painter->setPen(QPen(m_penColor, m_penWidth));
}

void PrintEngine::SetBrush(const QBrush& brush) {
    m_brush = brush;
    m_painter->setBrush(m_brush);
}

int PrintEngine::TextWidth(const QString& text) const {
    return Metrics().horizontalAdvance(text);
}

int PrintEngine::TextHeight(const QString& text) const {
    (void)text;  // the height of a line of the font, whatever its characters
    return Metrics().height();
}

// ---------------------------------------------------------------- text

// Text with its top-left corner at (x, y); a solid brush paints the text's box first, as
// the printer's text output does.
int PrintEngine::DrawTextAt(int x, int y, const QString& text) {
    const QFontMetrics& metrics = Metrics();
    const int width = metrics.horizontalAdvance(text);
    // Only a solid brush blanks the box; with the default white brush, text hides whatever lies
    // behind it.
    if (m_brush.style() == Qt::SolidPattern && !text.isEmpty())
        m_painter->fillRect(QRect(x, y, width, metrics.height()), m_brush.color());
    // The pen is saved and restored so that the font colour does not replace the shape pen.
    m_painter->save();
    m_painter->setPen(m_fontColor);
    // drawText places the baseline, so adding the ascent puts the top of the text at y.
    m_painter->drawText(QPoint(x, y + metrics.ascent()), text);
    m_painter->restore();
    if (m_textObserver) m_textObserver(x, y, 0, text);
    return width;
}

void PrintEngine::PrintAt(int dx, int dy, const QString& text) {
    const QString shown = m_translation.Translate(text);
    const int width = DrawTextAt(MmToDevice(m_x + dx), MmToDevice(m_y + dy), shown);
    // m_widestText keeps the widest text in mm until SetWidestText resets it.
    RecomputeLineHeight();
    m_widestText = std::max(m_widestText, Trunc(width / m_page.scale));
}

void PrintEngine::PrintLeft(int indent, const QString& text) { PrintAt(indent + 1, 0, text); }

void PrintEngine::PrintRight(int indent, const QString& text) {
    // Aligned by the untranslated text, so a translation never moves the right edge's column.
    const int dx = Trunc((m_page.rightPx - TextWidth(text) - m_page.leftPx) / m_page.scale) - indent - 1;
    PrintAt(dx, 0, text);
}

void PrintEngine::PrintListLine(const QString& text) {
    PrintAt(1, 0, text);
    // Advances one line only when AdvanceAfterListLine is on.
    if (m_advanceAfterListLine) NewLine(1);
}

void PrintEngine::PrintRotated(int angleTenths, int dx, int dy, const QString& text) {
    const QString shown = m_translation.Translate(text);
    const QFontMetrics& metrics = Metrics();
    m_painter->save();
    m_painter->translate(MmToDevice(m_x + dx), MmToDevice(m_y + dy));
    // The negation makes positive angles turn the text counter-clockwise on the page: 900 tenths
    // makes the text run upwards.
    m_painter->rotate(-angleTenths / 10.0);  // counter-clockwise on the page
    if (m_brush.style() == Qt::SolidPattern && !shown.isEmpty())
        m_painter->fillRect(QRect(0, 0, metrics.horizontalAdvance(shown), metrics.height()),
                            m_brush.color());
    m_painter->setPen(m_fontColor);
    m_painter->drawText(QPoint(0, metrics.ascent()), shown);
    m_painter->restore();
    if (m_textObserver)
        m_textObserver(MmToDevice(m_x + dx), MmToDevice(m_y + dy), angleTenths, shown);
    RecomputeLineHeight();
    m_widestText = std::max(m_widestText, Trunc(TextWidth(shown) / m_page.scale));
}

PrintEngine::WrapBreak PrintEngine::FindWrapBreak(QStringView text, int available) const {
    const int n = static_cast<int>(text.size());
    // The length-one case below the loop never checks the first character or the last one for a
    // line feed.
    if (n == 0) return {};
    // The scan measures the first i characters for i = 1, 2, ... and stops at the first i
    // where the width exceeds the room, where i + 1 reaches the text's length, or where the
    // character after the first i is a line feed.
    int limit = std::max(1, n - 1);
    for (int p = 2; p <= n && p - 1 < limit; ++p) {
        if (text[p - 1] == u'\n') {
            // A line feed is found: the scan stops before it, and the final +1 includes it. For
            // "ab\ncd" the limit becomes 2 and the break length is 3.
            limit = p - 1;
            break;
        }
    }
    // Measuring every beginning of a long paragraph costs too much: the characters' own
    // advances (kerning is off) say nearly where the width runs out, and the exact width of
    // the text as drawn decides around that place.
    const QFontMetrics& metrics = Metrics();
    auto exact = [&](int count) { return metrics.horizontalAdvance(text.left(count).toString()); };
    const int dpi = m_painter->device()->logicalDpiX();
    // Cached advances are keyed by UTF-16 unit. They are valid only for the font and resolution
    // they were measured at, so the cache is cleared when either changes.
    if (m_advanceFont != m_font || m_advanceDpi != dpi) {
        m_advances.clear();
        m_advanceFont = m_font;
        m_advanceDpi = dpi;
    }
    // Fractional advances keep rounding from piling up along a long line.
    const QFontMetricsF fine(m_font, m_painter->device());
    int estimate = 0;
    double sum = 0;
    for (int k = 1; k <= limit; ++k) {
        const char16_t c = text[k - 1].unicode();
        auto found = m_advances.find(c);
        if (found == m_advances.end()) found = m_advances.emplace(c, fine.horizontalAdvance(QChar(c))).first;
        sum += found->second;
        if (sum > available) {
            estimate = k;
            break;
        }
    }
    int stop = limit;
    bool overflow = false;
    // Rounded per-character sums can fit while the drawn text does not, so the exact width is
    // checked as well.
    if (estimate == 0 && exact(limit) > available) estimate = limit;
    if (estimate > 0) {
        int k = estimate;
        // After the refinement, stop is the smallest overflowing count, or limit when everything
        // fits.
        if (exact(k) > available) {
            while (k > 1 && exact(k - 1) > available) --k;
            stop = k;
            overflow = true;
        } else {
            while (k < limit && exact(k) <= available) ++k;
            stop = k;
            overflow = exact(k) > available;
        }
    }
    int lastSpace = 0;
    for (int p = 1; p <= stop; ++p)
        if (text[p - 1] == u' ') lastSpace = p;
    // On overflow the line ends just after the last space within stop characters. For "aaa bbb"
    // with room for 5 characters, the break length is 4 ("aaa ").
    if (overflow && lastSpace > 0) return {lastSpace, true};
    // With no space to break at, stop + 1 characters are taken, capped at the text length; when
    // nothing overflows this is the whole text.
    return {std::min(stop + 1, n), overflow};
}

void PrintEngine::PrintWrapped(int indent, int width, WrapMode mode, const QString& text) {
    // A positive width is the room in mm; otherwise the room runs from the indent to the right
    // margin.
    const int available =
        width > 0 ? MmToDevice(width) : m_page.rightPx - MmToDevice(indent) - m_page.leftPx;
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ') --end;
    const QStringView all = QStringView(text).left(end);
    QString printed;
    qsizetype at = 0;
    while (at < all.size()) {
        const QStringView rest = all.mid(at);
        const WrapBreak found = FindWrapBreak(rest, available);
        const QString line = rest.left(found.length).toString();
        // Before each line: if two more lines would pass the bottom, a new page starts with the
        // job name's header.
        if (WouldPassBottom(2)) {
            NewPage();
            PrintPageHeader(m_jobName, true);
            NewLine(1);
        }
        const QString trimmed = TrimBlank(line);
        // In Trimmed mode, a line starting with "--" ends the whole text, not just that line.
        if (mode == WrapMode::Trimmed && trimmed.startsWith(QLatin1String("--"))) return;
        if (mode == WrapMode::Trimmed)
            printed = trimmed;
        else if (mode == WrapMode::AsIs)
            printed = line;
        PrintLeft(indent, printed);
        NewLine(1);
        // Every break takes at least one character, so the loop always ends. Blanks cut by
        // trimming are still consumed.
        at += line.size();
    }
}

// ---------------------------------------------------------------- shapes

void PrintEngine::DrawLine(int x, int y, int dx, int dy) {
    m_painter->drawLine(MmToDevice(m_x + x), MmToDevice(m_y + y), MmToDevice(m_x + x + dx),
                        MmToDevice(m_y + y + dy));
}

void PrintEngine::DrawEllipse(int x1, int y1, int x2, int y2) {
    const QPoint a(MmToDevice(m_x + x1), MmToDevice(m_y + y1));
    const QPoint b(MmToDevice(m_x + x2), MmToDevice(m_y + y2));
    // Subtracting one makes b an exclusive corner, so the shape covers a up to b.
    m_painter->drawEllipse(QRect(a, b - QPoint(1, 1)));
}

double EllipseParameterAngle(const QRectF& box, const QPointF& towards) {
    const QPointF centre = box.center();
    const double rx = box.width() / 2;
    const double ry = box.height() / 2;
    // A box with no width or height gives 0 degrees.
    if (rx <= 0 || ry <= 0) return 0;
    // The ray meets the ellipse at (rx cos t, ry sin t) with y up: t from the ray scaled to
    // the unit circle.
    const double px = (towards.x() - centre.x()) / rx;
    // Device y grows downwards, so it is flipped. In a box of 0 to 100, the point (100, 50) gives
    // 0 degrees and (50, 0) gives 90 degrees.
    const double py = (centre.y() - towards.y()) / ry;
    return std::atan2(py, px) * 180.0 / M_PI;
}

void PrintEngine::DrawArc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    const QPoint a(MmToDevice(m_x + x1), MmToDevice(m_y + y1));
    const QPoint b(MmToDevice(m_x + x2), MmToDevice(m_y + y2));
    const QRect box(a, b - QPoint(1, 1));
    auto angle = [&](int x, int y) {
        return EllipseParameterAngle(QRectF(box),
                                     QPointF(MmToDevice(m_x + x), MmToDevice(m_y + y)));
    };
    const double start = angle(x3, y3);
    // The span runs counter-clockwise from the start ray to the end ray; Qt takes both in
    // sixteenths of a degree.
    double span = angle(x4, y4) - start;
    while (span <= 0) span += 360.0;  // equal rays: the whole ellipse
    m_painter->drawArc(box, Round(start * 16), Round(span * 16));
}

void PrintEngine::DrawPageFrame() {
    // Leaves a black pen of width 2 as the current pen for what follows.
    SetPenWidth(2);
    SetPenColor(Qt::black);
    m_painter->drawRect(QRect(QPoint(m_page.leftPx, m_page.topPx), QPoint(m_page.rightPx - 1, m_page.bottomPx - 1)));
}

void PrintEngine::FillBox(int x1, int y1, int x2, int y2, int hatch) {
    // The box is drawn with a white outline. Afterwards the pen is black and the brush solid
    // white, the engine's defaults, whatever they were before.
    SetBrush(QBrush(Qt::black, HatchStyle(hatch)));
    SetPenColor(Qt::white);
    const QPoint a(MmToDevice(m_x + x1), MmToDevice(m_y + y1));
    const QPoint b(MmToDevice(m_x + x2), MmToDevice(m_y + y2));
    m_painter->drawRect(QRect(a, b - QPoint(1, 1)));
    SetPenColor(Qt::black);
    SetBrush(QBrush(Qt::white, Qt::SolidPattern));
}

void PrintEngine::DrawArrow(int dx, int dy, int size) {
    const int x0 = m_x + dx;
    const int y0 = m_y + dy;
    const int s = size;
    const int h = s / 2;
    const int x1 = x0 + s;
    // An outline of an arrow pointing right, in mm from the cursor. With size 4, the shaft is 4 mm
    // long and 4 mm tall around y0, the head spans 6 mm above and below y0, and the tip lies 6 mm
    // past the shaft.
    const int mm[][2] = {{x1, y0 - h},     {x0, y0 - h},         {x0, y0 - h + s},
                         {x1, y0 - h + s}, {x1, y0 - h + 2 * s}, {x1 + s + h, y0},
                         {x1, y0 - h - s}, {x1, y0 - h}};
    QPolygon points;
    for (const auto& p : mm) points << QPoint(MmToDevice(p[0]), MmToDevice(p[1]));
    m_painter->drawPolyline(points);
}

void PrintEngine::DrawGrid(int stepX, int stepY, const QColor& colour) {
    const QColor previous = m_penColor;
    // The pen width stays at 1 after the grid; only the pen colour is restored.
    m_penWidth = 1;
    m_painter->setPen(QPen(colour, 1));
    if (stepX > 0) {
        // Lines run from the cursor to the page's right and bottom edges in mm. A step of zero or
        // less skips that direction.
        for (int x = m_x; x <= m_page.rightEdge; x += stepX)
            m_painter->drawLine(MmToDevice(x), MmToDevice(m_y), MmToDevice(x), MmToDevice(m_page.bottomEdge));
    }
    if (stepY > 0) {
        for (int y = m_y; y <= m_page.bottomEdge; y += stepY)
            m_painter->drawLine(MmToDevice(m_x), MmToDevice(y), MmToDevice(m_page.rightEdge), MmToDevice(y));
    }
    m_penColor = previous;
    m_painter->setPen(QPen(m_penColor, m_penWidth));
}

}  // namespace tavlesrv
