/*
 * Checks the print engine's page geometry, cursor moves, line heights, word wrapping, page headers
 * and text placement against a test bench that records drawn texts, stored settings and reported
 * messages. Each engine test builds a fresh PrintTestBench, writes printer settings into its store
 * and then calls ComputePdfGeometry or ComputePrinterGeometry before any cursor or text call,
 * because the millimetre and device-unit expectations depend on the scale and margin box that call
 * sets. Results are read back through the engine's getters, bench.Drawn or Texts. The last tests
 * check EllipseParameterAngle and PageGeometry on their own, without an engine.
 */
#include "print/PrintEngine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/print/GuiMain.h"
#include "tests/print/PrintTestBench.h"

using tavlesrv::EllipseParameterAngle;
using tavlesrv::PrintEngine;
using tavlesrv::WrapMode;
using tavlesrv::test::PrintTestBench;

namespace {

// A4 in PDF points of 1/72 inch: 595.276 / 72 * 25.4 is 210 mm and 841.89 is 297 mm; transposed()
// gives the landscape page.
const QSizeF kA4Points(595.276, 841.89);

// Margins in whole millimetres, in the order SetMargins stores them.
struct Margins {
    int left, top, right, bottom;
};

// Stores the four margins as integer settings; every test calls this before computing the
// geometry, which is when the engine reads them.
void SetMargins(PrintTestBench& bench, Margins m) {
    bench.store->PutSettingInt("Skriver_VenstreMarg", m.left);
    bench.store->PutSettingInt("Skriver_ToppMarg", m.top);
    bench.store->PutSettingInt("Skriver_HoyreMarg", m.right);
    bench.store->PutSettingInt("Skriver_BunnMarg", m.bottom);
}

// The texts of all recorded draw calls in drawing order, so a whole run compares with one
// QStringList.
QStringList Texts(const PrintTestBench& bench) {
    QStringList texts;
    for (const auto& d : bench.drawn) texts << d.text;
    return texts;
}

}  // namespace

// A 10 mm margin is 37.81 units, truncated to 37; the right margin comes off the last unit, 794 -
// 37 - 1 = 756.
TEST(PrintEngineGeometry, A4PdfPageInBothOrientations) {
    struct Case {
        bool landscape;
        Margins margins;
        int pageWidth, pageHeight, extentWidth, extentHeight;
        int leftPx, topPx, rightPx, bottomPx, centreX, rightEdge, bottomEdge;
    };
    // Scale 794/210 = 3.7810 device units per mm (3.7811 lying down).
    const Case cases[] = {
        {false, {0, 0, 0, 0}, 210, 297, 794, 1123, 0, 0, 793, 1122, 104, 209, 296},
        {false, {10, 10, 10, 10}, 210, 297, 794, 1123, 37, 37, 756, 1085, 94, 199, 286},
        {false, {25, 5, 0, 12}, 210, 297, 794, 1123, 94, 18, 793, 1077, 92, 209, 284},
        {true, {10, 10, 10, 10}, 297, 210, 1123, 794, 37, 37, 1085, 756, 138, 286, 199},
    };
    // A fresh bench per case keeps one case's margin settings out of the next.
    for (const Case& c : cases) {
        PrintTestBench bench;
        SetMargins(bench, c.margins);
        PrintEngine& e = *bench.engine;
        e.ComputePdfGeometry(c.landscape ? kA4Points.transposed() : kA4Points);
        // Labels any failure with the case's orientation and left margin.
        SCOPED_TRACE(testing::Message() << "landscape " << c.landscape << " left " << c.margins.left);
        EXPECT_EQ(e.PageWidth(), c.pageWidth);
        EXPECT_EQ(e.PageHeight(), c.pageHeight);
        EXPECT_EQ(e.ExtentWidth(), c.extentWidth);
        EXPECT_EQ(e.ExtentHeight(), c.extentHeight);
        EXPECT_EQ(e.LeftPx(), c.leftPx);
        EXPECT_EQ(e.TopPx(), c.topPx);
        EXPECT_EQ(e.RightPx(), c.rightPx);
        EXPECT_EQ(e.BottomPx(), c.bottomPx);
        EXPECT_EQ(e.CentreX(), c.centreX);
        EXPECT_EQ(e.RightEdge(), c.rightEdge);
        EXPECT_EQ(e.BottomEdge(), c.bottomEdge);
        // The cursor starts at the margins, in millimetres.
        EXPECT_EQ(e.X(), c.margins.left);
        EXPECT_EQ(e.Y(), c.margins.top);
        EXPECT_EQ(e.PageNumber(), 1);
        // No message means the margins left room for a page.
        EXPECT_TRUE(bench.messages.isEmpty());
    }
}

