/*
 * Exercises TMenuPanelForm, whose ShowMenuPanel keeps running until a row is chosen and then
 * returns that row's result. Each test queues a zero-delay timer before the call, so its lambda
 * runs inside ShowMenuPanel. The lambda reads captions or geometry, clicks a row, types into the
 * search field or calls Choose, and the test then checks the returned value and what was recorded.
 * init gives every test a fresh bench, a shown owner widget to align against, and a menu whose two
 * hooks count print and mail setups. cleanup clears the static menu-from-dialog flag so it cannot
 * carry into the next test.
 */
#include "ui/tools/TMenuPanelForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "tests/ui/DialogTestBench.h"
#include "ui/frame/DialogActivity.h"

using tavlesrv::DialogActivity;
using tavlesrv::TMenuPanelForm;
using tavlesrv::test::DialogTestBench;

class TMenuPanelFormTest : public QObject {
    Q_OBJECT

private slots:
    // The owner's 900x700 geometry matters: the geometry tests expect the menu at the owner's
    // global origin and 700 pixels tall.
    void init() {
        m_bench = std::make_unique<DialogTestBench>();
        m_owner = std::make_unique<QWidget>();
        m_owner->setObjectName("EditorForm");
        m_owner->setGeometry(100, 80, 900, 700);
        m_owner->show();
        // The first hook counts print setups and the second mail setups, which is how
        // PrintSetupPictureGivesZeroAfterTheSetup tells them apart.
        m_menu = std::make_unique<TMenuPanelForm>(
            m_bench->Context(),
            TMenuPanelForm::Hooks{[this] { ++m_printSetups; }, [this] { ++m_mailSetups; }});
    }
    // Objects are released in reverse order of creation, and the process-wide dialog flag is reset
    // so a test that set it cannot leave it set for the next.
    void cleanup() {
        m_menu.reset();
        m_owner.reset();
        m_bench.reset();
        DialogActivity::SetMenuFromDialog(false);
    }

    // Checks the fixed command table: 74 rows from Memo to Data Exchange. From index 8 onward,
    // each row's result must equal its code parsed as an integer and must not be 110, 123 or 167.
    // The first eight rows are not held to either rule.
    void HasTheCommandRowsInOrder() {
        const auto& rows = TMenuPanelForm::CommandRows();
        QCOMPARE(rows.size(), std::size_t{74});
        QCOMPARE(QString(rows.front().caption), QString("Memo"));
        QCOMPARE(QString(rows.back().caption), QString("Data Exchange"));
        for (std::size_t i = 8; i < rows.size(); ++i) {
            QCOMPARE(rows[i].result, QString(rows[i].code).toInt());
            QVERIFY(rows[i].result != 110 && rows[i].result != 123 && rows[i].result != 167);
        }
    }

    // Each case gives the code text passed to ShowMenuPanel, the captions expected in display
    // order, the caption to click and the expected result. Close appears in every case and is not
    // always last: for E-S-169-101 it comes before SearchPanel, so display order is not code
    // order. A doubled code such as PP still yields the Print row alongside Preview.
    void RowsForCodeTextsAndTheChosenResult_data() {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("click");
        QTest::addColumn<int>("result");
        QTest::newRow("editor") << "P-116-134-135"
                                << QStringList{"Print", "Save to Disk", "Open File",
                                               "On-Screen Keyboard", "Close"}
                                << "Open File" << 134;
        QTest::newRow("PP shows Print too") << "PP"
                                            << QStringList{"Print", "Preview", "Close"}
                                            << "Preview" << 71;
        QTest::newRow("110 is the documents row") << "110-M"
                                                  << QStringList{"Memo", "Documents", "Close"}
                                                  << "Documents" << 110;
        QTest::newRow("bars and search") << "E-S-169-101"
                                         << QStringList{"PostPanel", "Interdisciplinary Label System",
                                                        "Data Exchange", "Close", "SearchPanel"}
                                         << "Close" << 9;
    }
    // The test expects the menu hidden once the call returns, whichever row closed it.
    void RowsForCodeTextsAndTheChosenResult() {
        QFETCH(QString, codes);
        QFETCH(QStringList, captions);
        QFETCH(QString, click);
        QFETCH(int, result);
        QStringList shown;
        // The lambda captures locals by reference, which works only because it runs before
        // ShowMenuPanel returns. The menu as context object drops the call if the menu is gone.
        // Close is clicked through its CloseLabel child, every other row through its Caption
        // label.
        QTimer::singleShot(0, m_menu.get(), [&] {
            shown = m_menu->VisibleCaptions();
            QWidget* row = m_menu->RowOf(click);
            QTest::mouseClick(row->findChild<QLabel*>(click == "Close" ? "CloseLabel" : "Caption"),
                              Qt::LeftButton);
        });
        QCOMPARE(m_menu->ShowMenuPanel(0, 0, "Editor", codes, m_owner.get()), result);
        QCOMPARE(shown, captions);
        QVERIFY(!m_menu->isVisible());
    }

