/*
 * Tests TOppsettDialog, whose line edits and check box map to keys of the STANDARD section of the
 * bench's store and whose five text areas each load from and save to a file in the program folder.
 * Show builds the dialog from the bench's Context with Options and sends every file failure into
 * m_failures, while m_bench->messages collects the messages the dialog shows. Loading happens when
 * the dialog is built and saving when it closes: the keys go out in kSaveOrder, and every text
 * that loaded is rewritten with CR LF line ends. showCompanySetupIsModalAndFrees and
 * minimisingKeepsTheDialogOpen go through ShowCompanySetup instead and act on the modal through
 * WhenModalShown.
 */
#include "ui/frame/TOppsettDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QtTest>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "base/TextFile.h"
#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"

using tavlesrv::TOppsettDialog;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::ReadFileBytes;
using tavlesrv::test::StandardKeys;
using tavlesrv::test::WhenModalShown;
using tavlesrv::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// Pairs a QLineEdit object name with the settings key it is saved under; the names differ in case
// from one entry to another (timekonto4 but Timekonto5) and must match the widgets exactly.
struct FieldKey {
    const char* field;
    const char* key;
};

// Every text field with its key, in the order the keys are written on close (Firma_NoVAT
// goes between Firma_Kode and HTML_HomePage).
const FieldKey kSaveOrder[] = {
    {"avdeling1", "Avdeling1"},
    {"avdeling2", "Avdeling2"},
    {"avdeling3", "Avdeling3"},
    {"avdeling4", "Avdeling4"},
    {"avdeling5", "Avdeling5"},
    {"avdeling6", "Avdeling6"},
    {"avdeling7", "Avdeling7"},
    {"avdeling8", "Avdeling8"},
    {"timekonto1", "Arbeid_Timekonto1"},
    {"timekonto2", "Arbeid_Timekonto2"},
    {"timekonto3", "Arbeid_Timekonto3"},
    {"timekonto4", "Arbeid_Timekonto4"},
    {"Timekonto5", "Arbeid_Timekonto5"},
    {"Timekonto6", "Arbeid_Timekonto6"},
    {"Timekonto7", "Arbeid_Timekonto7"},
    {"Timekonto8", "Arbeid_Timekonto8"},
    {"Timekonto9", "Arbeid_Sykelønnskonto"},
    {"bNavn", "Firma_Navn"},
    {"bPostAdr", "Firma_PostAdresse"},
    {"bGateAdr", "Firma_GateAdresse"},
    {"bPostNr", "Firma_PostNr"},
    {"bPostSted", "Firma_PostSted"},
    {"bEmail", "Firma_Epost"},
    {"bTelefon", "Firma_Telefon"},
    {"bTelefax", "Firma_Telefax"},
    {"bMobil", "Firma_Mobil"},
    {"bOrgnr", "Firma_OrgNr"},
    {"bKontoNr", "Firma_KontoNr"},
    {"Firma_Kode", "Firma_Kode"},
    {"internett", "HTML_HomePage"},
};

// Text area object names by page: index i here, kFiles[i] and TextPage value i are the same page,
// as the cast in unreadableOtherTextsAreSilent relies on.
const char* const kAreas[] = {"Memo", "SdtTekst", "StdTekst2", "Bransjetekst", "Leveringstekst"};
// File names for the bench's default program path; entries 0 and 4 are derived from that path, as
// fileNames shows, and the other three are fixed.
const char* const kFiles[] = {"tavlesrv.txt", "FIRMA.TXV", "FIRMA.TXP", "FIRMA.TXB",
                              "tavlesrv.txl"};

// Default passed to ReadString, so Stored can tell a missing key from one written empty.
const QString kAbsent = "<absent>";

}  // namespace

class TOppsettDialogTest : public QObject {
    Q_OBJECT

private slots:
    // m_failures is cleared too, so each test sees only its own dialog's failures.
    void init() {
        m_bench = std::make_unique<DialogTestBench>();
        m_failures.clear();
    }
    // The dialog is destroyed before the bench whose Context it was built from.
    void cleanup() {
        m_dialog.reset();
        m_bench.reset();
    }

