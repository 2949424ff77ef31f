#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string>

#include "base/Clock.h"
#include "base/LogHook.h"
#include "print/PageGeometry.h"
#include "print/PrintTranslation.h"
#include "settings/SettingsStore.h"

class QPagedPaintDevice;

namespace tavlesrv {

// The painter's angle (degrees, counter-clockwise) of the point where the ray from the
// box's centre towards the given point meets the ellipse in the box. The painter places arc
// ends by the ellipse's parameter, which differs from the ray's own angle on an ellipse that
// is not a circle.
double EllipseParameterAngle(const QRectF& box, const QPointF& towards);

// What the engine needs from the program.
struct PrintContext {
    SettingsStore& settings;
    // The logo picture's path ("logo.jpg" in the working folder, else in the etc folder).
    std::function<std::string()> logoFile;
    // A centred message box; empty: the message is only logged.
    std::function<void(const std::string&)> showMessage;
    // The text-file layer's message for a language file that cannot be opened.
    TextFileFailureHandler fileFailure;
    LogSink log = ProcessLogSink();
    Clock clock = SystemClock();
};

// How PrintWrapped prints the lines it breaks the text into.
enum class WrapMode {
    Trimmed,  // blanks trimmed from both ends; a line starting with "--" ends the text
    AsIs,     // as broken, blanks kept
    Blank,    // an empty line in each line's place (the cursor moves, nothing shows)
};

// The print layout engine: drawing operations in whole millimetres on a cursor (X, Y),
// turned into device units of the current canvas (a printer page or a PDF page). One job
// at a time; the job runners point it at their canvas and compute the page geometry, then
// call the print procedure, which draws through the operations here.
class PrintEngine {
public:
    explicit PrintEngine(PrintContext context);
    ~PrintEngine();
    PrintEngine(const PrintEngine&) = delete;
    PrintEngine& operator=(const PrintEngine&) = delete;

    // --- job state ---
    const QString& JobName() const { return m_jobName; }
    void SetJobName(const QString& name) { m_jobName = name; }
    using Procedure = std::function<void()>;
    const Procedure& PrintProcedure() const { return m_procedure; }
    void SetPrintProcedure(Procedure procedure) { m_procedure = std::move(procedure); }
    // The built-in test printout as the print procedure.
    void UseTestPrintout();

    bool Landscape() const { return m_landscape; }
    void SetLandscape(bool on) { m_landscape = on; }
    bool DeviceOutput() const { return m_deviceOutput; }
    void SetDeviceOutput(bool on) { m_deviceOutput = on; }
    bool PdfOutput() const { return m_pdfOutput; }
    void SetPdfOutput(bool on) { m_pdfOutput = on; }
    bool AdvanceAfterListLine() const { return m_advanceAfterListLine; }
    void SetAdvanceAfterListLine(bool on) { m_advanceAfterListLine = on; }

    // The canvas drawn on and the paged device behind it (new pages); null: the idle surface.
    void SetCanvas(QPainter* painter, QPagedPaintDevice* device);
    void SetIdleCanvas();
    QPainter& Canvas() { return *m_painter; }

    // Geometry of a printer page from its printable area in device dots, and of a PDF page
    // from its size in points. Margins, scale, edges, page number 1 and the translation
    // settings; "Error calculating page size" when the numbers make no page.
    void ComputePrinterGeometry(int printableWidth, int printableHeight);
    void ComputePdfGeometry(QSizeF pagePoints);
    // The PDF page extents (device units at 96 per inch) of the last PDF geometry.
    int ExtentWidth() const { return m_page.extentWidth; }
    int ExtentHeight() const { return m_page.extentHeight; }
    const PageGeometry& Page() const { return m_page; }
    // The physical page of the printer (for PageWidthMm); set by the printer job.
    void SetPrinterPage(double physicalWidthDots, double dotsPerInch);

    // --- cursor and page ---
    int X() const { return m_x; }
    int Y() const { return m_y; }
    void SetXY(int x, int y) { m_x = x; m_y = y; }
    int LineHeight() const { return m_lineHeight; }
    int WidestText() const { return m_widestText; }
    void SetWidestText(int mm) { m_widestText = mm; }
    int PageNumber() const { return m_pageNumber; }
    double Scale() const { return m_page.scale; }
    void SetScale(double scale) { m_page.scale = scale; }
    int LeftPx() const { return m_page.leftPx; }
    int TopPx() const { return m_page.topPx; }
    int RightPx() const { return m_page.rightPx; }
    int BottomPx() const { return m_page.bottomPx; }
    int CentreX() const { return m_page.centreX; }
    int RightEdge() const { return m_page.rightEdge; }
    int BottomEdge() const { return m_page.bottomEdge; }
    int PageWidth() const { return m_page.pageWidth; }
    int PageHeight() const { return m_page.pageHeight; }