    // Expected row rectangles per setting. UseCloseMenu puts Close at the top (0,0, 55 tall) and
    // moves Print up to y=55. HideMenuIcons shifts rows 30 to the right and shortens them from 48
    // to 40.
    void GeometryFollowsTheSettings_data() {
        QTest::addColumn<bool>("useCloseMenu");
        QTest::addColumn<bool>("hideIcons");
        QTest::addColumn<QRect>("print");
        QTest::addColumn<QRect>("close");
        QTest::addColumn<int>("winPpi");
        QTest::addColumn<int>("width");
        // At WinPPI 120 the factor is 96/120 = 0.8, so 310 gives 248, 65 gives 52 and 330 gives
        // 264. Fractions are dropped: 113×0.8 = 90.4 gives 90, and 48×0.8 = 38.4 gives 38.
        QTest::newRow("defaults") << false << false << QRect(0, 65, 310, 48) << QRect(0, 113, 310, 48) << 0 << 330;
        QTest::newRow("close menu") << true << false << QRect(0, 55, 310, 48) << QRect(0, 0, 310, 55) << 0 << 330;
        QTest::newRow("no icons") << false << true << QRect(30, 65, 310, 40) << QRect(30, 105, 310, 40) << 0 << 330;
        // A WinPPI above 70 scales the design by 96/WinPPI; 70 and below leave it.
        QTest::newRow("WinPPI 120") << false << false << QRect(0, 52, 248, 38) << QRect(0, 90, 248, 38) << 120 << 264;
        QTest::newRow("WinPPI 120, no icons, close menu")
            << true << true << QRect(24, 44, 248, 32) << QRect(0, 0, 248, 44) << 120 << 264;
        QTest::newRow("WinPPI 70") << false << false << QRect(0, 65, 310, 48) << QRect(0, 113, 310, 48) << 70 << 330;
    }
    // Both flags are written after init's menu exists and still take effect, so they are read when
    // the menu is shown. A WinPPI case needs a newly built menu, which is made without hooks.
    void GeometryFollowsTheSettings() {
        QFETCH(bool, useCloseMenu);
        QFETCH(bool, hideIcons);
        QFETCH(QRect, print);
        QFETCH(QRect, close);
        QFETCH(int, winPpi);
        QFETCH(int, width);
        m_bench->store->PutSettingBool("UseCloseMenu", useCloseMenu);
        m_bench->store->PutSettingBool("HideMenuIcons", hideIcons);
        if (winPpi != 0) {  // read when the menu is made
            m_bench->store->PutSettingInt("WinPPI", winPpi);
            m_menu = std::make_unique<TMenuPanelForm>(m_bench->Context());
        }
        int captionHeight = 0;
        QRect printAt, closeAt, menuAt;
        bool barShown = false;
        // All measurements are taken while the menu is up; Choose(0) then closes it so
        // ShowMenuPanel returns 0.
        QTimer::singleShot(0, m_menu.get(), [&] {
            printAt = m_menu->RowOf("Print")->geometry();
            closeAt = m_menu->RowOf("Close")->geometry();
            menuAt = m_menu->geometry();
            barShown = m_menu->BackPanel()->isVisibleTo(m_menu.get());
            captionHeight = m_menu->RowOf("Print")->findChild<QLabel*>("Caption")->height();
            m_menu->Choose(0);
        });
        QCOMPARE(m_menu->ShowMenuPanel(0, 0, "Editor", "P", m_owner.get()), 0);
        QCOMPARE(printAt, print);
        QCOMPARE(closeAt, close);
        QCOMPARE(menuAt.width(), width);
        // The caption label is 40 high unscaled and 32 (40×0.8) at WinPPI 120, with or without
        // icons.
        QCOMPARE(captionHeight, winPpi > 70 ? 32 : 40);
        // The back panel is expected only when the close menu is off.
        QCOMPARE(barShown, !useCloseMenu);
        // Although 0,0 is passed as the position, the menu is expected at the owner's global
        // top-left.
        QCOMPARE(menuAt.topLeft(), m_owner->mapToGlobal(QPoint(0, 0)));
        QCOMPARE(menuAt.height(), 700);  // the owner is taller than the rows
    }