    void layoutFollowsTheDesign();
    void fileNames_data();
    void fileNames();
    void noKeysShowEmptyAndCloseWritesEmptyKeys();
    void roundTripOfFieldsAndTexts();
    void closingAlwaysRewritesAllFiles();
    void textsComeBackByteForByte_data();
    void textsComeBackByteForByte();
    void dottedProgramFolderNamesTheFiles();
    void unreadableStandardTexts();
    void unreadableOtherTextsAreSilent();
    void textThatFailedToLoadIsNotOverwritten_data();
    void textThatFailedToLoadIsNotOverwritten();
    void unwritableFileIsReportedAndTheRestWritten();
    void linkedTextFileStaysALink();
    void showCompanySetupIsModalAndFrees();
    void minimisingKeepsTheDialogOpen();

private:
    TOppsettDialog& Show(TOppsettDialog::Options options = {}) {
        // Overwrites any onFileFailure the caller set, so every failure lands in m_failures.
        options.onFileFailure = [this](const std::string& message) {
            m_failures << QString::fromStdString(message);
        };
        // The new dialog is constructed before the assignment destroys any earlier one held in
        // m_dialog.
        m_dialog = std::make_unique<TOppsettDialog>(m_bench->Context(), std::move(options));
        m_dialog->show();
        // QVERIFY returns from the enclosing function on failure, which only compiles in a void
        // function; the lambda gives it one, and Show still returns the dialog.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get())); }();
        return *m_dialog;
    }
    QLineEdit* Edit(const char* name) const { return m_dialog->findChild<QLineEdit*>(name); }
    QPlainTextEdit* Area(int page) const {
        return m_dialog->findChild<QPlainTextEdit*>(kAreas[page]);
    }
    fs::path File(int page) const { return m_bench->dir.path() / kFiles[page]; }
    // Reads the store's current value rather than the ini file on disk;
    // noKeysShowEmptyAndCloseWritesEmptyKeys calls UpdateFile before it reads the file.
    QString Stored(const char* key) const {
        return QString::fromStdString(
            m_bench->store->ReadString("STANDARD", key, kAbsent.toStdString()));
    }

    std::unique_ptr<DialogTestBench> m_bench;
    std::unique_ptr<TOppsettDialog> m_dialog;
    QStringList m_failures;
};

