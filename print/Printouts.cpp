/*
 * Draws the engine's printouts that depend on the company settings: a small footer note, the
 * standard page header and a title block. The header carries a company line and a vertical version
 * text; the title block has a coloured banner and two contact columns. A test printout exercises
 * lines, arcs, ellipses, fonts, rotated text and grids across several pages. All of them share the
 * engine's current position, font, pen and page box, so each sets what it needs before drawing.
 * The header reads several printer settings each time it is drawn and may write a default header
 * font back into the settings.
 */
#include "print/Printouts.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <utility>

#include "base/Version.h"

namespace tavlesrv {

// The engine's printouts that read the company settings: the footer note, the standard page
// header and the title block.

void PrintEngine::PrintFooterNote(const QString& text) {
    // Translated first, so the note follows the language file just as the header's bottom company
    // line does.
    const QString shown = m_translation.Translate(text);
    const QString fontName = QString::fromStdString(Setting("Skriver_Font"));
    SetFont(fontName, 8);
    SetFontColor(Qt::black);
    // 5 mm in from the margin box's left edge, just above its bottom: the test printout's
    // wheel of rotated texts, drawn later with white boxes, covers the centre.
    DrawTextAt(m_page.leftPx + MmToDevice(5), m_page.bottomPx - SampleHeight() - 10, shown);
}

// With PrintOwnerInfo on, the line starts with the time and user tag in brackets. Name N, post
// code 6800, place P and phone 1 with no fax give "N 6800 P Phone: 1 Organization number: ...".
// When Skriver_BrevSidenummer is 1, "  - page 3" is added on page 3.
QString PrintEngine::CompanyLine() const {
    SettingsStore& s = m_context.settings;
    std::string line;
    if (s.GetSettingBool("PrintOwnerInfo")) {
        // The clock callback, when given, replaces the system time for the stamp.
        const DateTime now = m_context.clock ? m_context.clock() : SystemNow();
        line += "[" + FormatDateTime(now) + "  " + m_userTag.toStdString() + "]  ";
    }
    line += s.GetSetting("Firma_Navn") + " " + s.GetSetting("Firma_PostNr") + " " +
            s.GetSetting("Firma_PostSted") + " " + "Phone" + ": " + s.GetSetting("Firma_Telefon");
    const std::string fax = s.GetSetting("Firma_Telefax");
    // The fax part is left out entirely when its setting is empty, while the other fields are
    // printed even when blank.
    if (!fax.empty()) line += " Telefax: " + fax;
    line += " Organization number: " + s.GetSetting("Firma_OrgNr") + "  Email: " +
            s.GetSetting("Firma_Epost");
    if (s.GetSettingInt("Skriver_BrevSidenummer") == 1)
        line += "  - page " + std::to_string(m_pageNumber);
    return QString::fromStdString(line);
}

void PrintEngine::PrintPageHeader(const QString& title, bool infoAtBottom) {
    SettingsStore& s = m_context.settings;
    m_jobName = title;
    SetBold(false);
    // Built before the fonts change, and translated only in the bottom variant below.
    const QString companyLine = CompanyLine();
    GotoX(0);
    GotoY(0);
    m_penWidth = 1;
    // The pen goes back to width 1 in the current colour, so the header does not inherit a wider
    // pen.
    m_painter->setPen(QPen(m_penColor, m_penWidth));

    std::string headerFont = s.GetSetting("Skriver_HeaderFont");
    // A missing header font is filled in with Verdana and written back to the settings, so later
    // headers and the title block find it set.
    if (headerFont.empty()) {
        headerFont = "Verdana";
        s.PutSetting("Skriver_HeaderFont", headerFont);
    }
    SetFont(QString::fromStdString(headerFont), 18);

    const bool preprinted = s.GetSettingInt("Skriver_FortryktHeader") == 1;
    // On preprinted paper only the title is printed, placed right or left according to PrnLHJH.
    if (preprinted) {
        if (s.GetSettingInt("PrnLHJH") == 1)
            PrintRight(0, title);
        else
            PrintLeft(0, title);
        NewLine(1);
        SetFont(QString::fromStdString(Setting("Skriver_Font")), 8);
    } else {
        bool logoDrawn = false;
        // Logos go only to a device. PrintToPdf also turns device output on, and there the image
        // is scaled into a 55 by 15 mm box; on a printer it is drawn at its own pixel size.
        if (m_deviceOutput && s.GetSettingBool("UseLogo") && m_context.logoFile) {
            const QString logoPath = QString::fromStdString(m_context.logoFile());
            QImage logo;
            // Any failure to find or load the JPEG falls back to the company name as text.
            if (QFileInfo::exists(logoPath) && logo.load(logoPath, "JPG") && !logo.isNull()) {
                const QPoint corner(MmToDevice(m_x + 1), MmToDevice(m_y));
                if (m_pdfOutput)
                    m_painter->drawImage(QRect(corner, QSize(MmToDevice(55), MmToDevice(15))), logo);
                else
                    m_painter->drawImage(corner, logo);
                logoDrawn = true;
            }
        }
        if (!logoDrawn) PrintLeft(0, QString::fromStdString(s.GetSetting("Firma_Navn")));
        PrintRight(0, title);
        NewLine(1);
        const std::string bodyFont = Setting("Skriver_Font");
        SetFont(QString::fromStdString(bodyFont.empty() ? "Verdana" : bodyFont), 8);
        // The company line either goes below the margin box's bottom in 6 pt, translated, or into
        // the normal flow at the left, untranslated.
        if (infoAtBottom) {
            const QString shown = m_translation.Translate(companyLine);
            SetFontSize(6);
            DrawTextAt(MmToDevice(m_x), m_page.bottomPx + SampleHeight() + 10, shown);
            SetFontSize(8);
        } else {
            PrintLeft(0, companyLine);
        }
    }

    SetFont(QStringLiteral("Verdana"), 5);
    // Angle 900 is 90 degrees, as the test printout's labels show (i*100 is printed as i*10
    // degrees). The y value is the extent height over the scale, halved: 6720 at scale 24 gives
    // 280, so the text is centred at 140.
    PrintRotated(900, 3 - m_x, TruncToInt(m_page.extentHeight / m_page.scale) / 2,
                 QStringLiteral("Solbrekk - Kvernstad ") + QLatin1String(kVersion));
    SetFontSize(8);
    NewLine(2);
    // Preprinted paper gets as many extra blank lines as Skriver_Logojustering gives.
    if (preprinted) NewLine(s.GetSettingInt("Skriver_Logojustering"));
}

void PrintEngine::PrintTitleBlock(const QString& title) {
    SettingsStore& s = m_context.settings;
    DrawPageFrame();

    GotoX(5);
    GotoY(25);
    const int rightEdge = m_page.rightEdge;
    const int bottomEdge = m_page.bottomEdge;
    // The right and bottom edges are pulled in by 5 only while the grid is drawn and are then
    // restored, so later drawing gets the full page.
    m_page.rightEdge -= 5;
    m_page.bottomEdge -= 5;
    DrawGrid(4, 4, QColor(176, 255, 255));
    m_page.rightEdge = rightEdge;
    m_page.bottomEdge = bottomEdge;
    GotoX(0);
    GotoY(0);

    SetPenWidth(2);
    SetPenColor(Qt::black);
    // The rule sits 20 mm below the top, and the banner fills 1 to 19 mm, just above it.
    const int ruleY = m_page.topPx + MmToDevice(20);
    m_painter->drawLine(m_page.leftPx, ruleY, m_page.rightPx, ruleY);

    SetBrush(QBrush(QColor(0, 128, 0), Qt::SolidPattern));
    // The banner runs from 1 past the centre plus the current x offset to 1 mm inside the right
    // edge, with corners rounded by half of 5 mm.
    const QPoint topLeft(MmToDevice(m_page.centreX + m_x + 1), m_page.topPx + MmToDevice(1));
    const QPoint bottomRight(m_page.rightPx - MmToDevice(1), m_page.topPx + MmToDevice(19));
    const double corner = MmToDevice(5) / 2.0;
    m_painter->drawRoundedRect(QRect(topLeft, bottomRight - QPoint(1, 1)), corner, corner);

    SetFont(QStringLiteral("Arial"), 20);
    SetFontColor(Qt::white);
    PrintAt(m_page.centreX + 4, 2, title);
    // The brush is set back to white after the white title, so later fills are not green.
    SetBrush(QBrush(Qt::white, Qt::SolidPattern));
    SetFontColor(Qt::black);
    SetBold(false);

    const std::string headerFont = s.GetSetting("Skriver_HeaderFont");
    SetFont(QString::fromStdString(headerFont.empty() ? "Arial" : headerFont), 20);
    PrintAt(4, 2, QString::fromStdString(s.GetSetting("Firma_Navn")));
    SetFont(QStringLiteral("Arial"), 12);
    PrintAt(4, 14,
            QString::fromStdString(s.GetSetting("Firma_PostNr") + " " + s.GetSetting("Firma_PostSted")));

    SetFont(QStringLiteral("Arial"), 6);
    GotoX(60);
    GotoY(3);
    m_advanceAfterListLine = true;
    // m_widestText is zeroed before the labels, so the value column's x (the widest text plus 62)
    // depends only on these five labels.
    m_widestText = 0;
    for (const char* label : {"epost:", "telefon:", "telefax:", "mobiltlf.:", "org.nr.:"})
        PrintListLine(QString::fromUtf8(label));
    GotoX(m_widestText + 62);
    GotoY(3);
    // The keys follow the label order, so each value lands on the row of its label.
    for (const char* key : {"Firma_Epost", "Firma_Telefon", "Firma_Telefax", "Firma_Mobil", "Firma_OrgNr"})
        PrintListLine(QString::fromStdString(s.GetSetting(key)));
    GotoX(0);
    GotoY(0);
    // Pen width back to 1 and position at the origin for whatever the caller draws next.
    SetPenWidth(1);
}

void PrintTestPrintout(PrintEngine& e) {
    // One page with every kind of output, then five grid pages: three fine-and-coarse pairs, a 5
    // by 5 grid and one with 0 as the first step.
    e.PrintTitleBlock(QStringLiteral("Test utskrift"));
    e.SetPenWidth(1);
    e.GotoX(10);
    e.GotoY(40);
    e.DrawLine(20, 0, 140, 0);
    e.DrawLine(20, 100, 140, 0);
    e.DrawArc(0, 0, 40, 100, 20, 0, 20, 100);
    e.DrawEllipse(140, 0, 180, 100);
    e.DrawEllipse(143, 5, 177, 95);
    e.SetFont(QStringLiteral("Arial"), 10);
    e.DrawArrow(113, 10, 2);
    e.GotoX(10);
    e.GotoY(170);
    e.DrawLine(100, 0, 0, 30);
    e.SetFont(QStringLiteral("Arial Black"), 12);
    e.PrintAt(10, 0, QStringLiteral("TESTING"));
    e.FillBox(21, 11, 29, 19, 7);
    e.FillBox(21, 26, 29, 34, 7);
    // Right-aligned at 100, so all four lines end on the same vertical line, as their texts say.
    for (const char* text : {"Test 123", "Ny linje under", "Skal være på", "Samme vertikale linje"}) {
        e.PrintRight(100, QString::fromUtf8(text));
        e.NewLine(1);
    }
    e.SetFont(QStringLiteral("Arial"), 10);
    e.PrintAt(38, 24, QStringLiteral("Testing 1234"));
    e.PrintFooterNote(QStringLiteral("teikningskilde: TEST"));
    e.SetFont(QStringLiteral("Courier New"), 10);
    e.GotoX(0);
    e.GotoY(0);
    // A 92-digit ruler in a fixed-width font, so characters per line can be counted off the page.
    e.PrintAt(1, 21,
            QStringLiteral("123456789012345678901234567890123456789012345678901234567890"
                           "12345678901234567890123456789012"));
    e.SetFont(QStringLiteral("Arial"), 22);
    e.PrintAt(1, 31, QString::fromUtf8("Dette er en test 123 ÆØÅ xxxx Dette er en test 123 ÆØÅ"));
    e.SetFont(QStringLiteral("Times New Roman"), 16);
    e.PrintAt(1, 41,
            QString::fromUtf8("Dette er en test 123 ÆØÅ xxxx Dette er en test 123 xxx ÆØÅ "
                              "Dette er en test 123 ÆØÅ"));
    e.SetFont(QStringLiteral("Arial"), 12);
    // 36 texts at steps of 100 units, labelled 10 to 360 degrees, form a wheel around (100, 250).
    for (int i = 1; i <= 36; ++i)
        e.PrintRotated(i * 100, 100, 250,
                     QStringLiteral("Rotert tekst, ") + QString::number(i * 10) + QStringLiteral(" grader"));

    const QColor grey(128, 128, 128);
    const std::pair<QColor, QColor> grids[] = {{QColor(192, 192, 192), grey},
                                               {QColor(0, 255, 255), QColor(0, 0, 128)},
                                               {grey, Qt::black}};
    // Each grid gets its own new page, with the header's company line at the bottom.
    for (const auto& [fine, coarse] : grids) {
        e.NewPage();
        e.PrintPageHeader(QString(), true);
        e.DrawGrid(1, 1, fine);
        e.DrawGrid(10, 10, coarse);
    }
    e.NewPage();
    e.PrintPageHeader(QString(), true);
    e.DrawGrid(5, 5, Qt::black);
    e.NewPage();
    e.PrintPageHeader(QString(), true);
    e.DrawGrid(0, 7, Qt::black);
}

}  // namespace tavlesrv