// The scale comes from the short side: 4760 units over 210 mm is 22.667 units per mm, so a 10 mm
// margin truncates to 226 units.
TEST(PrintEngineGeometry, PrinterPageScalesByTheShortSide) {
    PrintTestBench bench;
    SetMargins(bench, {10, 10, 10, 10});
    PrintEngine& e = *bench.engine;
    // A 600-dpi printer's printable area of A4 (4.2 mm unprintable at each side).
    e.ComputePrinterGeometry(4760, 6814);
    EXPECT_DOUBLE_EQ(e.Scale(), 4760 / 210.0);
    EXPECT_EQ(e.LeftPx(), 226);
    EXPECT_EQ(e.RightPx(), 4760 - 226 - 1);
    // With the sides swapped for landscape the scale still comes from 4760, the shorter one.
    e.SetLandscape(true);
    e.ComputePrinterGeometry(6814, 4760);
    EXPECT_DOUBLE_EQ(e.Scale(), 4760 / 210.0);
    EXPECT_EQ(e.PageWidth(), 210);
}

// 150 + 100 mm of side margins leave less than nothing of a 210 mm page, so the engine reports the
// error.
TEST(PrintEngineGeometry, MarginsThatLeaveNoPageAreReported) {
    PrintTestBench bench;
    SetMargins(bench, {150, 0, 100, 0});
    bench.engine->ComputePdfGeometry(kA4Points);
    EXPECT_EQ(bench.messages, QStringList{"Error calculating page size"});
}

// A margin that is not a number is read as 0 and raises no message.
TEST(PrintEngineGeometry, NonNumericMarginCountsAsZero) {
    PrintTestBench bench;
    bench.store->PutSetting("Skriver_VenstreMarg", "abc");
    bench.engine->ComputePdfGeometry(kA4Points);
    EXPECT_EQ(bench.engine->LeftPx(), 0);
    EXPECT_TRUE(bench.messages.isEmpty());
}

// Margin 25 is 94.5 units, truncated to 94, which is 24.86 mm, truncated to 24; plus 5 gives 29.
// Margin 20 is 75 units, 19 mm.
TEST(PrintEngineCursor, GotoTakesTheMarginInWholeMillimetres) {
    struct Case {
        int margin, mm, expected;
    };
    // The margin is turned into device units and back, truncating both times: a 10 mm
    // margin is 37 units, which is 9 whole mm.
    const Case cases[] = {{0, 0, 0}, {0, 17, 17}, {10, 0, 9}, {10, 5, 14}, {25, 5, 29}, {20, 0, 19}};
    for (const Case& c : cases) {
        PrintTestBench bench;
        SetMargins(bench, {c.margin, c.margin, 0, 0});
        bench.engine->ComputePdfGeometry(kA4Points);
        bench.engine->GotoX(c.mm);
        bench.engine->GotoY(c.mm);
        EXPECT_EQ(bench.engine->X(), c.expected) << "margin " << c.margin << " mm " << c.mm;
        EXPECT_EQ(bench.engine->Y(), c.expected) << "margin " << c.margin << " mm " << c.mm;
    }
}

TEST(PrintEngineFonts, LineHeightsOfTheMappedFonts) {
    struct Case {
        const char* font;
        int points;
        int lineHeight;
    };
    // Trunc(font height in units / 3.781) + 1, with the metric-compatible fonts.
    const Case cases[] = {{"Arial", 8, 4},  {"Arial", 10, 4},         {"Arial", 12, 5},
                          {"Arial", 20, 8}, {"Courier New", 10, 4},   {"Times New Roman", 16, 7},
                          {"Verdana", 5, 3}, {"Verdana", 18, 8}};
    PrintTestBench bench;
    // One geometry serves all fonts: the line height depends on the scale, not on the margins.
    bench.engine->ComputePdfGeometry(kA4Points);
    for (const Case& c : cases) {
        bench.engine->SetFont(c.font, c.points);
        EXPECT_EQ(bench.engine->LineHeight(), c.lineHeight) << c.font << " " << c.points;
    }
}

