/*
 * Status window for CentralSettings. The constructor passes the CentralContext to a
 * CentralSettings that the form owns, with this form as its view and the form's settings.
 * CentralSettings then reports through ShowWindow, ShowStatus, AskYesNo and ShowMessage. SetBusy
 * keeps the busy cursor in step with m_busy. Every call that waits on the user clears it first, as
 * do FormClose and the destructor.
 */
#include "ui/net/TSQLform.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <utility>

#include "base/LogHook.h"
#include "ui/frame/QuestionDialogs.h"

namespace tavlesrv {

namespace {

// A database drum, the picture beside the status text.
QPixmap DatabaseGlyph(int size) {
    // Draws a drum: an elliptic top, two sides and two lower arcs. Qt angles are in sixteenths of
    // a degree, so a start of 180 * 16 and a span of 180 * 16 draw the lower half.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x55, 0x6B, 0x2F), size / 16.0));
    const QRectF top(size * 0.2, size * 0.12, size * 0.6, size * 0.2);
    painter.drawEllipse(top);
    painter.drawLine(QPointF(top.left(), top.center().y()), QPointF(top.left(), size * 0.78));
    painter.drawLine(QPointF(top.right(), top.center().y()), QPointF(top.right(), size * 0.78));
    painter.drawArc(QRectF(top.left(), size * 0.68, top.width(), top.height()), 180 * 16, 180 * 16);
    painter.drawArc(QRectF(top.left(), size * 0.42, top.width(), top.height()), 180 * 16, 180 * 16);
    return pixmap;
}

}  // namespace

TSQLform::TSQLform(const DialogContext& context, QWidget* parent)
    : TSQLform(context, CentralContext{}, parent) {}

TSQLform::TSQLform(const DialogContext& context, CentralContext central, QWidget* parent)
    : TDialogForm("SQLform", context, QSize(kDesignWidth, kDesignHeight), parent) {
    SetHeaderText("Solbrekk");
    auto* row = new QHBoxLayout(ClientArea());
    row->setContentsMargins(16, 8, 16, 16);
    m_picture = new QLabel(ClientArea());
    m_picture->setObjectName("Image1");
    m_picture->setPixmap(DatabaseGlyph(72));
    row->addWidget(m_picture);
    m_messageLabel = new QLabel(kDesignText, ClientArea());
    m_messageLabel->setObjectName("MessageLabel");
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    row->addWidget(m_messageLabel, 1);

    // settings and view are always replaced, whatever the caller passed; log is filled in only
    // when it is empty.
    central.settings = &m_context.settings;
    central.view = this;
    if (!central.log) central.log = ProcessLogSink();
    m_central = std::make_unique<CentralSettings>(std::move(central));
}

// Pops the busy cursor if the form is destroyed while still busy.
TSQLform::~TSQLform() { SetBusy(false); }

void TSQLform::ShowWindow() {
    show();
    repaint();
}

void TSQLform::ShowStatus(const std::string& text, bool busy) {
    SetBusy(busy);
    m_messageLabel->setText(QString::fromStdString(text));
    repaint();
}

void TSQLform::SetBusy(bool busy) {
    // The early return keeps pushes and pops paired: two SetBusy(true) calls push only once.
    if (busy == m_busy) return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool TSQLform::AskYesNo(const std::string& question) {
    // The busy cursor is cleared before the modal question, so the user answers with the normal
    // cursor.
    SetBusy(false);
    return tavlesrv::AskYesNo(m_context, QString::fromStdString(question), true);
}

void TSQLform::ShowMessage(const std::string& text) {
    SetBusy(false);
    TDialogForm::ShowMessage(QString::fromStdString(text));
}

void TSQLform::FormClose() {
    // Busy is cleared last, so any busy state still set after CloseCentral is undone as well.
    TDialogForm::FormClose();
    m_central->CloseCentral();
    SetBusy(false);
}

}  // namespace tavlesrv
