#include "ui/tools/TEditorForm.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QtTest>
#include <memory>

#include "tests/support/TempDir.h"
#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"
#include "ui/tools/TMenuPanelForm.h"

using tavlesrv::LineCommand;
using tavlesrv::TEditorForm;
using tavlesrv::TMenuPanelForm;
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
        WriteFileBytes(m_file.toStdString(), "Blåbær\r\nOSLO sentrum\r\nBergen\r\noslo igjen\r\n");
        TEditorForm::SetEditorFile(m_file);
        m_form = std::make_unique<TEditorForm>(m_bench->Context());
    }
    void cleanup() {
        m_form.reset();
        m_bench.reset();
    }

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
            "Fiks \"Quoted\" ÆØÅ|", "Vis/skjul andre vindu|"};
        QCOMPARE(captions, expected);
        m_form->ToggleSecondMemo();
        QVERIFY(m_form->Memo2()->isVisible());
        m_form->TrackBar1()->setValue(128);
        QVERIFY(qAbs(m_form->windowOpacity() - 128 / 255.0) < 0.01);
    }

    void ShowLoadsTheFileAndSaveKeepsItsBytes() {
        m_form->show();
        QCOMPARE(m_form->HeaderText(), m_file);
        QCOMPARE(m_form->Memo1()->toPlainText(),
                 QString("Blåbær\nOSLO sentrum\nBergen\noslo igjen\n"));
        QVERIFY(m_form->SaveFile(m_file));
        QCOMPARE(m_form->HeaderText(), m_file + "(saved)");
        QCOMPARE(ReadFileBytes(m_file.toStdString()),
                 std::string("Blåbær\r\nOSLO sentrum\r\nBergen\r\noslo igjen\r\n"));
    }

    void ALineCommandIsOneUndoStep() {
        m_form->show();
        m_form->RunLineCommand(LineCommand::SortLines);
        QCOMPARE(m_form->Memo1()->toPlainText(),
                 QString("Bergen\nBlåbær\noslo igjen\nOSLO sentrum\n"));
        m_form->Memo1()->undo();
        QCOMPARE(m_form->Memo1()->toPlainText(),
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
        m_form->Memo1()->setPlainText("ny tekst");
        QVERIFY(!m_form->SaveFile(QString::fromStdString(m_bench->dir.folder())));
        QCOMPARE(m_bench->errors.size(), 1);
        QCOMPARE(m_form->Memo1()->toPlainText(), QString("ny tekst"));
        QCOMPARE(TEditorForm::EditorFile(), m_file);
        // The file came as UTF-8, which holds the letter; Windows-1252 cannot: refused, with
        // its line, and nothing written.
        m_form->Memo1()->setPlainText("a\nč");
        QVERIFY(!m_form->SaveFile(m_file, "Windows-1252"));
        QVERIFY(m_bench->errors.last().startsWith("Line 2 "));
        QCOMPARE(ReadFileBytes(m_file.toStdString()),
                 std::string("Blåbær\r\nOSLO sentrum\r\nBergen\r\noslo igjen\r\n"));
    }

    void CloseAsksAndAFailedSaveKeepsTheWindowOpen() {
        m_form->show();
        m_form->Memo1()->setPlainText("lagra");
        ClickWhenShown("JaNeiForm", "JaKnapp");
        QVERIFY(m_form->close());
        QCOMPARE(ReadFileBytes(m_file.toStdString()), std::string("lagra"));
        QCOMPARE(m_bench->Setting("EditorFileName"), m_file);

        // The file's folder is gone: the save fails and the window stays with its text.
        const QString lost = QString::fromStdString(m_bench->dir.folder() + "borte/fil.txt");
        TEditorForm::SetEditorFile(lost);
        m_form->show();
        m_form->Memo1()->setPlainText("ikkje tapt");
        ClickWhenShown("JaNeiForm", "JaKnapp");
        QVERIFY(!m_form->close());
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->Memo1()->toPlainText(), QString("ikkje tapt"));
        QVERIFY(!m_bench->errors.isEmpty());

        ClickWhenShown("JaNeiForm", "NeiKnapp");
        QVERIFY(m_form->close());
    }

    void TheMenuPictureSavesAndOpens() {
        TMenuPanelForm menu(m_bench->Context());
        TEditorForm::Options options;
        options.menu = &menu;
        const QString saved = QString::fromStdString(m_bench->dir.folder() + "utf16.txt");
        options.saveDialog = [&](QString& name, QString& encoding) {
            name = saved;
            encoding = "Unicode";
            return true;
        };
        options.openDialog = [&](const QString&) { return m_file; };
        TEditorForm form(m_bench->Context(), std::move(options));
        form.show();
        form.Memo1()->setPlainText("å");
        QStringList rows;
        auto click = [&](const QString& caption) {
            QTimer::singleShot(0, &menu, [&menu, &rows, caption] {
                rows = menu.VisibleCaptions();
                QTest::mouseClick(menu.RowOf(caption)->findChild<QLabel*>("Caption"), Qt::LeftButton);
            });
        };
        click("Save to Disk");
        form.OpenMenu();
        QCOMPARE(rows, (QStringList{"Save to Disk", "Open File", "Close"}));
        QCOMPARE(ReadFileBytes(saved.toStdString()), std::string("\xFF\xFE\xE5\x00", 4));
        QCOMPARE(TEditorForm::EditorFile(), saved);
        click("Open File");
        form.OpenMenu();
        QCOMPARE(TEditorForm::EditorFile(), m_file);
        QVERIFY(form.Memo1()->toPlainText().startsWith("Blåbær\n"));
        ClickWhenShown("JaNeiForm", "NeiKnapp");
        form.RunMenuCode(9);
        QVERIFY(!form.isVisible());
    }

private:
    std::unique_ptr<DialogTestBench> m_bench;
    std::unique_ptr<TEditorForm> m_form;
    QString m_file;
};

QTEST_MAIN(TEditorFormTest)
#include "TEditorFormTest.moc"