void TOppsettDialogTest::layoutFollowsTheDesign() {
    TOppsettDialog& dialog = Show();
    QCOMPARE(dialog.objectName(), "OppsettDialog");
    QCOMPARE(dialog.HeaderText(), "Firmainnstillinger");
    QCOMPARE(dialog.size(), QSize(TOppsettDialog::kClientWidth, TOppsettDialog::kClientHeight));

    QTabWidget* pages = dialog.PageControl();
    QVERIFY(pages && pages->parentWidget());
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->tabText(0), "&Firma");
    QCOMPARE(pages->tabText(1), "&Avdeling");
    QCOMPARE(pages->tabText(2), "&Tekster");
    QTabWidget* texts = dialog.TextPageControl();
    QCOMPARE(texts->count(), 5);
    const QStringList titles = {"Standardtekster", "Tekst for henting av vare", "Salstekster",
                                "Bransjer", "Leveringsmåte"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(texts->tabText(i), titles[i]);
        // Each tab of the inner page control is the text area itself, in kAreas order.
        QCOMPARE(texts->widget(i), Area(i));
    }
    auto* label = dialog.findChild<QLabel*>("Label1");
    // Compared exactly, double space included.
    QCOMPARE(label->text(), "Standardtekster som  brukes i dette programmet");

    for (const FieldKey& entry : kSaveOrder) QVERIFY2(Edit(entry.field), entry.field);
    auto* check = dialog.findChild<QCheckBox*>("UseMVA");
    QVERIFY(check);
    QCOMPARE(check->text(), "Ikkje MVA oppgåvepliktig");

    // Every field of each page lies inside the page (the pages are shown one by one).
    for (int page = 0; page < 2; ++page) {
        pages->setCurrentIndex(page);
        QWidget* sheet = pages->widget(page);
        // QTRY, because switching tabs shows the page through the event loop.
        QTRY_VERIFY(sheet->isVisible());
        for (QLineEdit* edit : sheet->findChildren<QLineEdit*>()) {
            QVERIFY2(edit->isVisible(), qPrintable(edit->objectName()));
            // The edit's rectangle, mapped into the page's coordinates, must lie wholly inside the
            // page.
            QVERIFY2(sheet->rect().contains(QRect(edit->mapTo(sheet, QPoint(0, 0)), edit->size())),
                     qPrintable(edit->objectName()));
        }
    }
    // The company page: post code and place on one line, the check box beside the org. nr.
    const auto at = [&](const char* name) { return Edit(name)->mapTo(&dialog, QPoint()); };
    pages->setCurrentIndex(0);
    QCOMPARE(at("bPostNr").y(), at("bPostSted").y());
    QVERIFY(Edit("bPostNr")->width() < Edit("bPostSted")->width());
    QVERIFY(at("bTelefon").x() > at("bNavn").x());
    // Within 10 pixels vertically: the check box is on the org. nr. row without having to share
    // its top edge.
    QVERIFY(qAbs(check->mapTo(&dialog, QPoint()).y() - at("bOrgnr").y()) < 10);
    QVERIFY(check->mapTo(&dialog, QPoint()).x() > at("bOrgnr").x());
    // The department page: hour accounts left of departments, row by row; the ninth below.
    pages->setCurrentIndex(1);
    QCOMPARE(at("timekonto1").y(), at("avdeling1").y());
    QCOMPARE(at("Timekonto8").y(), at("avdeling8").y());
    QVERIFY(at("timekonto1").x() < at("avdeling1").x());
    QVERIFY(at("Timekonto9").y() > at("Timekonto8").y());
    QCOMPARE(at("Timekonto9").x(), at("Timekonto8").x());
}

void TOppsettDialogTest::fileNames_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QString>("delivery");
    QTest::newRow("plain") << "/opt/tavlesrv/tavlesrv"
                           << "tavlesrv.txt"
                           << "tavlesrv.txl";
    QTest::newRow("with extension") << "/opt/tavlesrv/tavlesrv.exe"
                                    << "tavlesrv.txt"
                                    << "tavlesrv.txl";
    QTest::newRow("dotted folder") << "/opt/Prog.old/tavlesrv"
                                   << "Prog.txt"
                                   << "Prog.txl";
    QTest::newRow("two dots") << "/opt/tavlesrv/tavlesrv.1.2"
                              << "tavlesrv.txt"
                              << "tavlesrv.txl";
}

void TOppsettDialogTest::fileNames() {
    QFETCH(QString, program);
    QFETCH(QString, standard);
    QFETCH(QString, delivery);
    const std::string path = program.toStdString();
    QCOMPARE(
        QString::fromStdString(TOppsettDialog::TextFileName(TOppsettDialog::StandardTexts, path)),
        standard);
    QCOMPARE(QString::fromStdString(TOppsettDialog::TextFileName(TOppsettDialog::Delivery, path)),
             delivery);
    // These three names do not depend on the program path.
    QCOMPARE(TOppsettDialog::TextFileName(TOppsettDialog::GoodsTexts, path), "FIRMA.TXV");
    QCOMPARE(TOppsettDialog::TextFileName(TOppsettDialog::SalesTexts, path), "FIRMA.TXP");
    QCOMPARE(TOppsettDialog::TextFileName(TOppsettDialog::Trades, path), "FIRMA.TXB");
}

