#include "app/ProgramWindows.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>
#include <memory>

#include "tests/ui/DialogTestBench.h"
#include "ui/TConfigForm.h"

using tavlesrv::ProgramWindows;
using tavlesrv::TfmHTTPServerMain;
using tavlesrv::test::DialogTestBench;

class ProgramWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void windowsAreMadeHidden();
    void onlyTheMainWindowEndsTheProgram();
    void settingsPictureOpensTheSettingsDialog();
};

namespace {

const QStringList kNames = {"fmHTTPServerMain", "ConfigForm",      "InputForm",
                            "OppsettDialog",    "DialogForm",      "DialogSizeableForm",
                            "JaNeiForm",        "SelectWindowForm"};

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

QTEST_MAIN(ProgramWindowsTest)
#include "ProgramWindowsTest.moc"
