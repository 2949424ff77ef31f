#include "print/PrintJobs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <stdexcept>

#include "tests/print/GuiMain.h"
#include "tests/print/PdfTools.h"
#include "tests/print/PrintTestBench.h"

using tavlesrv::PrintJobContext;
using tavlesrv::PrintJobs;
using tavlesrv::test::MeanDifference;
using tavlesrv::test::PdfInfo;
using tavlesrv::test::PdfWord;
using tavlesrv::test::PdfWords;
using tavlesrv::test::PrintTestBench;
using tavlesrv::test::ReadFileBytes;
using tavlesrv::test::RenderPage;
using tavlesrv::test::ShareDifferent;
using tavlesrv::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

const std::string kFixtures = TAVLESRV_SOURCE_DIR "/tests/print/fixtures/";

// A bench whose PDF jobs go to a folder of its own; the viewer is recorded, not started.
struct PdfBench : PrintTestBench {
    PdfBench() {
        fs::create_directory(dir.path() / "pdf");
        store->PutSetting("PDF-mappe", dir.folder() + "pdf/");
        jobs = std::make_unique<PrintJobs>(PrintJobContext{
            *store, *engine, [this](std::string_view line) { log << QString::fromUtf8(line.data(), line.size()); },
            [this](const std::string& text) { messages << QString::fromStdString(text); }, nullptr,
            [this](const std::string& file) { opened.push_back(file); }, nullptr});
    }
    std::string Pdf(const std::string& name) const { return dir.folder() + "pdf/" + name; }
    void Company() {
        store->PutSetting("Firma_Navn", "Fjordbakst AS");
        store->PutSetting("Firma_PostNr", "6800");
        store->PutSetting("Firma_PostSted", "Førde");
        store->PutSetting("Firma_Telefon", "57 00 00 00");
        store->PutSetting("Firma_Epost", "post@fjordbakst.no");
        store->PutSetting("Firma_OrgNr", "987654321");
    }
    std::unique_ptr<PrintJobs> jobs;
    std::vector<std::string> opened;
};

const PdfWord* FindWord(const std::vector<PdfWord>& words, const std::string& text, int page = 1) {
    for (const PdfWord& w : words)
        if (w.text == text && w.page == page) return &w;
    return nullptr;
}

// The reference picture of a rendered page; TAVLESRV_UPDATE_FIXTURES=1 writes it anew
// (after a deliberate change to the printout, looked at before committing).
QImage Reference(const std::string& name, const QImage& rendered) {
    const QString path = QString::fromStdString(kFixtures + name);
    if (std::getenv("TAVLESRV_UPDATE_FIXTURES")) rendered.save(path);
    return QImage(path).convertToFormat(QImage::Format_Grayscale8);
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

QString LongText() {
    QString text;
    for (int i = 1; i <= 300; ++i)
        text += QStringLiteral("Linje %1 av den lange teksta som skal brytast over fleire sider. ").arg(i);
    return text;
}

}  // namespace

TEST(PrintToPdf, TestPrintoutPagesSizeAndCreator) {
    PdfBench bench;
    bench.Company();
    bench.engine->SetJobName("TEST");
    bench.engine->UseTestPrintout();
    bench.jobs->PrintToPdf();

    const std::string file = bench.Pdf("TEST.PDF");
    ASSERT_EQ(bench.opened, std::vector<std::string>{file});
    EXPECT_EQ(FilesIn(bench.dir.path() / "pdf"), std::vector<std::string>{"TEST.PDF"});
    auto info = PdfInfo(file);
    EXPECT_EQ(info["Pages"], "6");
    EXPECT_EQ(info["Page size"], "595 x 842 pts (A4)");
    EXPECT_EQ(info["Creator"], "Kvernstad 11.80/64");
    EXPECT_TRUE(bench.engine->JobName().isEmpty());
    EXPECT_FALSE(bench.engine->DeviceOutput());
    EXPECT_FALSE(bench.engine->PdfOutput());
    EXPECT_TRUE(bench.messages.isEmpty()) << bench.messages.join("|").toStdString();
}