void TOppsettDialogTest::noKeysShowEmptyAndCloseWritesEmptyKeys() {
    TOppsettDialog& dialog = Show();
    for (const FieldKey& entry : kSaveOrder)
        QVERIFY2(Edit(entry.field)->text().isEmpty(), entry.field);
    QVERIFY(!dialog.findChild<QCheckBox*>("UseMVA")->isChecked());
    for (int page = 0; page < 5; ++page) {
        QVERIFY(Area(page)->toPlainText().isEmpty());
        QVERIFY(!Area(page)->isReadOnly());
        // No file exists yet; a missing file leaves its area empty and editable, not marked as
        // failed.
        QVERIFY(!fs::exists(File(page)));
    }
    for (const FieldKey& entry : kSaveOrder) QCOMPARE(Stored(entry.key), kAbsent);

    // The click at (20, 15) inside the close image closes the dialog; QTRY lets the close finish
    // through the event loop.
    QTest::mouseClick(dialog.CloseImage(), Qt::LeftButton, {}, QPoint(20, 15));
    QTRY_VERIFY(!dialog.isVisible());
    QVERIFY(m_bench->messages.isEmpty());
    // Close writes every key, empty for an empty field, and the unchecked box as "0".
    for (const FieldKey& entry : kSaveOrder) QCOMPARE(Stored(entry.key), "");
    QCOMPARE(Stored("Firma_NoVAT"), "0");
    // Missing files are created, empty.
    for (int page = 0; page < 5; ++page) {
        QVERIFY2(fs::is_regular_file(File(page)), kFiles[page]);
        QCOMPARE(fs::file_size(File(page)), std::uintmax_t(0));
    }

    // In the file: the position keys of the base close, then the 30 keys in the package's
    // order with Firma_NoVAT before the web address.
    QVERIFY(m_bench->store->UpdateFile());
    const QStringList keys = StandardKeys(ReadFileBytes(m_bench->dir.path() / "solbrekk.ini"));
    QStringList expected;
    for (const FieldKey& entry : kSaveOrder) {
        if (QString(entry.key) == "HTML_HomePage") expected << "Firma_NoVAT";
        expected << QString::fromUtf8(entry.key);
    }
    // first > 0 also leaves room for the four position keys checked just before it.
    const qsizetype first = keys.indexOf("Avdeling1");
    QVERIFY(first > 0);
    // The file is Windows-1252: the ø of the illness-pay key is one byte (read as Latin-1).
    QCOMPARE(keys.mid(first, 31), expected);
    QCOMPARE(keys.mid(first - 4, 4), QStringList({"OppsettDialog_LEFT", "OppsettDialog_TOP",
                                                  "OppsettDialog_SIZED", "OppsettDialog_MONITOR"}));
}

