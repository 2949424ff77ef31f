/*
 * Asks a yes/no question in a frameless modal window and keeps the answer in InnBo. The caller
 * sets the question, the default answer, the centre point and optionally the count-down, then runs
 * the dialog. On each show, FormShow colours, places and focuses everything and starts Timer1. The
 * timer's hundred ticks fill the progress bar and then give the preselected answer. Every way of
 * closing ends in done, which stops the count-down.
 */
#include "ui/frame/TJaNeiForm.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "ui/frame/DialogPalette.h"

namespace tavlesrv {

TJaNeiForm::TJaNeiForm(const ScreenInfo& screens, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_screens(screens) {
    setObjectName("JaNeiForm");
    setModal(true);
    resize(kDesignWidth, kDesignHeight);

    m_panel1 = new QWidget(this);
    m_panel1->setObjectName("Panel1");

    m_label1 = new QLabel(m_panel1);
    m_label1->setObjectName("Label1");
    QFont font("Segoe UI");
    font.setPixelSize(19);
    m_label1->setFont(font);
    m_label1->setAlignment(Qt::AlignCenter);
    m_label1->setWordWrap(true);

    m_jaKnapp = new QPushButton("&Yes", m_panel1);
    m_jaKnapp->setObjectName("JaKnapp");
    // Both buttons are auto-default, so Enter presses whichever has focus, and FormShow focuses
    // the preselected answer.
    m_jaKnapp->setAutoDefault(true);
    m_jaKnapp->setDefault(true);
    connect(m_jaKnapp, &QPushButton::clicked, this, &TJaNeiForm::JaKnappClick);

    m_neiKnapp = new QPushButton("&No", m_panel1);
    m_neiKnapp->setObjectName("NeiKnapp");
    m_neiKnapp->setAutoDefault(true);
    connect(m_neiKnapp, &QPushButton::clicked, this, &TJaNeiForm::NeiKnappClick);

    m_progressBar1 = new QProgressBar(m_panel1);
    m_progressBar1->setObjectName("ProgressBar1");
    m_progressBar1->setRange(0, kCountDownSteps);
    m_progressBar1->setTextVisible(false);
    m_progressBar1->hide();

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName("Timer1");
    connect(m_timer1, &QTimer::timeout, this, &TJaNeiForm::Timer1Timer);

    PlaceControls();
}

QString TJaNeiForm::Question() const { return m_label1->text(); }

void TJaNeiForm::SetQuestion(const QString& question) { m_label1->setText(question); }

void TJaNeiForm::WidenToQuestion() {
    const int wanted = QFontMetrics(m_label1->font()).horizontalAdvance(Question()) + 50;
    if (width() < wanted) resize(wanted, height());
}

void TJaNeiForm::SetBackground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    // Needed for the Window colour to be painted at all.
    widget->setAutoFillBackground(true);
}

void TJaNeiForm::PlaceControls() {
    // The panel is inset by kPadding, so the window's frame colour shows as a 3-pixel border: at
    // 812 by 267 the panel is 806 by 261 at 3,3, and the progress bar runs along its bottom from y
    // 249.
    const QRect body = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    m_panel1->setGeometry(body);
    m_label1->setGeometry(10, 30, body.width() - 20, 75);
    // The buttons are only sized here; FormShow places them.
    m_jaKnapp->resize(kButtonWidth, kButtonHeight);
    m_neiKnapp->resize(kButtonWidth, kButtonHeight);
    m_progressBar1->setGeometry(0, body.height() - 12, body.width(), 12);
}

void TJaNeiForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceControls();
}

void TJaNeiForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TJaNeiForm::FormShow() {
    m_jaKnapp->setText("&Yes");
    m_neiKnapp->setText("&No");
    const DialogPalette& colors = DialogPalette::Current();
    // Colours are read on every show, so a changed palette applies the next time the window opens.
    SetBackground(this, colors.DialogFrameColor);
    SetBackground(m_panel1, colors.QuestionPanelColor);
    QPalette text = m_label1->palette();
    text.setColor(QPalette::WindowText, Qt::black);
    m_label1->setPalette(text);

    // Button positions are in panel coordinates, 45 pixels either side of the window's middle; at
    // width 812, Yes sits at x 160 and No at x 451.
    m_jaKnapp->move(width() / 2 - kButtonWidth - 45, kButtonTop);
    m_neiKnapp->move(width() / 2 + 45, kButtonTop);
    (m_innBo ? m_jaKnapp : m_neiKnapp)->setFocus();

    // Centred on the given point, kept on the desktop and off its top-left corner.
    const ScreenRect desktop = VirtualDesktop(m_screens);
    // Example: centre 100,100 with an 812 by 267 window gives left -306 and top -33; on a desktop
    // whose top is 0, the top first becomes 0, and then both values end at 20.
    int left = m_centre.x() - width() / 2;
    int top = m_centre.y() - height() / 2;
    if (top < desktop.top) top = desktop.top;
    if (left + width() > desktop.width) left = desktop.width - width();
    if (left < 20) left = 20;
    if (top < 20) top = 20;
    move(left, top);

    m_progressBar1->setValue(0);
    m_timer1->stop();
    // The timer is stopped first, so showing the window again restarts the count from zero.
    if (m_countDown) {
        m_timer1->setInterval(m_countDownStep);
        m_timer1->start();
    }
    m_progressBar1->setVisible(m_timer1->isActive());
}

void TJaNeiForm::Timer1Timer() {
    m_progressBar1->setValue(m_progressBar1->value() + 1);
    // Repainted at once rather than waiting for the next paint event, so each step shows as it
    // happens.
    m_progressBar1->repaint();
    // With the default 100 ms step, the hundredth tick comes after ten seconds.
    if (m_progressBar1->value() < kCountDownSteps) return;
    m_timer1->stop();
    m_progressBar1->hide();
    if (m_innBo)
        JaKnappClick();
    else
        NeiKnappClick();
}

void TJaNeiForm::JaKnappClick() {
    m_innBo = true;
    accept();
}

void TJaNeiForm::NeiKnappClick() {
    m_innBo = false;
    reject();
}

void TJaNeiForm::keyPressEvent(QKeyEvent* event) {
    // Escape is the No button; Enter reaches the focused button, which answers itself.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Handled here rather than by QDialog, whose Escape would reject without setting InnBo and
        // so could leave a preselected Yes as the answer.
        NeiKnappClick();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TJaNeiForm::done(int result) {
    // Every close, whether by button, key or count-down, passes here, so no further tick can
    // answer once the window is done.
    m_timer1->stop();
    m_progressBar1->hide();
    QDialog::done(result);
}

}  // namespace tavlesrv