    int MmToDevice(double mm) const;
    void GotoX(int mm);
    void GotoY(int mm);
    void NewLine(double lines);
    bool WouldPassBottom(double lines) const;
    void NewPage();
    int PageWidthMm() const;

    // --- fonts and pens ---
    void SetFont(const QString& name, double points);
    void SetFontSize(double points);
    void SetBold(bool on);
    void SetFontColor(const QColor& colour);
    void SetPenWidth(int n);
    void SetPenColor(const QColor& colour);
    void SetBrush(const QBrush& brush);
    const QFont& Font() const { return m_font; }
    QString FontName() const { return m_fontName; }

    // Measured with the current font on the current canvas, in device units.
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;

    // --- text (the page header, title block and footer note are in print/Printouts.cpp) ---
    void PrintAt(int dx, int dy, const QString& text);
    void PrintLeft(int indent, const QString& text);
    void PrintRight(int indent, const QString& text);
    void PrintListLine(const QString& text);
    void PrintRotated(int angleTenths, int dx, int dy, const QString& text);
    void PrintWrapped(int indent, int width, WrapMode mode, const QString& text);
    void PrintFooterNote(const QString& text);
    void PrintPageHeader(const QString& title, bool infoAtBottom);
    void PrintTitleBlock(const QString& title);

    // --- shapes ---
    void DrawLine(int x, int y, int dx, int dy);
    void DrawEllipse(int x1, int y1, int x2, int y2);
    void DrawArc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void DrawPageFrame();
    void FillBox(int x1, int y1, int x2, int y2, int hatch);
    void DrawArrow(int dx, int dy, int size);
    void DrawGrid(int stepX, int stepY, const QColor& colour);

    // The test printout (print/Printouts.h).
    void TestPrintout();

    PrintTranslation& Translation() { return m_translation; }
    // Sees every text as drawn: device position of its top-left corner, the angle in tenths
    // of a degree and the text after translation (tests and diagnostics).
    using TextObserver = std::function<void(int x, int y, int angle, const QString& text)>;
    void SetTextObserver(TextObserver observer) { m_textObserver = std::move(observer); }

    // The user initials of the page header's owner information.
    void SetUserTag(const QString& tag) { m_userTag = tag; }

    // Where one line of PrintWrapped ends: the number of characters it takes from the front
    // of text for the available width in device units, and whether the scan stopped on width.
    struct WrapBreak {
        int length = 0;
        bool overflow = false;
    };
    WrapBreak FindWrapBreak(QStringView text, int available) const;

private:
    void ComputeMarginBox();
    void RecomputeLineHeight();
    void ApplyFont();
    // The current font measured on the current canvas (made anew when either changes).
    const QFontMetrics& Metrics() const;
    // Returns the text's width in device units.
    int DrawTextAt(int x, int y, const QString& text);
    void Report(const std::string& message);
    // The height of a line of the current font, in device units.
    int SampleHeight() const;
    QString CompanyLine() const;
    std::string Setting(const char* key) const;

    PrintContext m_context;
    PrintTranslation m_translation;

    QString m_jobName = QStringLiteral("utskrift");
    Procedure m_procedure;

    int m_x = 0;
    int m_y = 0;
    int m_lineHeight = 0;
    int m_widestText = 0;
    int m_pageNumber = 1;
    PageGeometry m_page;
    double m_physicalWidthDots = 0;
    double m_dotsPerInch = 0;
    bool m_landscape = false;
    bool m_deviceOutput = false;
    bool m_pdfOutput = false;
    bool m_advanceAfterListLine = false;

    QString m_fontName = QStringLiteral("Arial");
    double m_fontPoints = 10;
    bool m_bold = false;
    QColor m_fontColor = Qt::black;
    QFont m_font;
    QColor m_penColor = Qt::black;
    int m_penWidth = 1;
    QBrush m_brush{Qt::white, Qt::SolidPattern};
    QString m_userTag = QStringLiteral("NNN");

    TextObserver m_textObserver;
    // Advances of single characters in the font they were measured in (line breaking).
    mutable std::unordered_map<char16_t, double> m_advances;
    mutable QFont m_advanceFont;
    // The resolution the advances were measured at: a PDF page and a printer differ.
    mutable int m_advanceDpi = 0;
    mutable std::optional<QFontMetrics> m_metrics;
    QImage m_idleSurface;
    std::unique_ptr<QPainter> m_idlePainter;
    QPainter* m_painter = nullptr;
    QPagedPaintDevice* m_device = nullptr;
};

}  // namespace tavlesrv
