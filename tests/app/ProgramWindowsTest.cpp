#include "app/ProgramWindows.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>
#include <memory>

#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"
#include "ui/frame/TConfigForm.h"
#include "ui/net/TIPTestForm.h"
#include "ui/net/TSQLform.h"
#include "ui/net/TfmSetup.h"

using tavlesrv::ProgramWindows;
using tavlesrv::TfmHTTPServerMain;
using tavlesrv::test::ClickWhenShown;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::WhenModalShown;

class ProgramWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void windowsAreMadeHidden();
    void onlyTheMainWindowEndsTheProgram();
    void settingsPictureOpensTheSettingsDialog();
    void everyToolWindowOpensByName();
    // Before the tests that end the program: once the application has been told to exit,
    // no modal question runs its loop any more in this process.
    void systemInfoReachesTheUpdateAndTheCentralServer();
    void updateAndCentralEndTheProgramWithoutTheQuestion();
    void mailSetupUsesTheProgramsCheckWindow();
};

namespace {

const QStringList kNames = {"fmHTTPServerMain", "ConfigForm",        "FTPform",
                            "InputForm",        "HttpDownloadForm",  "OppsettDialog",
                            "DialogForm",       "DialogSizeableForm", "SystemInfoForm",
                            "MenuPanelForm",
                            "EditorForm",       "PrintSetupForm",
                            "JaNeiForm",        "PrintForm",         "IPTestForm",
                            "ServerOppsettForm", "SelectWindowForm"};
// Tool windows made only when asked for.
const QStringList kOnDemandNames = {"fmSetup", "SQLform", "WebReaderForm", "WebReaderSetupForm"};

QWidget* TopLevel(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name) return widget;
    return nullptr;
}

}  // namespace

void ProgramWindowsTest::windowsAreMadeHidden() {
    DialogTestBench bench;
    {
        ProgramWindows windows(bench.Context(), TfmHTTPServerMain::Options{});
        for (const QString& name : kNames) {
            QWidget* window = TopLevel(name);
            QVERIFY2(window, qPrintable(name));
            QVERIFY2(!window->isVisible(), qPrintable(name));
        }
        QCOMPARE(&windows.ServerWindow(), TopLevel("fmHTTPServerMain"));
    }
    // All of them go with the program's windows.
    for (const QString& name : kNames) QVERIFY2(!TopLevel(name), qPrintable(name));
}

void ProgramWindowsTest::onlyTheMainWindowEndsTheProgram() {
    DialogTestBench bench;
    ProgramWindows windows(bench.Context(), TfmHTTPServerMain::Options{});
    for (const QString& name : kNames)
        QCOMPARE(TopLevel(name)->testAttribute(Qt::WA_QuitOnClose), name == "fmHTTPServerMain");
}