void TOppsettDialogTest::roundTripOfFieldsAndTexts() {
    int index = 0;
    for (const FieldKey& entry : kSaveOrder)
        m_bench->store->PutSetting(entry.key, "Verdi " + std::to_string(++index) + " æøå");
    m_bench->store->PutSetting("Firma_NoVAT", "1");
    // Windows-1252 with CR LF: "Blåbær" and "Ærfugl" and "Øl"; the last has no line end.
    WriteFileBytes(File(0),
                   "Standard \xE9in\r\nBl\xE5"
                   "b\xE6r\r\n");
    // On load the blank middle line survives and the final CR LF is dropped.
    WriteFileBytes(File(1), "Henting\r\n\r\nTomt over\r\n");
    WriteFileBytes(File(2), "\xC6rfugl\r\n");
    WriteFileBytes(File(3), "Bygg\r\nAnlegg\r\n\xD8l");
    WriteFileBytes(File(4), "Post\r\nHenta sj\xF8lv\r\n");

    TOppsettDialog& dialog = Show();
    index = 0;
    for (const FieldKey& entry : kSaveOrder)
        QCOMPARE(Edit(entry.field)->text(), QString("Verdi %1 æøå").arg(++index));
    QVERIFY(dialog.findChild<QCheckBox*>("UseMVA")->isChecked());
    QCOMPARE(Area(0)->toPlainText(), "Standard éin\nBlåbær");
    QCOMPARE(Area(1)->toPlainText(), "Henting\n\nTomt over");
    QCOMPARE(Area(2)->toPlainText(), "Ærfugl");
    QCOMPARE(Area(3)->toPlainText(), "Bygg\nAnlegg\nØl");
    QCOMPARE(Area(4)->toPlainText(), "Post\nHenta sjølv");

    index = 0;
    for (const FieldKey& entry : kSaveOrder)
        Edit(entry.field)->setText(QString("Ny %1 ÆØÅ").arg(++index));
    dialog.findChild<QCheckBox*>("UseMVA")->setChecked(false);
    Area(0)->setPlainText("Første linje\nAndre linje");
    Area(2)->setPlainText("");
    Area(4)->setPlainText("Levert\n");
    QVERIFY(dialog.close());

    index = 0;
    for (const FieldKey& entry : kSaveOrder)
        QCOMPARE(Stored(entry.key), QString("Ny %1 ÆØÅ").arg(++index));
    QCOMPARE(Stored("Firma_NoVAT"), "0");
    QCOMPARE(ReadFileBytes(File(0)), std::string("F\xF8rste linje\r\nAndre linje\r\n"));
    QCOMPARE(ReadFileBytes(File(1)), std::string("Henting\r\n\r\nTomt over\r\n"));
    QCOMPARE(ReadFileBytes(File(2)), std::string());
    // This area was not edited, yet its unterminated last line comes back with CR LF.
    QCOMPARE(ReadFileBytes(File(3)), std::string("Bygg\r\nAnlegg\r\n\xD8l\r\n"));
    // "Levert\n" is two lines, the second empty, and each gets its own CR LF; an emptied area
    // gives an empty file.
    QCOMPARE(ReadFileBytes(File(4)), std::string("Levert\r\n\r\n"));
    QVERIFY(m_bench->messages.isEmpty());

    // A new dialog shows what the first one wrote.
    m_dialog.reset();
    Show();
    QCOMPARE(Edit("bNavn")->text(), "Ny 18 ÆØÅ");
    // Timekonto9 is entry 17 and bNavn entry 18 of kSaveOrder.
    QCOMPARE(Edit("Timekonto9")->text(), "Ny 17 ÆØÅ");
    QCOMPARE(Area(0)->toPlainText(), "Første linje\nAndre linje");
    // The extra CR LF written above reads back as the same text with its trailing newline.
    QCOMPARE(Area(4)->toPlainText(), "Levert\n");
    QVERIFY(!m_dialog->findChild<QCheckBox*>("UseMVA")->isChecked());
}

void TOppsettDialogTest::closingAlwaysRewritesAllFiles() {
    // Backdating every file lets a later write time prove a rewrite even when the contents are
    // unchanged.
    const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (int page = 0; page < 5; ++page) {
        // Already in the written form, so only the time tells that it was written again.
        WriteFileBytes(File(page), std::string("Linje ") + kFiles[page] + "\r\n");
        fs::last_write_time(File(page), old);
    }
    Show();
    QVERIFY(m_dialog->close());
    for (int page = 0; page < 5; ++page) {
        QVERIFY2(fs::last_write_time(File(page)) > old, kFiles[page]);
        QCOMPARE(ReadFileBytes(File(page)), std::string("Linje ") + kFiles[page] + "\r\n");
    }
    // LF-only and unterminated lines come back in the CR LF form.
    WriteFileBytes(File(3), "a\nb");
    Show();
    QVERIFY(m_dialog->close());
    QCOMPARE(ReadFileBytes(File(3)), std::string("a\r\nb\r\n"));
}

// Each row is already in the written form, every line ending in CR LF, and must come back
// unchanged through load and save: non-ASCII bytes, a tab and an empty line.
void TOppsettDialogTest::textsComeBackByteForByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no-break space") << QByteArray("Pris:\xA0kr\r\nTlf.\xA0nr\r\n");
    QTest::newRow("tab") << QByteArray("Vare\tAntal\r\n");
    QTest::newRow("soft hyphen") << QByteArray("Sals\xADtekst\r\n");
    QTest::newRow("blank line") << QByteArray("Fyrst\r\n\r\nSist\r\n");
}

