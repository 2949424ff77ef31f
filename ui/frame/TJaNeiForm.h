#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>
#include <chrono>

#include "base/ScreenInfo.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tavlesrv {

// The yes/no question window: a borderless modal window (not a dialog form: it is not
// dragged and remembers no position) with the question, a Yes and a No button and an
// optional count-down that gives the preselected answer by itself. Lives for one question.
class TJaNeiForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 812;
    static constexpr int kDesignHeight = 267;
    static constexpr int kPadding = 3;
    static constexpr int kButtonWidth = 201;
    static constexpr int kButtonHeight = 65;
    static constexpr int kButtonTop = 128;
    static constexpr int kCountDownSteps = 100;
    // One step of the count-down: a hundred of them make the ten seconds.
    static constexpr std::chrono::milliseconds kCountDownStep{100};

    // screens gives the desktop the window is kept on.
    explicit TJaNeiForm(const ScreenInfo& screens, QWidget* parent = nullptr);

    // InnBo: the answer the window returns; starts as the caller's default.
    bool InnBo() const { return m_innBo; }
    void SetInnBo(bool value) { m_innBo = value; }
    QString Question() const;
    void SetQuestion(const QString& question);
    // Widens the window to the question's text width plus 50 when it is narrower.
    void WidenToQuestion();
    // The point the window is centred on when shown.
    void SetCentre(const QPoint& centre) { m_centre = centre; }
    // Whether the count-down runs when the window is shown, and its step.
    void SetCountDown(bool on, std::chrono::milliseconds step = kCountDownStep) {
        m_countDown = on;
        m_countDownStep = step;
    }

    // One count-down step: normally every 100 ms from Timer1.
    void Timer1Timer();
    void JaKnappClick();
    void NeiKnappClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    void PlaceControls();
    static void SetBackground(QWidget* widget, const QColor& color);

    const ScreenInfo& m_screens;
    QWidget* m_panel1 = nullptr;
    QLabel* m_label1 = nullptr;
    QPushButton* m_jaKnapp = nullptr;
    QPushButton* m_neiKnapp = nullptr;
    QProgressBar* m_progressBar1 = nullptr;
    QTimer* m_timer1 = nullptr;
    bool m_innBo = false;
    bool m_countDown = false;
    std::chrono::milliseconds m_countDownStep = kCountDownStep;
    QPoint m_centre;
};

}  // namespace tavlesrv