void ProgramWindowsTest::settingsPictureOpensTheSettingsDialog() {
    DialogTestBench bench;
    ProgramWindows windows(bench.Context(), TfmHTTPServerMain::Options{});
    windows.ServerWindow().show();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.ServerWindow()));
    QTest::mouseClick(windows.ServerWindow().SetupImage(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(windows.ConfigForm().isVisible());
    QVERIFY(!windows.ConfigForm().isModal());
}

// Each name --help lists opens one of the program's windows, whatever the letter case, and
// leaves the server window hidden; an unknown name opens nothing.
void ProgramWindowsTest::everyToolWindowOpensByName() {
    const std::vector<tavlesrv::ToolWindowName> names = ProgramWindows::ToolWindowNames();
    QVERIFY(!names.empty());
    for (const tavlesrv::ToolWindowName& name : names) {
        DialogTestBench bench;
        ProgramWindows windows(bench.Context(), TfmHTTPServerMain::Options{});
        QWidget* window = windows.OpenToolWindow(QString(name.name).toUpper().toStdString());
        QVERIFY2(window, name.name);
        QVERIFY2(window->isVisible(), name.name);
        QVERIFY2(kNames.contains(window->objectName()) ||
                     kOnDemandNames.contains(window->objectName()),
                 qPrintable(window->objectName()));
        QVERIFY(!windows.ServerWindow().isVisible());
        if (window->objectName() == "EditorForm") {
            if (QString(name.name) == "menu") {
                // The menu panel comes up over the editor once the event loop runs.
                bool menuShown = false;
                WhenModalShown("MenuPanelForm", [&menuShown](QWidget* menu) {
                    menuShown = true;
                    menu->hide();
                });
                QTRY_VERIFY(menuShown);
            }
            ClickWhenShown("JaNeiForm", "NeiKnapp");
        }
        window->close();
    }
    DialogTestBench bench;
    ProgramWindows windows(bench.Context(), TfmHTTPServerMain::Options{});
    QCOMPARE(windows.OpenToolWindow("nosuch"), nullptr);
}

// An update's start and the answer "end the program" to the central server's question end
// the program through its normal exit without the close question, so no program stays with
// ShutdownPending set. Every address here is on loopback and refuses.
void ProgramWindowsTest::updateAndCentralEndTheProgramWithoutTheQuestion() {
    for (const bool central : {false, true}) {
        DialogTestBench bench;
        bench.store->PutSetting("BrinvokDownloadURL", "https://127.0.0.1:1/");
        bench.store->PutSetting("SQLUNIT_server", "127.0.0.1:1");
        int questions = 0;
        TfmHTTPServerMain::Options options;
        options.askYesNo = [&questions](const QString&, bool) {
            ++questions;
            return false;
        };
        ProgramWindows windows(bench.Context(), std::move(options));
        windows.ServerWindow().show();
        QVERIFY(QTest::qWaitForWindowExposed(&windows.ServerWindow()));
        if (central) {
            tavlesrv::test::ClickWhenShown("JaNeiForm", "JaKnapp");
            QVERIFY(!windows.CentralWindow().Central().ConnectCentral());
        } else {
            windows.Updates().StartUpdater();
        }
        QVERIFY(!windows.ServerWindow().isVisible());
        QCOMPARE(questions, 0);
        QVERIFY(bench.store->ShutdownPending());
    }
}

void ProgramWindowsTest::mailSetupUsesTheProgramsCheckWindow() {
    DialogTestBench bench;
    ProgramWindows windows(bench.Context(), TfmHTTPServerMain::Options{});
    auto* setup = static_cast<tavlesrv::TfmSetup*>(windows.OpenToolWindow("mail"));
    QVERIFY(setup != nullptr);
    QCOMPARE(static_cast<QWidget*>(setup->IpTestForm()), TopLevel("IPTestForm"));
    setup->close();
}

// The system information window's pictures: the update ends the program as above; the
// settings transfers go through the central server's window, which stays open and tells
// how it went (here: the server on loopback refuses, and the answer is to keep running).
void ProgramWindowsTest::systemInfoReachesTheUpdateAndTheCentralServer() {
    for (const char* picture : {"Image1", "Image2", "Image6"}) {
        DialogTestBench bench;
        bench.store->PutSetting("BrinvokDownloadURL", "https://127.0.0.1:1/");
        bench.store->PutSetting("SQLUNIT_server", "127.0.0.1:1");
        TfmHTTPServerMain::Options options;
        options.askYesNo = [](const QString&, bool) { return false; };
        ProgramWindows windows(bench.Context(), std::move(options));
        windows.ServerWindow().show();
        QVERIFY(QTest::qWaitForWindowExposed(&windows.ServerWindow()));
        QWidget* info = windows.OpenToolWindow("sysinfo");
        QVERIFY(info != nullptr);
        QCOMPARE(info->objectName(), QString("SystemInfoForm"));
        const bool update = QString(picture) == "Image6";
        if (!update) tavlesrv::test::ClickWhenShown("JaNeiForm", "NeiKnapp");
        auto* target = info->findChild<QLabel*>(picture);
        QVERIFY2(target, picture);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        if (update) {
            QVERIFY(!windows.ServerWindow().isVisible());
            QVERIFY(bench.store->ShutdownPending());
            continue;
        }
        QVERIFY(windows.CentralWindow().isVisible());
        QCOMPARE(windows.CentralWindow().MessageLabel()->text(),
                 QString("Unable to connect to database server."));
        QVERIFY(!bench.store->ShutdownPending());
        QVERIFY(windows.ServerWindow().isVisible());
        windows.CentralWindow().close();
    }
}

QTEST_MAIN(ProgramWindowsTest)
#include "ProgramWindowsTest.moc"