void TOppsettDialogTest::textsComeBackByteForByte() {
    QFETCH(QByteArray, bytes);
    for (int page = 0; page < 5; ++page) WriteFileBytes(File(page), bytes.toStdString());
    Show();
    QVERIFY(m_dialog->close());
    for (int page = 0; page < 5; ++page)
        QCOMPARE(QByteArray::fromStdString(ReadFileBytes(File(page))), bytes);
}

void TOppsettDialogTest::dottedProgramFolderNamesTheFiles() {
    // Replaces the bench from init so the dialog sees this program path.
    m_bench = std::make_unique<DialogTestBench>("/opt/Prog.old/tavlesrv");
    WriteFileBytes(m_bench->dir.path() / "Prog.txt", "Fra Prog\r\n");
    TOppsettDialog& dialog = Show();
    QCOMPARE(dialog.TextFilePath(TOppsettDialog::StandardTexts),
             m_bench->dir.folder() + "Prog.txt");
    QCOMPARE(dialog.TextFilePath(TOppsettDialog::Delivery), m_bench->dir.folder() + "Prog.txl");
    QCOMPARE(Area(0)->toPlainText(), "Fra Prog");
    Area(4)->setPlainText("Levering");
    QVERIFY(dialog.close());
    QCOMPARE(ReadFileBytes(m_bench->dir.path() / "Prog.txl"), std::string("Levering\r\n"));
    // Nothing is created under the program's own name.
    QVERIFY(!fs::exists(m_bench->dir.path() / "tavlesrv.txt"));
    QVERIFY(!fs::exists(m_bench->dir.path() / "tavlesrv.txl"));
}

void TOppsettDialogTest::unreadableStandardTexts() {
    // A folder where the file should be: it exists but cannot be read as a text file.
    fs::create_directory(File(0));
    WriteFileBytes(File(1), "Vare\r\n");
    TOppsettDialog& dialog = Show();
    // Only the standard texts page reports its failure as a message.
    QCOMPARE(m_bench->messages, QStringList{"Feil under opning av fila med standardtekster."});
    QVERIFY(dialog.TextLoadFailed(TOppsettDialog::StandardTexts));
    QVERIFY(Area(0)->toPlainText().isEmpty());
    // The failed page stays empty and read-only while the other pages load as usual.
    QVERIFY(Area(0)->isReadOnly());
    // The other pages loaded as usual.
    QCOMPARE(Area(1)->toPlainText(), "Vare");
    QVERIFY(!dialog.TextLoadFailed(TOppsettDialog::GoodsTexts));

    QVERIFY(dialog.close());
    // No attempt to write the unreadable one: no further message, no failed creation.
    QCOMPARE(m_bench->messages.size(), 1);
    // A creation failure would carry "oppretting", as in the message
    // unwritableFileIsReportedAndTheRestWritten expects.
    for (const QString& failure : m_failures)
        QVERIFY2(!failure.contains("oppretting"), qPrintable(failure));
    QVERIFY(fs::is_directory(File(0)));
    // The other four files are still written on close.
    for (int page = 1; page < 5; ++page) QVERIFY2(fs::is_regular_file(File(page)), kFiles[page]);
}

void TOppsettDialogTest::unreadableOtherTextsAreSilent() {
    // Directories in place of the other four files: they fail to load without any message, either
    // on load or on close, and the directories are left as they are.
    for (int page = 1; page < 5; ++page) fs::create_directory(File(page));
    WriteFileBytes(File(0), "Standard\r\n");
    TOppsettDialog& dialog = Show();
    QVERIFY(m_bench->messages.isEmpty());
    QCOMPARE(Area(0)->toPlainText(), "Standard");
    for (int page = 1; page < 5; ++page) {
        QVERIFY(dialog.TextLoadFailed(static_cast<TOppsettDialog::TextPage>(page)));
        QVERIFY(Area(page)->toPlainText().isEmpty());
    }
    QVERIFY(dialog.close());
    QVERIFY(m_bench->messages.isEmpty());
    for (int page = 1; page < 5; ++page) QVERIFY(fs::is_directory(File(page)));
    QCOMPARE(ReadFileBytes(File(0)), std::string("Standard\r\n"));
}