TEST(PrintEngineCursor, NewLineRoundsHalvesToEven) {
    struct Case {
        int y;
        double lines;
        int expected;
    };
    // Line height 5 mm (Arial 12).
    const Case cases[] = {{10, 1, 15},  {10, 0.5, 12}, {11, 0.5, 14}, {10, 0.3, 12},
                          {10, 2, 20},  {13, 0.5, 16}, {14, 0.5, 16}, {10, -1, 5}};
    PrintTestBench bench;
    PrintEngine& e = *bench.engine;
    e.ComputePdfGeometry(kA4Points);
    e.SetFont("Arial", 12);
    // Every case assumes 5 mm lines, so the test stops here if that fails.
    ASSERT_EQ(e.LineHeight(), 5);
    for (const Case& c : cases) {
        e.SetXY(0, c.y);
        e.NewLine(c.lines);
        EXPECT_EQ(e.Y(), c.expected) << c.y << " + " << c.lines << " lines";
    }
}

// The cursor plus the lines, in millimetres, is scaled to units and compared with bottomPx: 277 +
// 10 mm is 1085.1 units, just past 1085.
TEST(PrintEngineCursor, WouldPassBottomComparesInDeviceUnits) {
    PrintTestBench bench;
    PrintEngine& e = *bench.engine;
    SetMargins(bench, {0, 0, 0, 10});  // bottomPx = 1123 - 37 - 1 = 1085
    e.ComputePdfGeometry(kA4Points);
    e.SetFont("Arial", 12);  // 5 mm lines
    e.SetXY(0, 277);         // 287 mm = 1085.1 units: passes
    EXPECT_TRUE(e.WouldPassBottom(2));
    e.SetXY(0, 276);  // 286 mm = 1081.3 units
    EXPECT_FALSE(e.WouldPassBottom(2));
    // 276 + 2.2 * 5 = 287 mm, past the bottom again.
    EXPECT_TRUE(e.WouldPassBottom(2.2));
}

// Two page breaks from page 1 make page 3; each puts the cursor back at the margins, 10 mm
// truncated to 9 as in the goto test.
TEST(PrintEngineCursor, NewPageCountsPagesAndGoesToTheTop) {
    PrintTestBench bench;
    SetMargins(bench, {10, 10, 0, 0});
    PrintEngine& e = *bench.engine;
    e.ComputePdfGeometry(kA4Points);
    e.SetXY(50, 200);
    e.NewPage();
    e.NewPage();
    EXPECT_EQ(e.PageNumber(), 3);
    EXPECT_EQ(e.X(), 9);
    EXPECT_EQ(e.Y(), 9);
}

TEST(PrintEngineWrap, BreaksOnAMonospacedFont) {
    PrintTestBench bench;
    PrintEngine& e = *bench.engine;
    e.ComputePdfGeometry(kA4Points);
    e.SetFont("Courier New", 10);
    // 13-unit Liberation Mono: 7.8 units a character.
    ASSERT_EQ(e.TextWidth("abcdefghij"), 78);
    ASSERT_EQ(e.TextWidth("abcdefghijk"), 86);
    struct Case {
        const char* text;
        int length;
        bool overflow;
    };
    // Room for 10 characters (78 units).
    const Case cases[] = {
        {"aaaa bbbb cccc", 10, true},      // break after the last space that fits
        {"aaaa bbbbbbbbbb", 5, true},      // the space ends the line
        {"abcdefghijklmnop", 12, true},    // no space: one character past the first too wide
        {"abcdefghij", 10, false},         // exactly full
        {"abcdefghijk", 11, false},        // the scan stops one short of the end
        {"short\nnext line", 6, false},    // the line feed belongs to the line
        {"\nsecond", 7, false},            // a line feed first is not seen
        {"a", 1, false},
        {"ab", 2, false},
        {"aaaaaaaaaaaaaaaa bb", 12, true}, // a word longer than the line, space after it
    };
    for (const Case& c : cases) {
        // FindWrapBreak returns the length of the first line and whether the text ran past the
        // width.
        const auto found = e.FindWrapBreak(QString::fromUtf8(c.text), 78);
        EXPECT_EQ(found.length, c.length) << c.text;
        EXPECT_EQ(found.overflow, c.overflow) << c.text;
    }
}

