/*
 * ProbeView window for ProbeTcp. Probe hands this form to ProbeTcp, which calls BeginProbe, then
 * ReportFailure on a reported failure, then EndProbe. m_waitCursor makes sure the override cursor
 * is pushed at most once and popped once; the destructor pops it if it is still set. The panel is
 * blue-grey while checking and light red after a failure. The colour goes back on each show and on
 * Ok.
 */
#include "ui/net/TIPTestForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace tavlesrv {

TIPTestForm::TIPTestForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("IPTestForm");
    // The size is fixed because Centre offsets the window by half of kWidth and kHeight.
    setFixedSize(kWidth, kHeight);
    // Modal to the whole program: shown from the modal mail setup, it is the window on top
    // that takes the input, so its "O&k" can be pressed.
    setWindowModality(Qt::ApplicationModal);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel1 = new QWidget(this);
    m_panel1->setObjectName("Panel1");
    m_panel1->setAutoFillBackground(true);
    outer->addWidget(m_panel1);
    auto* row = new QHBoxLayout(m_panel1);
    m_label1 = new QLabel("Sjekker ipadresse, vent .....", m_panel1);
    m_label1->setObjectName("Label1");
    m_label1->setAlignment(Qt::AlignCenter);
    row->addWidget(m_label1, 1);
    m_okKnapp = new QPushButton("O&k", m_panel1);
    m_okKnapp->setObjectName("OkKnapp");
    m_okKnapp->hide();
    row->addWidget(m_okKnapp);
    // Ok sets the checking colour back before closing, so the next opening does not start red.
    connect(m_okKnapp, &QPushButton::clicked, this, [this] {
        SetPanelColor(kCheckingColor);
        close();
    });
    SetPanelColor(kCheckingColor);
}

TIPTestForm::~TIPTestForm() { RestoreCursor(); }

QColor TIPTestForm::PanelColor() const { return m_panel1->palette().color(QPalette::Window); }

void TIPTestForm::SetPanelColor(const QColor& color) {
    QPalette palette = m_panel1->palette();
    palette.setColor(QPalette::Window, color);
    m_panel1->setPalette(palette);
}

void TIPTestForm::Centre() {
    // If there is no primary screen, the window stays where it is. On a 1920 x 1080 screen the
    // centre is (959, 539), so the window moves to (742, 513).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - QPoint(kWidth / 2, kHeight / 2));
    }
}

void TIPTestForm::showEvent(QShowEvent* event) {
    SetPanelColor(kCheckingColor);
    QWidget::showEvent(event);
}

int TIPTestForm::Probe(const std::string& host, int port, bool reportFailure,
                       std::chrono::milliseconds timeout) {
    // Returns whatever ProbeTcp returns.
    return ProbeTcp(host, port, reportFailure, this, timeout);
}

void TIPTestForm::BeginProbe(const std::string& text) {
    Centre();
    show();
    // Hiding Ok on every begin clears the button a previous failure left visible.
    m_okKnapp->hide();
    m_label1->setText(QString::fromStdString(text));
    repaint();
    // Every setOverrideCursor needs its own restore, so the flag stops a second begin from
    // stacking a second cursor.
    if (!m_waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    }
}

void TIPTestForm::ReportFailure(const std::string& text) {
    // The wait cursor is dropped before showing the failure, so Ok is clicked with the normal
    // cursor. The window stays open until Ok.
    RestoreCursor();
    SetPanelColor(kFailedColor);
    m_label1->setText(QString::fromStdString(text));
    m_okKnapp->show();
}

void TIPTestForm::EndProbe() {
    RestoreCursor();
    close();
}

void TIPTestForm::RestoreCursor() {
    if (!m_waitCursor) return;
    QApplication::restoreOverrideCursor();
    m_waitCursor = false;
}

}  // namespace tavlesrv