void TOppsettDialogTest::textThatFailedToLoadIsNotOverwritten_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("message");
    // One row per file, named after it; only page 0 expects a message.
    for (int page = 0; page < 5; ++page) QTest::addRow("%s", kFiles[page]) << page << (page == 0);
}

void TOppsettDialogTest::textThatFailedToLoadIsNotOverwritten() {
    QFETCH(int, page);
    QFETCH(bool, message);
    // The file is there with the operator's texts, but reading it fails (a disk error).
    for (int other = 0; other < 5; ++other)
        WriteFileBytes(File(other), std::string("Tekst ") + kFiles[other] + "\r\n");
    const std::string failing = File(page).string();
    TOppsettDialog::Options options;
    // Returns EIO for the one failing path and delegates to ReadTextLines for the rest, so the
    // file is there and readable yet counts as failed.
    options.readLines = [failing](const std::string& path, std::vector<std::string>& lines) {
        if (path == failing) return EIO;
        return TOppsettDialog::ReadTextLines(path, lines);
    };
    TOppsettDialog& dialog = Show(std::move(options));
    QCOMPARE(m_bench->messages.size(), message ? 1 : 0);
    if (message) QCOMPARE(m_bench->messages.front(), TOppsettDialog::kStandardTextsFailed);
    QVERIFY(Area(page)->toPlainText().isEmpty());
    QVERIFY(Area(page)->isReadOnly());

    for (int other = 0; other < 5; ++other)
        if (other != page) Area(other)->setPlainText(QString("Endra %1").arg(other));
    QVERIFY(dialog.close());
    QCOMPARE(m_bench->messages.size(), message ? 1 : 0);
    for (int other = 0; other < 5; ++other) {
        // The failed page keeps its original bytes; each other page gets its new text with CR LF.
        const std::string expected = other == page ? std::string("Tekst ") + kFiles[other] + "\r\n"
                                                   : "Endra " + std::to_string(other) + "\r\n";
        QCOMPARE(ReadFileBytes(File(other)), expected);
    }
}

void TOppsettDialogTest::unwritableFileIsReportedAndTheRestWritten() {
    TOppsettDialog& dialog = Show();
    Edit("bNavn")->setText("Firma");
    for (int page = 0; page < 5; ++page) Area(page)->setPlainText(QString("Side %1").arg(page));
    // After the show, the sales texts' file cannot be created any more.
    fs::create_directory(File(2));
    QVERIFY(dialog.close());

    const QString path = QString::fromStdString(File(2).string());
    // The shown message names the full path; m_failures must hold exactly one creation failure,
    // and the settings and the other four files are still written.
    QCOMPARE(m_bench->messages, QStringList{"Feil under skriving av fila " + path + "."});
    QVERIFY2(m_failures.size() == 1, qPrintable(m_failures.join(" | ")));
    QVERIFY2(m_failures.front().startsWith("Feil under oppretting av ny fil: " + path),
             qPrintable(m_failures.front()));
    QCOMPARE(Stored("Firma_Navn"), "Firma");
    for (int page = 0; page < 5; ++page)
        if (page != 2) QCOMPARE(ReadFileBytes(File(page)), "Side " + std::to_string(page) + "\r\n");
    // The failed write leaves nothing half-written behind.
    for (const auto& entry : fs::directory_iterator(m_bench->dir.path()))
        QVERIFY2(entry.path().filename().string().find(".tmp-") == std::string::npos,
                 entry.path().c_str());
}