TEST(PrintToPdf, TestPrintoutTextsWhereTheEnginePutsThem) {
    PdfBench bench;
    bench.Company();
    bench.engine->SetJobName("TEST");
    bench.jobs->PrintToPdf();
    const auto words = PdfWords(bench.Pdf("TEST.PDF"));
    ASSERT_FALSE(words.empty());

    struct Case {
        const char* word;
        double left, top;  // mm from the page's corner
    };
    // Margins 0: the cursor's millimetres are the page's, device units are 0.2646 mm, so a
    // text starts up to 0.3 mm left of its millimetre; a word box's top is the font's ascent.
    const Case cases[] = {
        {"Fjordbakst", 4, 2},     // title block: company in the header font
        {"6800", 4, 14},
        {"epost:", 61, 3},
        {"TESTING", 20, 170},     // Arial Black at (X + 10, Y) with X 10, Y 170
        {"Testing", 48, 218},     // PrintAt(38, 24) after four 6 mm lines of Arial Black 12
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901"
         "2", 1, 21},
        {"Dette", 1, 31},
    };
    for (const Case& c : cases) {
        const PdfWord* w = FindWord(words, c.word);
        ASSERT_NE(w, nullptr) << c.word;
        EXPECT_NEAR(w->xMin, c.left, 0.6) << c.word;
        EXPECT_NEAR(w->yMin, c.top, 0.8) << c.word;
    }
    // Four right-aligned lines end on one column: 101 mm left of the margin box's right
    // edge (209.7 mm), moved right by the cursor's 10 mm, less what the truncations take.
    for (const char* last : {"123", "under", "på", "linje"}) {
        const PdfWord* w = nullptr;
        for (const PdfWord& candidate : words)
            if (candidate.page == 1 && candidate.text == last && candidate.yMin > 165 && candidate.yMin < 195)
                w = &candidate;
        ASSERT_NE(w, nullptr) << last;
        EXPECT_NEAR(w->xMax, 118, 1.2) << last;
    }
    // The footer note stands 5 mm in from the margin box's left edge, above its bottom, with
    // nothing before it: clear of the wheel of rotated texts around (100, 250), whose
    // "Rotert tekst, 360 grader" reaches about 55 mm out.
    const PdfWord* source = FindWord(words, "teikningskilde:");
    const PdfWord* test = nullptr;
    for (const PdfWord& w : words)
        if (w.page == 1 && w.text == "TEST" && w.yMin > 280) test = &w;
    ASSERT_NE(source, nullptr);
    ASSERT_NE(test, nullptr);
    EXPECT_NEAR(source->xMin, 5, 0.6);
    EXPECT_LT(test->xMax, 100 - 55);
    EXPECT_GT(source->yMin, 285);
    EXPECT_LT(source->yMax, 297);
    for (const PdfWord& w : words)
        if (w.page == 1 && w.yMin > 280 && w.xMax <= source->xMin)
            ADD_FAILURE() << "before the footer note: " << w.text;
    // Every grid page has the product line and the company name at the top.
    for (int page = 2; page <= 6; ++page) {
        EXPECT_NE(FindWord(words, "Fjordbakst", page), nullptr) << page;
        EXPECT_NE(FindWord(words, "Kvernstad", page), nullptr) << page;
    }
}

TEST(PrintToPdf, TestPrintoutLooksLikeTheReferencePicture) {
    PdfBench bench;
    bench.Company();
    bench.engine->SetJobName("TEST");
    bench.jobs->PrintToPdf();
    for (int page : {1, 2}) {
        const std::string stem = bench.dir.folder() + "page" + std::to_string(page);
        const QImage rendered = RenderPage(bench.Pdf("TEST.PDF"), page, 30, stem);
        const QImage reference = Reference("testprintout-page" + std::to_string(page) + ".png", rendered);
        ASSERT_FALSE(rendered.isNull());
        ASSERT_FALSE(reference.isNull());
        const double difference = MeanDifference(rendered, reference);
        EXPECT_GE(difference, 0) << "sizes " << rendered.width() << "x" << rendered.height();
        // Font rasterising may differ by a shade here and there; a moved or missing element
        // changes thousands of pixels.
        EXPECT_LT(difference, 2.0) << "page " << page;
        EXPECT_LT(ShareDifferent(rendered, reference), 0.002) << "page " << page;
    }
}

