/*
 * Tests TEditorForm on a DialogTestBench, which gives it a temporary folder, a settings store, a
 * list of reported errors and the context the form is built from. init writes a UTF-8 file with
 * CRLF breaks, makes it the editor file and builds the form; showing the form loads the file. The
 * tests cover the layout and context menu, loading and saving with the file's own bytes, line
 * commands as single undo steps, search with wrap-around, failed saves, the yes/no question on
 * close, the menu panel, the copy kept for unsaved text, the on-screen keyboard, the font
 * settings, PDF printing and a long command run beside the window. Options replace the save, open
 * and font dialogs and the print form with lambdas, and ClickWhenShown answers the JaNeiForm
 * question before it appears.
 */
#include "ui/tools/TEditorForm.h"

#include <QAction>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "tests/print/PdfTools.h"
#include "tests/support/TempDir.h"
#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"
#include "ui/print/TPrintForm.h"
#include "ui/tools/TMenuPanelForm.h"
#include "ui/tools/TOnScreenKeyboard.h"

using tavlesrv::LineCommand;
using tavlesrv::TEditorForm;
using tavlesrv::TMenuPanelForm;
using tavlesrv::TOnScreenKeyboard;
using tavlesrv::TPrintForm;
using tavlesrv::test::CommandOutput;
using tavlesrv::test::ClickWhenShown;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::ReadFileBytes;
using tavlesrv::test::WriteFileBytes;

class TEditorFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_bench = std::make_unique<DialogTestBench>();
        m_file = QString::fromStdString(m_bench->dir.folder() + "brev.txt");
        // CRLF breaks and the UTF-8 letters let the save tests check that line breaks and encoding
        // come back unchanged.
        WriteFileBytes(m_file.toStdString(), "Blåbær\r\nOSLO sentrum\r\nBergen\r\noslo igjen\r\n");
        // The editor file is set before the form is built; the form reads it when shown.
        TEditorForm::SetEditorFile(m_file);
        m_form = std::make_unique<TEditorForm>(m_bench->Context());
    }
    void cleanup() {
        m_form.reset();
        m_bench.reset();
    }

    // The track bar's 0 to 255 range sets the window's opacity: 128 gives about 128 / 255.
    void LayoutAndMenuCaptions() {
        QCOMPARE(m_form->objectName(), QString("EditorForm"));
        QCOMPARE(m_form->TrackBar1()->minimum(), 0);
        QCOMPARE(m_form->TrackBar1()->maximum(), 255);
        QCOMPARE(m_form->TrackBar1()->value(), 255);
        m_form->show();
        QVERIFY(!m_form->Memo2()->isVisible());
        QVERIFY(!m_form->CountLine()->isVisible());
        QVERIFY(!m_form->CloseImage()->isVisible());
        QVERIFY(m_form->WhiteMenuImage()->isVisible());
        QStringList captions;
        for (QAction* action : m_form->ContextMenu()->actions())
            captions << action->text() + "|" + action->shortcut().toString();
        const QStringList expected = {
            "Søk|Ctrl+F", "Finn neste|F3", "Bryt XML-linjer|", "Sorter linjer|",
            "Fjern semikolon ...|", "Gjer alle teikn STORE|", "Gjer alle teink små|",
            "Gjer fyrste teikn Stor|", "Fjern blanke linjeendingar|",
            "Fjern blanke i starten av linja|", "Fjern dobbel blanke|",
            "Fjern tabulatormerke #9|", "Fiks DOS/Windows ÆØÅ|", "Fiks Apple ÆØÅ|",
            "Fiks \"Quoted\" ÆØÅ|", "Vis/skjul andre vindu|", "Font|"};
        QCOMPARE(captions, expected);
        // A right click in the text opens the menu.
        QWidget* view = m_form->Memo1()->viewport();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), view->mapToGlobal(QPoint(20, 20)));
        QCoreApplication::sendEvent(view, &click);
        // The menu is hidden again so it does not stay open for the rest of the test.
        QVERIFY(m_form->ContextMenu()->isVisible());
        m_form->ContextMenu()->hide();
        m_form->ToggleSecondMemo();
        QVERIFY(m_form->Memo2()->isVisible());
        m_form->TrackBar1()->setValue(128);
        QVERIFY(qAbs(m_form->windowOpacity() - 128 / 255.0) < 0.01);
    }

    // The loaded text has plain "\n" breaks, while the saved file gets its CRLF breaks back, byte
    // for byte.
    void ShowLoadsTheFileAndSaveKeepsItsBytes() {
        m_form->show();
        QCOMPARE(m_form->HeaderText(), m_file);
        QCOMPARE(m_form->Memo1()->PlainText(),
                 QString("Blåbær\nOSLO sentrum\nBergen\noslo igjen\n"));
        QVERIFY(m_form->SaveFile(m_file));
        QCOMPARE(m_form->HeaderText(), m_file + "(saved)");
        QCOMPARE(ReadFileBytes(m_file.toStdString()),
                 std::string("Blåbær\r\nOSLO sentrum\r\nBergen\r\noslo igjen\r\n"));
    }

    void ALineCommandIsOneUndoStep() {
        m_form->show();
        m_form->RunLineCommand(LineCommand::SortLines);
        // This order ignores case: "oslo igjen" sorts before "OSLO sentrum" because 'i' comes
        // before 's', and "Bergen" before "Blåbær" because 'e' comes before 'l'. The final break
        // stays last.
        QCOMPARE(m_form->Memo1()->PlainText(),
                 QString("Bergen\nBlåbær\noslo igjen\nOSLO sentrum\n"));
        m_form->Memo1()->Undo();
        QCOMPARE(m_form->Memo1()->PlainText(),
                 QString("Blåbær\nOSLO sentrum\nBergen\noslo igjen\n"));
    }

    void SearchAndFindNextWrap() {
        m_form->show();
        m_form->FindNext();  // nothing searched yet
        QCOMPARE(m_form->LastFindIndex(), 0);
        m_form->SearchFor("Oslo");
        QCOMPARE(m_form->CurrentLine(), 1);
        QCOMPARE(m_form->LastFindStr(), QString("Oslo"));
        m_form->FindNext();
        QCOMPARE(m_form->CurrentLine(), 3);
        m_form->FindNext();  // no further hit: the caret stays
        QCOMPARE(m_form->CurrentLine(), 3);
        m_form->FindNext();  // and the next use starts at the first line
        QCOMPARE(m_form->CurrentLine(), 1);
        m_form->SearchFor("Tromsø");  // no hit keeps the last search text
        QCOMPARE(m_form->LastFindStr(), QString("Oslo"));
    }

    void AFailedSaveKeepsTextAndOldFile() {
        m_form->show();
        m_form->Memo1()->SetPlainText("ny tekst");
        // Saving to a folder's path fails with one reported error, and neither the text nor the
        // editor file changes.
        QVERIFY(!m_form->SaveFile(QString::fromStdString(m_bench->dir.folder())));
        QCOMPARE(m_bench->errors.size(), 1);
        QCOMPARE(m_form->Memo1()->PlainText(), QString("ny tekst"));
        QCOMPARE(TEditorForm::EditorFile(), m_file);
        // The file came as UTF-8, which holds the letter; Windows-1252 cannot: refused, with
        // its line, and nothing written.
        m_form->Memo1()->SetPlainText("a\nč");
        // The second argument names the target encoding; the error names the line that cannot be
        // written, and the file on disk keeps its old bytes.
        QVERIFY(!m_form->SaveFile(m_file, "Windows-1252"));
        QVERIFY(m_bench->errors.last().startsWith("Line 2 "));
        QCOMPARE(ReadFileBytes(m_file.toStdString()),
                 std::string("Blåbær\r\nOSLO sentrum\r\nBergen\r\noslo igjen\r\n"));
    }

    void CloseAsksAndAFailedSaveKeepsTheWindowOpen() {
        m_form->show();
        m_form->Memo1()->SetPlainText("lagra");
        // Armed before close, since the question appears during it; JaKnapp saves, and the saved
        // name is stored in the EditorFileName setting.
        ClickWhenShown("JaNeiForm", "JaKnapp");
        QVERIFY(m_form->close());
        QCOMPARE(ReadFileBytes(m_file.toStdString()), std::string("lagra"));
        QCOMPARE(m_bench->Setting("EditorFileName"), m_file);

        // The file's folder is gone: the save fails and the window stays with its text.
        const QString lost = QString::fromStdString(m_bench->dir.folder() + "borte/fil.txt");
        TEditorForm::SetEditorFile(lost);
        m_form->show();
        m_form->Memo1()->SetPlainText("ikkje tapt");
        ClickWhenShown("JaNeiForm", "JaKnapp");
        // close returns false when the save fails, so the window and its unsaved text stay.
        QVERIFY(!m_form->close());
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->Memo1()->PlainText(), QString("ikkje tapt"));
        QVERIFY(!m_bench->errors.isEmpty());

        // NeiKnapp closes without saving.
        ClickWhenShown("JaNeiForm", "NeiKnapp");
        QVERIFY(m_form->close());
    }

    void TheMenuPictureSavesAndOpens() {
        TMenuPanelForm menu(m_bench->Context());
        TEditorForm::Options options;
        options.menu = &menu;
        const QString saved = QString::fromStdString(m_bench->dir.folder() + "utf16.txt");
        // The save dialog returns the target name and the "Unicode" encoding; the file then gets
        // the UTF-16 little-endian byte order mark and å as E5 00.
        options.saveDialog = [&](QString& name, QString& encoding) {
            name = saved;
            encoding = "Unicode";
            return true;
        };
        options.openDialog = [&](const QString&) { return m_file; };
        TEditorForm form(m_bench->Context(), std::move(options));
        form.show();
        form.Memo1()->SetPlainText("å");
        QStringList rows;
        // The zero-delay timer is armed before OpenMenu and fires while the menu is up; it records
        // the captions then visible and clicks the label of the named row.
        auto click = [&](const QString& caption) {
            QTimer::singleShot(0, &menu, [&menu, &rows, caption] {
                rows = menu.VisibleCaptions();
                QTest::mouseClick(menu.RowOf(caption)->findChild<QLabel*>("Caption"), Qt::LeftButton);
            });
        };
        click("Save to Disk");
        form.OpenMenu();
        QCOMPARE(rows, (QStringList{"Print", "Save to Disk", "Open File", "On-Screen Keyboard", "Close"}));
        QCOMPARE(ReadFileBytes(saved.toStdString()), std::string("\xFF\xFE\xE5\x00", 4));
        QCOMPARE(TEditorForm::EditorFile(), saved);
        click("Open File");
        form.OpenMenu();
        QCOMPARE(TEditorForm::EditorFile(), m_file);
        QVERIFY(form.Memo1()->PlainText().startsWith("Blåbær\n"));
        // The text loaded from m_file is unchanged, but the form still asks on close; No lets menu
        // code 9 close it without saving.
        ClickWhenShown("JaNeiForm", "NeiKnapp");
        form.RunMenuCode(9);
        QVERIFY(!form.isVisible());
    }

    void AnEndSignalKeepsChangedTextInACopy() {
        m_form->show();
        // With no changes there is nothing to keep: the message is empty and no ".unsaved" file is
        // written.
        QCOMPARE(m_form->KeepUnsavedText(), QString());  // unchanged: nothing to keep
        QVERIFY(!QFileInfo::exists(m_file + ".unsaved"));
        m_form->Memo1()->GoToEnd();
        m_form->Memo1()->InsertText("Tromsø");
        // The copy goes beside the file with ".unsaved" added, while the file itself is not
        // touched. "Tromsø" follows the last break, so the copy ends without a CRLF.
        QCOMPARE(m_form->KeepUnsavedText(), "the unsaved text of " + m_file + " is kept in " + m_file + ".unsaved");
        // The copy in the file's own encoding and line breaks; the file itself untouched.
        QCOMPARE(ReadFileBytes((m_file + ".unsaved").toStdString()),
                 std::string("Blåbær\r\nOSLO sentrum\r\nBergen\r\noslo igjen\r\nTromsø"));
        QCOMPARE(ReadFileBytes(m_file.toStdString()),
                 std::string("Blåbær\r\nOSLO sentrum\r\nBergen\r\noslo igjen\r\n"));
        // After a save the text matches the file again, so there is nothing to keep.
        QVERIFY(m_form->SaveFile(m_file));
        QCOMPARE(m_form->KeepUnsavedText(), QString());
    }

    void TheKeyboardTypesNorwegianLettersWhereTheFocusWas() {
        m_form->show();
        TOnScreenKeyboard* keys = m_form->KeyBoard();
        QVERIFY(!keys->isVisible());
        m_form->RunMenuCode(135);
        QVERIFY(keys->isVisible());
        QCOMPARE(keys->height(), TOnScreenKeyboard::kHeight);
        m_form->Memo1()->GoToLine(0);
        QTest::keyClick(m_form->Memo1(), Qt::Key_End);  // after "Blåbær"
        QCOMPARE(m_form->Memo1()->CaretColumn(), 6);
        // Tracing from the end of "Blåbær": Space and ø give " ø"; Shift with å gives "Å", which
        // Backspace removes; Shift with æ gives "Æ"; Enter breaks the line; Shift with 1 gives
        // "!".
        for (const char* key : {"Space", "ø", "Shift", "å", "Backspace", "Shift", "æ", "Enter", "Shift", "1"})
            keys->Press(QString::fromUtf8(key));
        QVERIFY(!keys->Shifted());  // Shift holds for one character
        QVERIFY(m_form->Memo1()->PlainText().startsWith("Blåbær øÆ\n!\nOSLO sentrum\n"));
        // The keys take no focus: a click leaves it in the text, and the text that has it
        // receives the keys.
        QTest::mouseClick(keys->Key("Shift"), Qt::LeftButton);
        // Shift changes the key labels, showing ø as "Ø".
        QCOMPARE(keys->Key("ø")->text(), QString("Ø"));
        m_form->ToggleSecondMemo();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_form->Memo2()->setFocus();
        // The click types into Memo2, which had the focus, and the focus stays there.
        QTest::mouseClick(keys->Key("ø"), Qt::LeftButton);
        QCOMPARE(m_form->Memo2()->toPlainText(), QString("Ø"));
        QVERIFY(m_form->Memo2()->hasFocus());
        m_form->RunMenuCode(135);
        QVERIFY(!keys->isVisible());
    }

    void TheFontIsChosenStoredAndRestored() {
        TEditorForm::Options options;
        bool offered = false;
        // The dialog lambda receives the current font to start from; setting its family and size
        // and returning true accepts the choice for both text views.
        options.fontDialog = [&](QFont& font) {
            offered = font.family() == m_form->Memo1()->font().family();
            font.setFamily("DejaVu Sans Mono");
            font.setPointSize(13);
            return true;
        };
        {
            TEditorForm form(m_bench->Context(), std::move(options));
            form.show();
            form.ChooseFont();
            QVERIFY(offered);
            QCOMPARE(form.Memo2()->font().pointSize(), 13);
            ClickWhenShown("JaNeiForm", "NeiKnapp");
            form.close();
        }
        QCOMPARE(m_bench->Setting("EditorFontName"), QString("DejaVu Sans Mono"));
        QCOMPARE(m_bench->Setting("EditorFontSize"), QString("13"));
        // m_form was built before the choice, yet it shows the stored font, so the settings are
        // read by the time the form is shown.
        m_form->show();
        QCOMPARE(m_form->Memo1()->font().family(), QString("DejaVu Sans Mono"));
        QCOMPARE(m_form->Memo1()->font().pointSize(), 13);
        // A cancelled dialog changes nothing.
        TEditorForm::Options cancel;
        // Returning false cancels, so the size 40 written into the dialog's font is never applied.
        cancel.fontDialog = [](QFont& font) {
            font.setPointSize(40);
            return false;
        };
        TEditorForm other(m_bench->Context(), std::move(cancel));
        other.show();
        other.ChooseFont();
        QCOMPARE(other.Memo1()->font().pointSize(), 13);
        ClickWhenShown("JaNeiForm", "NeiKnapp");
        other.close();
    }

    void PrintWithCtrlWritesThePdfTitledWithTheFileName() {
        namespace fs = std::filesystem;
        fs::create_directory(m_bench->dir.path() / "pdf");
        m_bench->store->PutSetting("PDF-mappe", m_bench->dir.folder() + "pdf/");
        std::vector<std::string> opened;
        TPrintForm::Options print;
        print.openPdf = [&](const std::string& file) { opened.push_back(file); };
        print.log = [](std::string_view) {};
        TPrintForm printForm(m_bench->Context(), print);
        TEditorForm::Options options;
        options.printForm = [&] { return &printForm; };
        TEditorForm form(m_bench->Context(), std::move(options));
        form.show();
        form.Memo1()->GoToEnd();
        form.Memo1()->InsertText("Linje tre med æøå");
        // With Ctrl held, the print menu code writes a PDF into the PDF-mappe folder named after
        // the file plus ".PDF" and passes it to openPdf, with no print dialog.
        m_bench->held = Qt::ControlModifier;
        form.RunMenuCode(7);
        const std::string file = m_bench->dir.folder() + "pdf/brev.txt.PDF";
        QCOMPARE(opened, std::vector<std::string>{file});
        const QString text = QString::fromStdString(CommandOutput("pdftotext -layout '" + file + "' -"));
        QVERIFY2(text.contains("brev.txt"), qPrintable(text));
        int at = 0;
        for (const char* line : {"Blåbær", "OSLO sentrum", "Bergen", "oslo igjen", "Linje tre med æøå"}) {
            const int found = text.indexOf(QString::fromUtf8(line), at);
            // Each line must be found after the previous hit, so the lines must appear in their
            // text order.
            QVERIFY2(found > at, line);
            at = found;
        }
        ClickWhenShown("JaNeiForm", "NeiKnapp");
        form.close();
    }

    void ALongCommandRunsBesideTheWindowAsOneUndoStep() {
        // Over the size that moves the work to a thread of its own.
        std::string xml;
        int rows = 0;
        // Rows are added until the text passes kBackgroundBytes by 1000 bytes, so the command runs
        // on its own thread.
        for (; xml.size() < TEditorForm::kBackgroundBytes + 1000; ++rows)
            xml += "<rad><a>1</a><b>Ø</b></rad>\n";
        WriteFileBytes(m_file.toStdString(), xml);
        m_form->show();
        QCOMPARE(m_form->Memo1()->Text().size() > 1000000, true);
        QStringList shown;
        QTimer peek;
        // Polling every 5 ms while the command runs records the progress label each time it is
        // visible; every text seen must contain the inserted-lines phrase.
        connect(&peek, &QTimer::timeout, this, [&] {
            if (m_form->CountLine()->isVisible()) shown << m_form->CountLine()->text();
        });
        peek.start(5);
        m_form->RunLineCommand(LineCommand::BreakXmlLines);
        peek.stop();
        QVERIFY(!m_form->Busy());
        QVERIFY(!m_form->CountLine()->isVisible());
        const QString broken = m_form->Memo1()->PlainText();
        QVERIFY(broken.startsWith("<rad>\n<a>1</a>\n<b>Ø</b>\n</rad>\n<rad>\n"));
        // Each row has one break and gains three more, one after each of "<rad>", "</a>" and
        // "</b>", so the total is 4 per row.
        QCOMPARE(broken.count('\n'), 4 * rows);
        for (const QString& text : shown) QVERIFY2(text.contains(" lines inserted on "), qPrintable(text));
        m_form->Memo1()->Undo();
        // One Undo brings back the exact original bytes, and saving then writes them unchanged
        // with LF breaks.
        QCOMPARE(m_form->Memo1()->PlainText().toStdString(), xml);
        QVERIFY(m_form->SaveFile(m_file));
        QCOMPARE(ReadFileBytes(m_file.toStdString()), xml);
    }

private:
    std::unique_ptr<DialogTestBench> m_bench;
    std::unique_ptr<TEditorForm> m_form;
    QString m_file;
};

QTEST_MAIN(TEditorFormTest)
#include "TEditorFormTest.moc"
