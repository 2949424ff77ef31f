/*
 * Opens a non-blocking signalfd for the given signals. A QSocketNotifier on this object's event
 * loop then wakes ReadSignals, which drains every queued signal and hands each number to the
 * callback.
 */
#include "ui/frame/EndSignalNotifier.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <utility>

namespace tavlesrv {

EndSignalNotifier::EndSignalNotifier(const sigset_t& endSignals, std::function<void(int)> onSignal,
                                     QObject* parent)
    : QObject(parent),
      m_fd(::signalfd(-1, &endSignals, SFD_NONBLOCK | SFD_CLOEXEC)),
      m_onSignal(std::move(onSignal)) {
    // If signalfd fails, no notifier is made, IsValid reports false and the callback never runs.
    if (m_fd < 0) return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { ReadSignals(); });
}

EndSignalNotifier::~EndSignalNotifier() {
    // The notifier stops watching before its descriptor closes.
    if (m_notifier) m_notifier->setEnabled(false);
    if (m_fd >= 0) ::close(m_fd);
}

void EndSignalNotifier::ReadSignals() {
    signalfd_siginfo info{};
    // The loop stops at the first short read, which includes EAGAIN on the non-blocking
    // descriptor, so several queued signals are handled in one wakeup.
    while (::read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (m_onSignal) m_onSignal(static_cast<int>(info.ssi_signo));
    }
}

}  // namespace tavlesrv
