#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tavlesrv::test {

// Answers a modal window without a human: as soon as the active modal window is the one
// named, action runs on it (from the modal window's own event loop). After attempts polls
// without it, whatever modal window is open is closed, so the test fails instead of hanging.
inline void WhenModalShown(const QString& name, std::function<void(QWidget*)> action,
                           int attempts = 2000) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    auto left = std::make_shared<int>(attempts);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, action, left] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal->objectName() == name) {
            poll->stop();
            poll->deleteLater();
            action(modal);
            return;
        }
        if (--*left <= 0) {
            poll->stop();
            poll->deleteLater();
            if (modal) modal->close();
        }
    });
    poll->start();
}

// Clicks the named button of the named modal window.
inline void ClickWhenShown(const QString& window, const QString& button) {
    WhenModalShown(window, [button](QWidget* modal) {
        if (auto* target = modal->findChild<QAbstractButton*>(button)) target->click();
    });
}

}  // namespace tavlesrv::test
