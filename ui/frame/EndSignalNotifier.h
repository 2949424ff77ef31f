#pragma once

#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

namespace tavlesrv {

// Turns the end signals into a call on the thread that owns this object, through a
// signalfd watched by its event loop. The signals must already be blocked in every thread
// (block them before any thread starts), so none of them ends the process on its own.
class EndSignalNotifier : public QObject {
    Q_OBJECT

public:
    // onSignal gets the signal's number, on this object's thread.
    EndSignalNotifier(const sigset_t& endSignals, std::function<void(int)> onSignal,
                      QObject* parent = nullptr);
    ~EndSignalNotifier() override;

    bool IsValid() const { return m_fd >= 0; }

private:
    void ReadSignals();

    int m_fd = -1;
    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace tavlesrv