    // The search field starts with the stored LastInputStr. Pressing Return makes ShowMenuPanel
    // return 3 and writes the typed text back to the same setting.
    void SearchEnterGivesThreeAndStoresTheText() {
        m_bench->store->PutSetting("LastInputStr", "gammal");
        QString start;
        QTimer::singleShot(0, m_menu.get(), [&] {
            start = m_menu->FindEdit()->text();
            m_menu->FindEdit()->setText("kunde");
            QTest::keyClick(m_menu->FindEdit(), Qt::Key_Return);
        });
        QCOMPARE(m_menu->ShowMenuPanel(0, 0, "Editor", "S", m_owner.get()), 3);
        QCOMPARE(start, QString("gammal"));
        QCOMPARE(m_bench->Setting("LastInputStr"), QString("kunde"));
    }

    // Clicking the Print row's SecondPicture runs only the print setup hook, once, and the menu
    // still closes with 0.
    void PrintSetupPictureGivesZeroAfterTheSetup() {
        QTimer::singleShot(0, m_menu.get(), [&] {
            QTest::mouseClick(m_menu->RowOf("Print")->findChild<QLabel*>("SecondPicture"),
                              Qt::LeftButton);
        });
        QCOMPARE(m_menu->ShowMenuPanel(0, 0, "Editor", "P", m_owner.get()), 0);
        QCOMPARE(m_printSetups, 1);
        QCOMPARE(m_mailSetups, 0);
    }

    // When opened from a dialog, the menu is inset 2 pixels from the owner on each side (origin
    // +2,+2, height 700−4), hides its bottom panel and has an empty caption. The flag must be
    // cleared by the time ShowMenuPanel returns. bottomShown and title start at the opposite of
    // the expected values, so a lambda that never ran fails the checks.
    void FromADialogTheFrameStaysVisible() {
        DialogActivity::SetMenuFromDialog(true);
        QRect menuAt;
        bool bottomShown = true;
        QString title = "x";
        QTimer::singleShot(0, m_menu.get(), [&] {
            menuAt = m_menu->geometry();
            bottomShown = m_menu->Bottompanel()->isVisibleTo(m_menu.get());
            title = m_menu->CaptionLabel()->text();
            m_menu->Choose(0);
        });
        QCOMPARE(m_menu->ShowMenuPanel(0, 0, "Editor", "P", m_owner.get()), 0);
        QCOMPARE(menuAt.topLeft(), m_owner->mapToGlobal(QPoint(2, 2)));
        QCOMPARE(menuAt.height(), 700 - 4);
        QVERIFY(!bottomShown);
        QCOMPARE(title, QString());
        QVERIFY(!DialogActivity::MenuFromDialog());
    }

private:
    std::unique_ptr<DialogTestBench> m_bench;
    std::unique_ptr<QWidget> m_owner;
    std::unique_ptr<TMenuPanelForm> m_menu;
    // Incremented only by the hooks passed in init.
    int m_printSetups = 0;
    int m_mailSetups = 0;
};

QTEST_MAIN(TMenuPanelFormTest)
#include "TMenuPanelFormTest.moc"
