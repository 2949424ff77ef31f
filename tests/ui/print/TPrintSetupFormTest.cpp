/*
 * Tests the print setup form. Each test gets a fresh DialogTestBench and a TPrintForm whose
 * PDF-opening and log hooks write into member lists. Open() builds the form with three fixed
 * printer names, an optional fetch hook that records "local|remote", and a logo path that does not
 * exist. The tests check the order and defaults of keys written on close, the fallbacks for bad
 * typed values, the printer chosen from a stored index and name, and immediate orientation changes
 * on the print engine. They also check the language download with and without a fetcher,
 * Ctrl-click test printing to PDF, and the missing-logo note.
 */
#include "ui/print/TPrintSetupForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"
#include "ui/print/TPrintForm.h"

using tavlesrv::TPrintForm;
using tavlesrv::TPrintSetupForm;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::ReadFileBytes;
using tavlesrv::test::StandardKeys;
using tavlesrv::test::WhenModalShown;
namespace fs = std::filesystem;

namespace {

// The keys stored on close, in their order (Skriver_Logojustering is written twice and keeps
// its first place).
const QStringList kSaveOrder = {
    "Skriver_Index",      "RotatedView",           "Skriver_VisDialog",  "Skriver_FortryktHeader",
    "Skriver_ToppMarg",   "Skriver_BunnMarg",      "Skriver_VenstreMarg", "Skriver_HoyreMarg",
    "Girojustering",      "Skriver_BrevSidenummer", "Skriver_Konvolutt", "Skriver_Logojustering",
    "PrnLHJH",            "Skriver_HeaderFont",    "UseTranselate",      "TranselateLang",
    "DefaultPrinterName", "UseLogo",               "PrintOwnerInfo",     "PrintColorLines",
    "GrayColorFill",      "UsePDFpreview"};

}  // namespace

class TPrintSetupFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_bench = std::make_unique<DialogTestBench>();
        m_fetched.clear();
        m_log.clear();
        m_opened.clear();
        TPrintForm::Options print;
        print.openPdf = [this](const std::string& file) { m_opened.push_back(file); };
        print.log = [this](std::string_view line) { m_log << QString::fromUtf8(line.data(), line.size()); };
        m_printForm = std::make_unique<TPrintForm>(m_bench->Context(), print);
    }
    // The form goes first, because its printForm hook hands out m_printForm and both were built
    // from the bench's context.
    void cleanup() {
        m_form.reset();
        m_printForm.reset();
        m_bench.reset();
    }

    void savesEveryKeyInOrderWithDefaults() {
        Open();
        m_form->close();
        // Writes the store to solbrekk.ini, so that the on-disk key order can be read back.
        QVERIFY(m_bench->store->UpdateFile());
        QStringList keys = StandardKeys(ReadFileBytes(m_bench->dir.path() / "solbrekk.ini"));
        // Only the keys saved by this form are kept, so any other keys in the file do not affect
        // the order comparison.
        keys.erase(std::remove_if(keys.begin(), keys.end(),
                                  [](const QString& k) { return !kSaveOrder.contains(k); }),
                   keys.end());
        QCOMPARE(keys, kSaveOrder);
        // No stored index reads as 0: the first printer.
        QCOMPARE(m_bench->Setting("Skriver_Index"), QString("0"));
        // No stored name, so the first printer in the list, "Kontor", is written.
        QCOMPARE(m_bench->Setting("DefaultPrinterName"), QString("Kontor"));
        QCOMPARE(m_bench->Setting("TranselateLang"), QString("uk"));
        QCOMPARE(m_bench->Setting("Skriver_ToppMarg"), QString("0"));
    }

    void typedValuesAndTheirFallbacks() {
        Open();
        Edit("topp")->setText("abc");
        Edit("bunn")->setText("12");
        Edit("venstre")->setText("");
        Edit("hoyre")->setText("7.5");
        Edit("Giro")->setText("x");
        Edit("LogoJust")->setText("3");
        Edit("LogoAdjust")->setText("2");
        m_form->findChild<QComboBox*>("FontHeader")->setCurrentText("Comic Sans MS");
        m_form->findChild<QComboBox*>("GrayColorBox")->setCurrentIndex(3);
        m_form->close();
        // "abc", an empty text and "7.5" are not whole numbers, so each margin falls back to 25,
        // while "12" is kept.
        QCOMPARE(m_bench->Setting("Skriver_ToppMarg"), QString("25"));
        QCOMPARE(m_bench->Setting("Skriver_BunnMarg"), QString("12"));
        QCOMPARE(m_bench->Setting("Skriver_VenstreMarg"), QString("25"));
        QCOMPARE(m_bench->Setting("Skriver_HoyreMarg"), QString("25"));
        // The invalid "x" gives -4 for the giro adjustment.
        QCOMPARE(m_bench->Setting("Girojustering"), QString("-4"));
        // Both logo fields write Skriver_Logojustering; the value 2 from LogoAdjust is the one
        // that remains.
        QCOMPARE(m_bench->Setting("Skriver_Logojustering"), QString("2"));
        QCOMPARE(m_bench->Setting("Skriver_HeaderFont"), QString("Comic Sans MS"));
        QCOMPARE(m_bench->Setting("GrayColorFill"), QString("3"));
    }

    // Rows give the stored index and name, then the expected combo index and whether "use default
    // printer" is ticked.
    void printerSelection_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("defaultTicked");
        QTest::newRow("index only") << 1 << "" << 1 << false;
        // A name found in the list overrides the index: "Lager" is entry 2 even though the index
        // says 0.
        QTest::newRow("name wins") << 0 << "Lager" << 2 << false;
        QTest::newRow("name gone, index stays") << 1 << "Borte" << 1 << false;
        QTest::newRow("none") << -1 << "" << -1 << true;
        // Only three printers exist, so index 7 selects nothing, as -1 does, and ticks the default
        // box.
        QTest::newRow("index past the list") << 7 << "" << -1 << true;
    }
    void printerSelection() {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(int, selected);
        QFETCH(bool, defaultTicked);
        m_bench->store->PutSettingInt("Skriver_Index", index);
        m_bench->store->PutSetting("DefaultPrinterName", name.toStdString());
        Open();
        QCOMPARE(m_form->findChild<QComboBox*>("Skriver")->currentIndex(), selected);
        QCOMPARE(Check("StandardSkriver")->isChecked(), defaultTicked);
    }

    void useDefaultPrinterClearsTheSelection() {
        m_bench->store->PutSetting("DefaultPrinterName", "Kontor");
        Open();
        QCOMPARE(m_form->findChild<QComboBox*>("Skriver")->currentIndex(), 0);
        Check("StandardSkriver")->click();
        // Ticking the default box clears the selection, so -1 and an empty name are stored on
        // close.
        QCOMPARE(m_form->findChild<QComboBox*>("Skriver")->currentIndex(), -1);
        m_form->close();
        QCOMPARE(m_bench->Setting("Skriver_Index"), QString("-1"));
        QCOMPARE(m_bench->Setting("DefaultPrinterName"), QString());
    }

    void landscapeClickTurnsTheEngineAtOnce() {
        Open();
        QVERIFY(!m_printForm->Engine().Landscape());
        Check("Orientering")->click();
        // The engine turns as soon as the box is clicked, with no close needed.
        QVERIFY(m_printForm->Engine().Landscape());
    }

    void downloadAsksThenFetches() {
        Open();
        Edit("LangExt")->setText("en");
        WhenModalShown("JaNeiForm", [](QWidget* w) { w->findChild<QAbstractButton*>("JaKnapp")->click(); });
        m_form->findChild<QPushButton*>("Button1")->click();
        QCOMPARE(m_fetched.size(), 1);
        // The hook joins the local path under the bench folder and the remote path with '|'; after
        // a "yes" answer the engine's translation language is "en".
        QCOMPARE(m_fetched[0], QString::fromStdString(m_bench->dir.folder() + "language.en|textfiles/language.en"));
        QCOMPARE(m_printForm->Engine().Translation().Language(), std::string("en"));

        WhenModalShown("JaNeiForm", [](QWidget* w) { w->findChild<QAbstractButton*>("NeiKnapp")->click(); });
        m_form->findChild<QPushButton*>("Button1")->click();
        // Answering "no" must not fetch again, so the count stays at 1.
        QCOMPARE(m_fetched.size(), 1);
    }

    void downloadWithoutAFetcherSaysSoInTheLog() {
        Open(false);
        Edit("LangExt")->setText("de");
        WhenModalShown("JaNeiForm", [](QWidget* w) { w->findChild<QAbstractButton*>("JaKnapp")->click(); });
        // Open(false) leaves fetch unset, so the click must write exactly one failure line to the
        // log instead.
        m_form->DownloadClick();
        QCOMPARE(m_log.size(), 1);
        QVERIFY(m_log[0].startsWith("FEIL: Kan ikkje laste ned textfiles/language.de til "));
    }

    void testPrintWithCtrlWritesThePdf() {
        fs::create_directory(m_bench->dir.path() / "pdf");
        m_bench->store->PutSetting("PDF-mappe", m_bench->dir.folder() + "pdf/");
        Open();
        // The bench reports Ctrl as held, which sends the test print to a PDF in the PDF-mappe
        // folder.
        m_bench->held = Qt::ControlModifier;
        m_form->findChild<QPushButton*>("Button2")->click();
        const std::string file = m_bench->dir.folder() + "pdf/TEST.PDF";
        QCOMPARE(m_opened, std::vector<std::string>{file});
        // The written file has to be a real document of over 1000 bytes, and the engine's job name
        // is cleared afterwards.
        QVERIFY(fs::file_size(file) > 1000);
        QVERIFY(m_printForm->Engine().JobName().isEmpty());
    }

    void logoNoteWhenTheFileIsMissing() {
        Open();
        auto* note = m_form->findChild<QLabel*>("LogoError");
        Check("Logo")->click();
        // isVisibleTo checks visibility relative to the form, independent of the screen; the note
        // names the missing logo.jpg path.
        QVERIFY(note->isVisibleTo(m_form.get()));
        QCOMPARE(note->text(), QString::fromStdString("Finn ikkje " + m_bench->dir.folder() + "logo.jpg"));
        Check("Logo")->click();
        QVERIFY(!note->isVisibleTo(m_form.get()));
    }