// By the cases, Trimmed yields two lines without trailing spaces, AsIs keeps them and yields four,
// and Blank draws four empty strings.
TEST(PrintEngineWrap, ModesTrimStopAndRepeat) {
    struct Case {
        WrapMode mode;
        QStringList lines;
    };
    // The text ends in three spaces.
    const QString text = "aaaa bbbb cccc dddd --eeee ffff gggg   ";
    // 22 mm is 83 units: ten Courier characters.
    const Case cases[] = {
        {WrapMode::Trimmed, {"aaaa bbbb", "cccc dddd"}},
        {WrapMode::AsIs, {"aaaa bbbb ", "cccc dddd ", "--eeee ", "ffff gggg"}},
        {WrapMode::Blank, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        PrintTestBench bench;
        PrintEngine& e = *bench.engine;
        e.ComputePdfGeometry(kA4Points);
        e.SetFont("Courier New", 10);
        e.SetXY(20, 30);
        e.PrintWrapped(0, 22, c.mode, text);
        EXPECT_EQ(Texts(bench), c.lines) << "mode " << static_cast<int>(c.mode);
        // Each line is drawn at the same x and 4 mm, one Courier 10 line, below the last, starting
        // at the cursor's 30 mm.
        for (std::size_t i = 0; i < bench.drawn.size(); ++i) {
            EXPECT_EQ(bench.drawn[i].x, e.MmToDevice(21));
            EXPECT_EQ(bench.drawn[i].y, e.MmToDevice(30 + 4 * static_cast<int>(i)));
        }
    }
}

// The scan looks for a line feed from the second character on, so a line feed that starts
// the rest of the text does not end a line: an empty line is folded into the next.
TEST(PrintEngineWrap, LineFeedsEndLines) {
    PrintTestBench bench;
    PrintEngine& e = *bench.engine;
    e.ComputePdfGeometry(kA4Points);
    e.SetFont("Courier New", 10);
    // The empty middle line is folded away, so only two lines are drawn.
    e.PrintWrapped(2, 0, WrapMode::Trimmed, "first\n\nthird line here");
    EXPECT_EQ(Texts(bench), (QStringList{"first", "third line here"}));
}

// The company name, the product line and the job name come from the header that the page break
// prints.
TEST(PrintEngineWrap, PageBreakBringsTheStandardHeader) {
    PrintTestBench bench;
    PrintEngine& e = *bench.engine;
    SetMargins(bench, {10, 10, 10, 10});
    bench.store->PutSetting("Firma_Navn", "Fjordbakst AS");
    e.ComputePdfGeometry(kA4Points);
    e.SetJobName("Rapport");
    e.SetFont("Courier New", 10);  // 4 mm lines; the bottom is at 1085 units (287 mm)
    e.SetXY(10, 270);
    e.PrintWrapped(0, 22, WrapMode::Trimmed, "aaaa bbbb cccc dddd eeee ffff gggg hhhh");
    // 270 and 274 fit (282 mm, 1066 units); before the third line 278 + 8 = 286 mm does
    // not pass either; the fourth (282 + 8 = 290 mm) starts a new page.
    EXPECT_EQ(e.PageNumber(), 2);
    // The company name is drawn once, only on the new page's header.
    const auto company = bench.Drawn("Fjordbakst AS");
    ASSERT_EQ(company.size(), 1u);
    // The product line is the only text here checked for its angle, 900.
    const auto product = bench.Drawn("Solbrekk - Kvernstad 11.80");
    ASSERT_EQ(product.size(), 1u);
    EXPECT_EQ(product[0].angle, 900);
    EXPECT_EQ(bench.Drawn("Rapport").size(), 1u);
    const auto fourth = bench.Drawn("gggg hhhh");
    ASSERT_EQ(fourth.size(), 1u);
    // The fourth line lands below the new page's header, and within its first 40 mm.
    EXPECT_GT(fourth[0].y, company[0].y);
    EXPECT_LT(fourth[0].y, e.MmToDevice(40));
    // The third line still fits on page 1, at 278 mm.
    EXPECT_EQ(bench.Drawn("eeee ffff")[0].y, e.MmToDevice(278));
}

// Each case varies the fax, owner info and page numbering; the whole company line is drawn as one
// string.
TEST(PrintEngineHeader, CompanyLineParts) {
    struct Case {
        bool owner;
        const char* fax;
        bool pageNumbers;
        int pages;
        const char* line;
    };
    const Case cases[] = {
        {false, "", false, 1,
         "Fjordbakst AS 6800 Førde Phone: 57 00 00 00 Organization number: 987654321  Email: post@fjordbakst.no"},
        {false, "57 00 00 01", false, 1,
         "Fjordbakst AS 6800 Førde Phone: 57 00 00 00 Telefax: 57 00 00 01 Organization number: "
         "987654321  Email: post@fjordbakst.no"},
        {true, "", true, 3,
         "[06.04.2026 09:05:07  NNN]  Fjordbakst AS 6800 Førde Phone: 57 00 00 00 Organization "
         "number: 987654321  Email: post@fjordbakst.no  - page 3"},
    };
    for (const Case& c : cases) {
        PrintTestBench bench;
        bench.store->PutSetting("Firma_Navn", "Fjordbakst AS");
        bench.store->PutSetting("Firma_PostNr", "6800");
        bench.store->PutSetting("Firma_PostSted", "Førde");
        bench.store->PutSetting("Firma_Telefon", "57 00 00 00");
        bench.store->PutSetting("Firma_Telefax", c.fax);
        bench.store->PutSetting("Firma_OrgNr", "987654321");
        bench.store->PutSetting("Firma_Epost", "post@fjordbakst.no");
        bench.store->PutSettingBool("PrintOwnerInfo", c.owner);
        bench.store->PutSettingInt("Skriver_BrevSidenummer", c.pageNumbers ? 1 : 0);
        PrintEngine& e = *bench.engine;
        e.ComputePdfGeometry(kA4Points);
        // pages - 1 page breaks leave the engine on page `pages`, which the header prints when
        // numbering is on.
        for (int page = 1; page < c.pages; ++page) e.NewPage();
        e.PrintPageHeader("Tittel", false);
        // On failure all drawn texts are shown, joined by bars.
        EXPECT_EQ(bench.Drawn(QString::fromUtf8(c.line)).size(), 1u) << Texts(bench).join("|").toStdString();
    }
}

// A header printed with no header font setting stores Verdana as that setting.
TEST(PrintEngineHeader, EmptyHeaderFontBecomesVerdana) {
    PrintTestBench bench;
    bench.engine->ComputePdfGeometry(kA4Points);
    bench.engine->PrintPageHeader("T", true);
    EXPECT_EQ(bench.store->GetSetting("Skriver_HeaderFont"), "Verdana");
}

// With a preprinted letterhead the company name is not drawn; PrnLHJH moves the title to the right
// side, and the logo adjustment of 6 adds six 4 mm lines to the cursor.
TEST(PrintEngineHeader, PreprintedLetterheadSkipsTheCompanyAndClearsTheHead) {
    for (const int rightAligned : {0, 1}) {
        PrintTestBench bench;
        bench.store->PutSetting("Firma_Navn", "Fjordbakst AS");
        bench.store->PutSettingInt("Skriver_FortryktHeader", 1);
        bench.store->PutSettingInt("PrnLHJH", rightAligned);
        bench.store->PutSettingInt("Skriver_Logojustering", 6);
        PrintEngine& e = *bench.engine;
        e.ComputePdfGeometry(kA4Points);
        e.PrintPageHeader("Faktura", true);
        EXPECT_TRUE(bench.Drawn("Fjordbakst AS").empty());
        const auto title = bench.Drawn("Faktura");
        ASSERT_EQ(title.size(), 1u);
        if (rightAligned)
            EXPECT_GT(title[0].x, e.MmToDevice(150));
        else
            EXPECT_EQ(title[0].x, e.MmToDevice(1));
        // Title line (8 mm in Verdana 18), two 4 mm lines, six 4 mm lines.
        EXPECT_EQ(e.Y(), 8 + 2 * 4 + 6 * 4);
    }
}

// Three right-aligned texts of different lengths must all end on one column.
TEST(PrintEngineText, PrintRightEndsAtTheSameColumn) {
    PrintTestBench bench;
    PrintEngine& e = *bench.engine;
    e.ComputePdfGeometry(kA4Points);
    e.SetFont("Arial", 12);
    for (const char* text : {"Test 123", "Ny linje under", "Samme vertikale linje"}) {
        e.PrintRight(100, QString::fromUtf8(text));
        const auto& d = bench.drawn.back();
        // The end of a drawn text is its start plus its measured width.
        const int end = d.x + e.TextWidth(d.text);
        // Whole millimetres, truncated twice: within two of 101 mm left of the right edge.
        EXPECT_NEAR(end, e.RightPx() - e.MmToDevice(101), 2 * e.Scale()) << text;
    }
}

// WidestText holds the widest text drawn so far, in truncated millimetres: 78 units is 20.6 mm,
// 20; a shorter text leaves it alone, and the rotated 156 units make 41.
TEST(PrintEngineText, WidestTextFollowsPrintAtAndRotated) {
    PrintTestBench bench;
    PrintEngine& e = *bench.engine;
    e.ComputePdfGeometry(kA4Points);
    e.SetFont("Courier New", 10);
    e.SetWidestText(0);
    e.PrintAt(0, 0, "abcdefghij");  // 78 units = 20.6 mm
    EXPECT_EQ(e.WidestText(), 20);
    e.PrintAt(0, 0, "abc");
    EXPECT_EQ(e.WidestText(), 20);
    e.PrintRotated(900, 0, 0, "abcdefghijabcdefghij");
    EXPECT_EQ(e.WidestText(), 41);
    // Printing rotated leaves the font's point size as set.
    EXPECT_EQ(e.Font().pointSize(), 10);
}

// Labels start at 61 mm, one 3 mm Arial 6 line apart; each value shares its label's line and
// starts past the widest label.
TEST(PrintEngineText, TitleBlockListsLabelsThenValuesBesideTheWidest) {
    PrintTestBench bench;
    bench.store->PutSetting("Firma_Epost", "post@fjordbakst.no");
    bench.store->PutSetting("Firma_OrgNr", "987654321");
    PrintEngine& e = *bench.engine;
    e.ComputePdfGeometry(kA4Points);
    e.PrintTitleBlock("Test utskrift");
    const auto label = bench.Drawn("epost:");
    const auto value = bench.Drawn("post@fjordbakst.no");
    ASSERT_EQ(label.size(), 1u);
    ASSERT_EQ(value.size(), 1u);
    EXPECT_EQ(label[0].x, e.MmToDevice(61));
    EXPECT_EQ(label[0].y, e.MmToDevice(3));
    EXPECT_EQ(value[0].y, label[0].y);
    EXPECT_EQ(bench.Drawn("org.nr.:")[0].y, e.MmToDevice(3 + 4 * 3));  // Arial 6: 3 mm lines
    EXPECT_GT(value[0].x, e.MmToDevice(63));
    // After the title block, AdvanceAfterListLine reports true.
    EXPECT_TRUE(e.AdvanceAfterListLine());
}

// The tests below still run: gtest registers each TEST at static initialisation, wherever it
// stands in the file.
TAVLESRV_GUI_TEST_MAIN

// The arc's ends lie where the rays meet the ellipse: the painter's parameter angle of the
// returned value puts its point on the ray, on ellipses wide, tall and round.
TEST(PrintEngineShapes, ArcEndsLieOnTheirRays) {
    struct Case {
        QRectF box;
        QPointF towards;
        // ray is not used to compute anything; it is compared with the direction of towards as a
        // check on the case itself.
        double ray;  // the ray's own angle, degrees counter-clockwise, for the reader
    };
    const Case cases[] = {
        {QRectF(0, 0, 100, 100), QPointF(100, 0), 45},     // a circle: the same angle
        {QRectF(0, 0, 200, 100), QPointF(200, 0), 26.57},  // wide, towards the box's corner
        {QRectF(0, 0, 200, 100), QPointF(150, 0), 45},     // wide, a 45-degree ray
        {QRectF(0, 0, 40, 100), QPointF(20, 0), 90},       // tall, straight up
        {QRectF(0, 0, 40, 100), QPointF(40, 80), -56.31},  // tall, down to the right
        {QRectF(10, 20, 60, 20), QPointF(0, 10), 153.43},  // wide, up to the left
        {QRectF(10, 20, 60, 20), QPointF(30, 40), -135},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ray);
        // EllipseParameterAngle returns degrees; they are turned into radians for cos and sin.
        const double t = EllipseParameterAngle(c.box, c.towards) * M_PI / 180.0;
        const QPointF centre = c.box.center();
        // The painter's point for parameter t (y grows downwards).
        const QPointF onEllipse(centre.x() + c.box.width() / 2 * std::cos(t),
                                centre.y() - c.box.height() / 2 * std::sin(t));
        const QPointF ray = c.towards - centre;
        const QPointF end = onEllipse - centre;
        // Same direction: no cross product, a positive dot product.
        EXPECT_NEAR(ray.x() * end.y() - ray.y() * end.x(), 0, 1e-6 * QPointF::dotProduct(ray, ray));
        EXPECT_GT(QPointF::dotProduct(ray, end), 0);
        // y is negated because the painter's y grows downwards while the case gives the angle
        // counter-clockwise.
        EXPECT_NEAR(std::atan2(-ray.y(), ray.x()) * 180.0 / M_PI, c.ray, 0.01);
    }
}