void TOppsettDialogTest::linkedTextFileStaysALink() {
    // Texts shared with another folder through a symbolic link: the link stays, the file it
    // names gets the new texts.
    const fs::path shared = m_bench->dir.path() / "felles";
    fs::create_directory(shared);
    WriteFileBytes(shared / "FIRMA.TXB", "Bakeri\r\n");
    // File(3) is the link, and the dialog reads the target's text through it.
    fs::create_symlink(shared / "FIRMA.TXB", File(3));
    Show();
    QCOMPARE(Area(3)->toPlainText(), "Bakeri");
    Area(3)->setPlainText(QString::fromUtf8("Bakeri\nFiskeoppdrett\u00e6"));
    QVERIFY(m_dialog->close());
    QVERIFY(fs::is_symlink(File(3)));
    // The edited text, the non-ASCII character included, reaches the target as one byte, and the
    // link itself is kept.
    QCOMPARE(ReadFileBytes(shared / "FIRMA.TXB"), std::string("Bakeri\r\nFiskeoppdrett\xe6\r\n"));
}

void TOppsettDialogTest::showCompanySetupIsModalAndFrees() {
    m_bench->store->PutSetting("Avdeling3", "Lager");
    WriteFileBytes(File(3), "Fiske\r\n");
    // Shared pointers let the callback's copies and the test see the same objects; the QPointer
    // turns null once the window is deleted.
    auto dialog = std::make_shared<QPointer<QWidget>>();
    auto state = std::make_shared<QStringList>();
    WhenModalShown("OppsettDialog", [dialog, state](QWidget* window) {
        *dialog = window;
        // Both the active modal widget and application modality are recorded, so the test checks
        // the two separately.
        if (QApplication::activeModalWidget() == window) *state << "modal";
        if (window->windowModality() == Qt::ApplicationModal) *state << "application";
        *state << window->findChild<QLineEdit*>("avdeling3")->text();
        *state << window->findChild<QPlainTextEdit*>("Bransjetekst")->toPlainText();
        window->findChild<QLineEdit*>("avdeling3")->setText("Verkstad");
        window->findChild<QCheckBox*>("UseMVA")->setChecked(true);
        // The close-image click ends the modal and makes ShowCompanySetup return.
        QTest::mouseClick(window->findChild<QLabel*>("CloseImage"), Qt::LeftButton, {},
                          QPoint(20, 15));
    });
    tavlesrv::ShowCompanySetup(m_bench->Context());
    QCOMPARE(*state, QStringList({"modal", "application", "Lager", "Fiske"}));
    // The dialog is deleted by the time ShowCompanySetup returns.
    QVERIFY(dialog->isNull());
    QCOMPARE(Stored("Avdeling3"), "Verkstad");
    QCOMPARE(Stored("Firma_NoVAT"), "1");
    // The window position keys are written too when the dialog is closed through ShowCompanySetup.
    QCOMPARE(Stored("OppsettDialog_SIZED"), "0");
}

void TOppsettDialogTest::minimisingKeepsTheDialogOpen() {
    auto closed = std::make_shared<bool>(false);
    WhenModalShown("OppsettDialog", [closed](QWidget* window) {
        window->findChild<QLineEdit*>("bNavn")->setText("Kvernstad AS");
        // Minimising happens inside the callback, so the dialog must stay open and keep running
        // its loop.
        window->showMinimized();
        // From the dialog's own loop, which must still be running.
        QTimer::singleShot(0, window, [window, closed] {
            window->showNormal();
            *closed = window->close();
        });
    });
    tavlesrv::ShowCompanySetup(m_bench->Context());
    QVERIFY(*closed);
    QCOMPARE(Stored("Firma_Navn"), "Kvernstad AS");
    // FIRMA.TXP exists only if the close saved, which shows that minimising did not end the dialog
    // before that.
    QVERIFY(fs::exists(File(2)));
}

QTEST_MAIN(TOppsettDialogTest)
#include "TOppsettDialogTest.moc"