private:
    void Open(bool withFetcher = true) {
        TPrintSetupForm::Options options;
        options.printForm = [this] { return m_printForm.get(); };
        options.printers = [] { return QStringList{"Kontor", "Resepsjon", "Lager"}; };
        // Without a fetcher the form gets no fetch hook at all, which is the case tested in
        // downloadWithoutAFetcherSaysSoInTheLog.
        if (withFetcher)
            options.fetch = [this](const std::string& local, const std::string& remote) {
                m_fetched << QString::fromStdString(local + "|" + remote);
                return true;
            };
        options.logoFile = [this] { return m_bench->dir.folder() + "logo.jpg"; };
        options.log = [this](std::string_view line) { m_log << QString::fromUtf8(line.data(), line.size()); };
        m_form = std::make_unique<TPrintSetupForm>(m_bench->Context(), options);
        m_form->show();
        // Waits until the window is exposed, so the visibility checks in the tests see a shown
        // form.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    QLineEdit* Edit(const char* name) { return m_form->findChild<QLineEdit*>(name); }
    QCheckBox* Check(const char* name) { return m_form->findChild<QCheckBox*>(name); }

    std::unique_ptr<DialogTestBench> m_bench;
    std::unique_ptr<TPrintForm> m_printForm;
    std::unique_ptr<TPrintSetupForm> m_form;
    QStringList m_fetched;
    QStringList m_log;
    std::vector<std::string> m_opened;
};

QTEST_MAIN(TPrintSetupFormTest)
#include "TPrintSetupFormTest.moc"
