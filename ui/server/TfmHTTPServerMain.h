#pragma once

#include <QCursor>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "server/ServerEvents.h"
#include "ui/server/ServerViewQueue.h"
#include "ui/frame/TDialogSizeableForm.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QToolButton;

namespace tavlesrv {

// The server window: the running log view of the listener, START and STOP (which write
// Doc_HTTP_Server_ENABLED and activate the listener), SLETT LOGG, and the close question.
// It is the server's ServerEvents: view lines from any thread go through a bounded queue
// that a timer on the window thread drains in batches, so no connection thread ever waits
// for this window. Queue and view are bounded in lines and in text: the view keeps the
// newest kViewLineLimit lines within kViewTextLimit characters, and says how many lines it
// left out when it could not keep up. Lines wait in the queue while nobody can see the view
// (hidden or minimised): laying out text costs far more than the requests it describes.
class TfmHTTPServerMain : public TDialogSizeableForm, public ServerEvents {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 880;
    static constexpr int kClientHeight = 488;
    static constexpr int kViewLineLimit = 5000;
    static constexpr std::size_t kViewQueueBytes = 4 * 1024 * 1024;
    static constexpr int kViewTextLimit = 2 * 1024 * 1024;  // characters, about 4 MiB
    static constexpr int kDrainIntervalMs = 100;
    static constexpr int kAddressPanelWidth = 176;
    static constexpr const char* kCloseQuestion =
        "Vil du stoppe programmet? Dokumenttenesta vil bli avslutta.";

    struct Options {
        // The document server's activation (StartListener); called when the window is
        // shown and after START and STOP. Returns false when it failed.
        std::function<bool()> activate;
        // Also gets the view lines and listener states, from the calling thread; it must not
        // wait either (the console of a run without a display).
        ServerEvents* mirror = nullptr;
        // The close question; null: AskYesNo counting down to yes.
        std::function<bool(const QString& question, bool defaultYes)> askYesNo;
        // The settings picture; null: nothing happens.
        std::function<void()> openSettings;
        // No screen shows this window (the offscreen platform, a service): the view is never
        // filled; the mirror has the lines.
        bool headless = false;
    };

    TfmHTTPServerMain(const DialogContext& context, Options options, QWidget* parent = nullptr);
    ~TfmHTTPServerMain() override;

    // ServerEvents; every one may be called from any thread.
    void ViewLine(std::string line) override;
    void ViewLines(ViewLineBlock block) override;
    void ListenerStateChanged(bool active) override;
    void ShowError(std::string text) override;
    void ShowDatabaseWaitCursor() override;
    void RestoreCursor() override;

    // The program ends because of an end signal: the window closes without the question.
    void EndBySignal();
    // The program ends without the question (an update starts, the central server's answer
    // "end the program"): the window closes and every event loop ends with this status.
    void EndProgram(int status);
    bool EndingBySignal() const { return m_endingBySignal; }

    // Appends every waiting view line now when the view can be seen; the timer does this
    // every kDrainIntervalMs.
    void DrainViewLines();
    // Shown and not minimised.
    bool ViewCanBeSeen() const;
    // How the view keeps up, since the previous call: lines shown, batches, the largest
    // batch and the longest a line waited until it was in the view.
    struct ViewStatistics {
        std::uint64_t linesShown = 0;
        std::uint64_t batches = 0;
        std::size_t largestBatch = 0;
        std::chrono::microseconds worstLag{0};
    };
    ViewStatistics TakeViewStatistics() { return std::exchange(m_viewStatistics, {}); }
    // View lines dropped because the window fell too far behind.
    std::uint64_t DroppedViewLines() const { return m_queue.DroppedTotal(); }

    // The database-wait cursor: an hourglass marked SQL.
    static QCursor DatabaseWaitShape();
    static QString Caption();
    static QString TitleLine();

    QPlainTextEdit* LogMemo() const { return m_logMemo; }
    QToolButton* StartKnapp() const { return m_startKnapp; }
    QToolButton* SToppKnapp() const { return m_stoppKnapp; }
    QToolButton* SpeedButton1() const { return m_speedButton1; }
    QMenu* PopupMenu1() const { return m_popupMenu1; }
    // The address a phone opens, beside the view while the listener runs, with its QR code.
    QWidget* AddressPanel() const { return m_addressPanel; }
    QLabel* AddressCode() const { return m_addressCode; }
    QLabel* AddressText() const { return m_addressText; }
    QLabel* AddressHeading() const { return m_addressHeading; }

protected:
    void StartKnappClick();
    void SToppKnappClick();
    void Slettloggvindu1Click();
    void SettingsClicked() override;

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildServerLayout();
    QWidget* BuildAddressPanel();
    void ShowVisitorAddress(bool active);
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    // Runs a handler; an error escaping it goes to the operator, the buttons unchanged.
    void RunHandler(const std::function<void()>& handler);
    void SwitchListener(bool on);
    void Activate();
    // listenerChanged: the listener has just (not) started, so the address panel follows.
    void SetButtons(bool active, bool listenerChanged = true);
    void ShowErrorBox(const QString& text);
    // Removes the oldest lines until the view holds at most kViewLineLimit lines and
    // kViewTextLimit characters, in one edit.
    void TrimView();
    // Hands the wanted cursor to the window thread.
    void AskForCursor(bool databaseWait);

    Options m_options;
    ServerViewQueue m_queue{kViewLineLimit, kViewQueueBytes};
    ViewStatistics m_viewStatistics;
    std::atomic<bool> m_cursorPending{false};
    std::atomic<bool> m_databaseWaitWanted{false};
    bool m_listenerActive = false;
    bool m_endingBySignal = false;
    bool m_endingUnasked = false;
    bool m_asking = false;

    QPlainTextEdit* m_logMemo = nullptr;
    QToolButton* m_startKnapp = nullptr;
    QToolButton* m_stoppKnapp = nullptr;
    QToolButton* m_speedButton1 = nullptr;
    QMenu* m_popupMenu1 = nullptr;
    QAction* m_slettloggvindu1 = nullptr;
    QTimer* m_drainTimer = nullptr;
    QWidget* m_addressPanel = nullptr;
    QLabel* m_addressHeading = nullptr;
    QLabel* m_addressCode = nullptr;
    QLabel* m_addressText = nullptr;
};

}  // namespace tavlesrv
