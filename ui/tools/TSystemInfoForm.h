#pragma once

#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/Version.h"
#include "base/ProcessLauncher.h"
#include "ui/frame/TDialogForm.h"

class QGridLayout;
class QLabel;

namespace tavlesrv {

class DesktopShell;
class Log;

// The window about the installation: version, release date and update number, the program
// and settings files, the operating system, the package's SQL server and this machine's
// address with its network adapters. Its pictures fetch the latest program, download or
// upload the settings through the central server and open the maker's web site; the
// settings-file row opens the settings file, the other file and system rows open the log.
class TSystemInfoForm : public TDialogForm {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 977;
    static constexpr int kDesignHeight = 641;
    static constexpr int kBottomHeight = 149;
    static constexpr const char* kHeader = "Kvernstad";
    static constexpr const char* kNotConnected = "-- not connected --";
    // The package's log viewer, run instead of the desktop's opener when it lies in the
    // current folder.
    static constexpr const char* kLogViewer = "loggviser";

    struct Options {
        // The program update (which ends the program), and the settings download and upload
        // through the central server's window; null: the picture does nothing.
        std::function<void()> startUpdater;
        std::function<void()> downloadSettings;
        std::function<void()> uploadSettings;
        // The log written out and opened; null: the process log.
        Log* log = nullptr;
        // Starts the desktop's opener and the log viewer; null: LaunchDetached (the opener
        // only when xdg-open exists).
        ProcessLauncher launch;
        // Where the log viewer is looked for; empty: the process's current folder.
        std::string currentFolder;
        // The kernel's list of network interfaces.
        std::string classNetFolder = "/sys/class/net";
        // This machine's address; null: LocalIP.
        std::function<std::string()> localIP;
    };

    explicit TSystemInfoForm(const DialogContext& context, QWidget* parent = nullptr);
    TSystemInfoForm(const DialogContext& context, Options options, QWidget* parent = nullptr);
    ~TSystemInfoForm() override;

    // Fills every row from this moment's facts; each show does it.
    void FillRows();

    // What the clicks do.
    void OpenMakerSite();
    void StartUpdate();
    void DownloadSettings();
    void UploadSettings();
    // Writes the settings to their file, then opens it.
    void OpenSettingsFile();
    // Writes the log out, records it as a recent file and opens it: with the log viewer
    // when one lies in the current folder, else with the desktop's opener.
    void OpenLog();

    // The information rows from the top: the caption ("" for the settings file) and the
    // value label's object name.
    struct Row {
        const char* caption;
        const char* name;  // the value label's object name
    };
    static const std::vector<Row>& Rows();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Action = void (TSystemInfoForm::*)();
    void BuildRows();
    void BuildBottom();
    // A label that runs action when clicked, with the hand cursor.
    QLabel* Clickable(QLabel* label, Action action);
    QLabel* Picture(const char* name, const QPixmap& picture, Action action);
    QLabel* ValueLabel(const char* name) const;
    void SetValue(const char* name, const std::string& text);
    DesktopShell Shell() const;

    Options m_options;
    QWidget* m_panel4 = nullptr;
    QWidget* m_panel2 = nullptr;
    QWidget* m_panel3 = nullptr;
    QGridLayout* m_rows = nullptr;
    std::map<QObject*, Action> m_actions;
};

}  // namespace tavlesrv