// The page geometry alone, without an engine or a painter.
TEST(PageGeometry, MarginBoxFromExtentScaleAndMargins) {
    struct Case {
        int extentWidth, extentHeight;
        double scale;
        tavlesrv::PageMargins margins;
        bool ok;
        int leftPx, rightPx, bottomPx, centreX;
        double scaleAfter;
    };
    // The second case fails: left is 150 mm = 567 units, right is 794 - 378 - 1 = 415, and centreX
    // is (415 - 567) / 2 = -76 units, about -20 mm.
    const Case cases[] = {
        {794, 1123, 794 / 210.0, {10, 10, 10, 10}, true, 37, 756, 1085, 94, 794 / 210.0},
        {794, 1123, 794 / 210.0, {150, 0, 100, 0}, false, 567, 415, 1122, -20, 794 / 210.0},
        // A scale that is no number becomes 96 per inch, and the page is reported.
        {794, 1123, 0.0, {0, 0, 0, 0}, false, 0, 793, 1122, 104, 96.0 / 25.4},
    };
    for (const Case& c : cases) {
        tavlesrv::PageGeometry page;
        page.extentWidth = c.extentWidth;
        page.extentHeight = c.extentHeight;
        page.scale = c.scale;
        SCOPED_TRACE(testing::Message() << "left " << c.margins.left << " scale " << c.scale);
        // PlaceMargins returns whether the margins leave a page, and fills the margin box either
        // way.
        EXPECT_EQ(page.PlaceMargins(c.margins), c.ok);
        EXPECT_EQ(page.leftPx, c.leftPx);
        EXPECT_EQ(page.rightPx, c.rightPx);
        EXPECT_EQ(page.bottomPx, c.bottomPx);
        EXPECT_EQ(page.centreX, c.centreX);
        // A scale of 0 leaves as 96 / 25.4 = 3.7795 units per mm.
        EXPECT_DOUBLE_EQ(page.scale, c.scaleAfter);
    }
}

TEST(PageGeometry, PdfAndPrinterPages) {
    tavlesrv::PageGeometry pdf;
    // FitPdf turns A4 points into 210 by 297 mm and 794 by 1123 units.
    pdf.FitPdf(kA4Points);
    EXPECT_EQ(pdf.pageWidth, 210);
    EXPECT_EQ(pdf.pageHeight, 297);
    EXPECT_EQ(pdf.extentWidth, 794);
    EXPECT_EQ(pdf.extentHeight, 1123);
    tavlesrv::PageGeometry printer;
    // Set beforehand to show that FitPrinter does not touch the page height.
    printer.pageHeight = 123;
    // Landscape, the scale still comes from the 4760-unit short side, and the page width is 210
    // mm.
    printer.FitPrinter(6814, 4760, true);
    EXPECT_DOUBLE_EQ(printer.scale, 4760 / 210.0);
    EXPECT_EQ(printer.pageWidth, 210);
    EXPECT_EQ(printer.pageHeight, 123);  // left as it was
}