TEST(PrintToPdf, LongWrappedTextBreaksOverPagesWithTheHeader) {
    PdfBench bench;
    bench.Company();
    for (const char* key : {"Skriver_ToppMarg", "Skriver_BunnMarg", "Skriver_VenstreMarg", "Skriver_HoyreMarg"})
        bench.store->PutSettingInt(key, 15);
    bench.engine->SetJobName("Langtekst");
    const QString text = LongText();
    bench.engine->SetPrintProcedure([&] {
        bench.engine->PrintPageHeader("Langtekst", true);
        bench.engine->SetFont("Arial", 10);
        bench.engine->PrintWrapped(0, 0, tavlesrv::WrapMode::Trimmed, text);
    });
    bench.jobs->PrintToPdf();
    const std::string file = bench.Pdf("Langtekst.PDF");
    const auto info = PdfInfo(file);
    const int pages = std::stoi(info.at("Pages"));
    EXPECT_GE(pages, 3);
    const auto words = PdfWords(file);
    // Every "Linje N" once, in order, inside the margin box; each page starts with the
    // header's title at the top.
    int expected = 1;
    int lastPage = 1;
    double lastTop = 0;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i].text != "Linje") continue;
        ASSERT_EQ(words[i + 1].text, std::to_string(expected)) << "after Linje " << expected - 1;
        const PdfWord& w = words[i];
        if (w.page != lastPage) {
            EXPECT_EQ(w.page, lastPage + 1);
            lastPage = w.page;
            lastTop = 0;
        }
        EXPECT_GE(w.yMin, lastTop - 5) << expected;  // lines go down the page (a line may hold two)
        lastTop = w.yMin;
        EXPECT_GE(w.xMin, 15 - 0.3);
        EXPECT_LE(w.yMax, 297 - 15) << expected;
        ++expected;
    }
    EXPECT_EQ(expected, 301);
    EXPECT_EQ(lastPage, pages);
    for (int page = 1; page <= pages; ++page) {
        const PdfWord* title = FindWord(words, "Langtekst", page);
        ASSERT_NE(title, nullptr) << page;
        EXPECT_LT(title->yMin, 25) << page;
    }
    // The reference picture of the second page: header, then full lines.
    const QImage rendered = RenderPage(file, 2, 30, bench.dir.folder() + "long2");
    const QImage reference = Reference("longtext-page2.png", rendered);
    ASSERT_FALSE(reference.isNull());
    const double difference = MeanDifference(rendered, reference);
    EXPECT_GE(difference, 0);
    EXPECT_LT(difference, 2.0);
    EXPECT_LT(ShareDifferent(rendered, reference), 0.002);
}

TEST(PrintToPdf, LandscapeTurnsThePage) {
    PdfBench bench;
    bench.store->PutSettingBool("RotatedView", true);
    bench.engine->SetJobName("Liggjande");
    bench.engine->SetPrintProcedure([&] { bench.engine->PrintAt(10, 10, "Liggjande"); });
    bench.jobs->PrintToPdf();
    const auto info = PdfInfo(bench.Pdf("Liggjande.PDF"));
    EXPECT_EQ(info.at("Page size"), "842 x 595 pts (A4)");
    EXPECT_EQ(bench.engine->PageWidth(), 297);
}

TEST(PrintToPdf, FolderForms) {
    struct Case {
        std::string setting;        // relative to the bench folder, %USERPROFILE% as is
        std::string expectedFile;   // relative to the bench folder
        bool message;
    };
    const Case cases[] = {
        {"%USERPROFILE%/Dokument/", "home/Dokument/TEST.PDF", false},
        {"pdf", "pdfTEST.PDF", false},                 // no separator: appended to the name
        {"finst-ikkje/", "cwd/TEST.PDF", true},        // missing: the current folder
    };
    for (const Case& c : cases) {
        PdfBench bench;
        fs::create_directories(bench.dir.path() / "home" / "Dokument");
        fs::create_directories(bench.dir.path() / "cwd");
        const bool placeholder = c.setting.rfind('%', 0) == 0;
        bench.store->PutSetting("PDF-mappe", placeholder ? c.setting : bench.dir.folder() + c.setting);
        const fs::path previous = fs::current_path();
        fs::current_path(bench.dir.path() / "cwd");
        bench.engine->SetJobName("TEST");
        bench.engine->SetPrintProcedure([&] { bench.engine->PrintAt(0, 0, "x"); });
        bench.jobs->PrintToPdf();
        fs::current_path(previous);
        EXPECT_TRUE(fs::exists(bench.dir.path() / c.expectedFile)) << c.setting;
        EXPECT_EQ(bench.messages.contains("The path to the PDF folder is not correct"), c.message) << c.setting;
        ASSERT_EQ(bench.opened.size(), 1u) << c.setting;
    }
}

TEST(PrintToPdf, AFailedJobKeepsTheOldFileAndLeavesNothingBehind) {
    PdfBench bench;
    WriteFileBytes(bench.Pdf("TEST.PDF"), "old pdf");
    bench.engine->SetJobName("TEST");
    bench.engine->SetPrintProcedure([&] {
        bench.engine->PrintAt(0, 0, "first page");
        bench.engine->NewPage();
        throw std::runtime_error("databasen svarar ikkje");
    });
    bench.jobs->PrintToPdf();
    EXPECT_EQ(ReadFileBytes(bench.Pdf("TEST.PDF")), "old pdf");
    EXPECT_EQ(FilesIn(bench.dir.path() / "pdf"), std::vector<std::string>{"TEST.PDF"});
    EXPECT_TRUE(bench.opened.empty());
    ASSERT_FALSE(bench.log.isEmpty());
    EXPECT_TRUE(bench.log.back().startsWith("FEIL: PRINT: ")) << bench.log.back().toStdString();
    EXPECT_TRUE(bench.log.back().contains("databasen svarar ikkje"));
    // The engine is back at rest and a new job works.
    EXPECT_FALSE(bench.engine->DeviceOutput());
    bench.engine->SetJobName("TEST");
    bench.engine->SetPrintProcedure([&] { bench.engine->PrintAt(0, 0, "second try"); });
    bench.jobs->PrintToPdf();
    EXPECT_EQ(PdfInfo(bench.Pdf("TEST.PDF"))["Pages"], "1");
}

TEST(PrintToPdf, AnUnwritableFileIsReportedAndNothingIsLeft) {
    PdfBench bench;
    // A folder where the file should go: it can be neither replaced nor written.
    fs::create_directory(bench.Pdf("TEST.PDF"));
    bench.engine->SetJobName("TEST");
    bench.engine->SetPrintProcedure([&] { bench.engine->PrintAt(0, 0, "x"); });
    bench.jobs->PrintToPdf();
    EXPECT_TRUE(fs::is_directory(bench.Pdf("TEST.PDF")));
    EXPECT_EQ(FilesIn(bench.dir.path() / "pdf"), std::vector<std::string>{"TEST.PDF"});
    EXPECT_TRUE(bench.opened.empty());
    ASSERT_FALSE(bench.log.isEmpty());
    EXPECT_TRUE(bench.log.back().startsWith("FEIL: PRINT: Kan ikkje skrive PDF-fila " +
                                            QString::fromStdString(bench.Pdf("TEST.PDF"))));
    EXPECT_FALSE(bench.engine->DeviceOutput());
}

TEST(PrintToPdf, LogoOnPlainPaperAndTheNameWhenItIsMissingOrCorrupt) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file
        bool picture;
    };
    QImage logo(120, 40, QImage::Format_RGB32);
    logo.fill(QColor(200, 30, 30));
    const Case cases[] = {{"good", "", true}, {"missing", "", false}, {"corrupt", "\xff\xd8\xff garbage", false}};
    for (const Case& c : cases) {
        PdfBench bench;
        bench.Company();
        bench.store->PutSettingBool("UseLogo", true);
        bench.logoFile = bench.dir.folder() + "logo.jpg";
        if (c.picture)
            logo.save(QString::fromStdString(bench.logoFile), "JPG");
        else if (!c.bytes.empty())
            WriteFileBytes(bench.logoFile, c.bytes);
        bench.engine->SetJobName("Logo");
        bench.engine->SetPrintProcedure([&] { bench.engine->PrintPageHeader("Brev", true); });
        bench.jobs->PrintToPdf();
        const auto words = PdfWords(bench.Pdf("Logo.PDF"));
        EXPECT_EQ(FindWord(words, "Fjordbakst") != nullptr, !c.picture) << c.name;
        EXPECT_NE(FindWord(words, "Brev"), nullptr) << c.name;
        const std::string images =
            tavlesrv::test::CommandOutput("pdfimages -list '" + bench.Pdf("Logo.PDF") + "' | tail -n +3 | wc -l");
        EXPECT_EQ(std::stoi(images), c.picture ? 1 : 0) << c.name;
    }
}

TAVLESRV_GUI_TEST_MAIN
