/*
 * Builds a fixed-size dialog with a header picture, a grid of caption and value labels, and a
 * bottom strip of clickable pictures, all drawn in code. Clickable records each label's
 * member-function action in m_actions and makes this form its event filter, and eventFilter runs
 * the action on a left-button release inside the label. FillRows refreshes the values on each
 * non-spontaneous show, finding labels by object name, so BuildRows must already have created
 * them. The actions reach outside through the Options callbacks, the log, the settings store and a
 * DesktopShell made per call, each with a fallback when its option is empty.
 */
#include "ui/tools/TSystemInfoForm.h"

#include <unistd.h>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QSysInfo>
#include <QVBoxLayout>
#include <filesystem>
#include <utility>

#include "base/DesktopShell.h"
#include "base/Log.h"
#include "base/LogHook.h"
#include "base/SystemInfo.h"
#include "base/Version.h"

namespace tavlesrv {

namespace {

// With these values the grid's horizontal spacing is 167 - 24 - 130 = 13. That puts the value
// column's left edge at x 167 while the caption column stays at its 130-pixel width.
constexpr int kCaptionLeft = 24;
constexpr int kCaptionWidth = 130;
constexpr int kValueLeft = 167;
constexpr int kPictureWidth = 75;
constexpr int kPictureHeight = 55;

const QColor kOlive(0x55, 0x6B, 0x2F);
const QColor kGreen(0x2E, 0x8B, 0x57);

// A transparent picture with a painter on it.
struct Canvas {
    QPixmap pixmap;
    QPainter painter;  // after the picture: ends before it goes

    // The pixmap is cleared to transparent before painting starts, so only drawn shapes show.
    // Finished ends painting before the pixmap is handed out.
    Canvas(int width, int height) : pixmap(width, height) {
        pixmap.fill(Qt::transparent);
        painter.begin(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
    }
    QPixmap Finished() {
        painter.end();
        return pixmap;
    }
};

// An arrow pointing down (or up) with its tip at tip.
void Arrow(QPainter& painter, QPointF tip, double length, bool down, const QColor& color) {
    // y grows downward, so a downward arrow builds its head and shaft above the tip (sign -1). For
    // length 32 the head is 14.4 deep and 2 * 0.8 * 14.4 = 23.04 wide, and the shaft is 2 * 0.3 *
    // 14.4 = 8.64 wide.
    const double sign = down ? -1 : 1;
    const double head = length * 0.45;
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip.x() - head * 0.8, tip.y() + sign * head);
    path.lineTo(tip.x() - head * 0.3, tip.y() + sign * head);
    path.lineTo(tip.x() - head * 0.3, tip.y() + sign * length);
    path.lineTo(tip.x() + head * 0.3, tip.y() + sign * length);
    path.lineTo(tip.x() + head * 0.3, tip.y() + sign * head);
    path.lineTo(tip.x() + head * 0.8, tip.y() + sign * head);
    path.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
}

// The pictures, drawn here so that the window needs no picture files.
// The maker's web site: a globe.
QPixmap GlobePicture() {
    Canvas canvas(kPictureWidth, kPictureHeight);
    QPainter& painter = canvas.painter;
    // The 44-pixel circle is centred: its left edge is 75 / 2 - 22 = 15.5. Vertically it runs from
    // 5.5 to 49.5, inside the 55-pixel height.
    const QRectF globe(kPictureWidth / 2.0 - 22, 5.5, 44, 44);
    painter.setPen(QPen(kOlive, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(globe);
    painter.setPen(QPen(kOlive, 1.6));
    // An inset of 11 on each side gives a 22-wide ellipse, half the globe's width, drawn as a
    // meridian.
    painter.drawEllipse(globe.adjusted(11, 0, -11, 0));
    painter.drawLine(QPointF(globe.center().x(), globe.top()),
                     QPointF(globe.center().x(), globe.bottom()));
    painter.drawLine(QPointF(globe.left(), globe.center().y()),
                     QPointF(globe.right(), globe.center().y()));
    // At 10 in from the top or bottom, a line is 12 from the centre, where the circle's half-width
    // is about 18.4. Lines of half-length 18 therefore end just inside it.
    for (const double y : {globe.top() + 10, globe.bottom() - 10}) {
        const double half = 18;
        painter.drawLine(QPointF(globe.center().x() - half, y),
                         QPointF(globe.center().x() + half, y));
    }
    return canvas.Finished();
}

// The program update: an arrow down into a tray.
QPixmap UpdatePicture() {
    Canvas canvas(kPictureWidth, kPictureHeight);
    QPainter& painter = canvas.painter;
    // The tip at y 36 with length 32 puts the shaft's end at y 4. The tray's rim is at y 32, so
    // the tip sits 4 below it, inside the tray.
    Arrow(painter, QPointF(kPictureWidth / 2.0, 36), 32, true, kGreen);
    painter.setPen(QPen(kOlive, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const double left = kPictureWidth / 2.0 - 22;
    const double right = kPictureWidth / 2.0 + 22;
    painter.drawPolyline(
        QPolygonF({QPointF(left, 32), QPointF(left, 48), QPointF(right, 48), QPointF(right, 32)}));
    return canvas.Finished();
}

// The settings file on the central server: a sheet of settings lines with an arrow down
// (download) or up (upload).
QPixmap SettingsTransferPicture(bool download) {
    Canvas canvas(kPictureWidth, kPictureHeight);
    QPainter& painter = canvas.painter;
    const QRectF sheet(14, 6, 30, 42);
    painter.setPen(QPen(kOlive, 2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(sheet, 3, 3);
    painter.setPen(QPen(kOlive, 1.5));
    for (int line = 0; line < 5; ++line) {
        // Lines fall at y 15, 22, 29, 36 and 43, each inset 6 from the sides, all above the
        // sheet's bottom at y 48.
        const double y = sheet.top() + 9 + line * 7;
        painter.drawLine(QPointF(sheet.left() + 6, y), QPointF(sheet.right() - 6, y));
    }
    // Both arrows are 30 long at x 56, right of the sheet. The download arrow points down to y 48
    // from y 18, and the upload arrow points up to y 8 from y 38.
    if (download)
        Arrow(painter, QPointF(56, 48), 30, true, kGreen);
    else
        Arrow(painter, QPointF(56, 8), 30, false, kGreen);
    return canvas.Finished();
}

// The picture at the bottom left: an information sign.
QPixmap InformationPicture(int size) {
    Canvas canvas(size, size);
    QPainter& painter = canvas.painter;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kOlive);
    // Measures scale with size. For 96, the circle is inset 2 and the stem is 11.52 wide. The dot
    // is 17.28 across from y 19.2, and the bar runs from y 38.4 for 36.48.
    painter.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    painter.setBrush(Qt::white);
    const double stem = size * 0.12;
    painter.drawEllipse(QRectF(size / 2.0 - stem * 0.75, size * 0.2, stem * 1.5, stem * 1.5));
    painter.drawRoundedRect(QRectF(size / 2.0 - stem / 2, size * 0.4, stem, size * 0.38), 2, 2);
    return canvas.Finished();
}

// A regular file this process may run.
bool IsProgramFile(const std::string& path) {
    // The error_code overload yields false instead of throwing for a missing or unreadable path.
    // access with X_OK then checks that this process may execute the file.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

const std::vector<TSystemInfoForm::Row>& TSystemInfoForm::Rows() {
    // The function-local static is built once on first use and shared by every form. Its order is
    // the order of the grid rows.
    static const std::vector<Row> rows = {
        {"Version:", "SystemLAbel"},
        {"Date:", "SystemDatoLabel"},
        {"Update No .:", "SystemBuildt"},
        {"Program File:", "Prog"},
        {"", "inifilen"},
        {"Windows:", "WinVersion"},
        {"SQL server:", "ServerLabel"},
        {"IP:", "MyIP"},
        {"SSL:", "SSL_cipher"},
    };
    return rows;
}

// Delegates with default Options: no update or settings callbacks, the process log, the current
// folder, /sys/class/net and LocalIP.
TSystemInfoForm::TSystemInfoForm(const DialogContext& context, QWidget* parent)
    : TSystemInfoForm(context, Options{}, parent) {}

TSystemInfoForm::TSystemInfoForm(const DialogContext& context, Options options, QWidget* parent)
    : TDialogForm("SystemInfoForm", context, QSize(kDesignWidth, kDesignHeight), parent),
      m_options(std::move(options)) {
    SetHeaderText(kHeader);
    setWindowTitle(kHeader);
    m_headerLayout->addWidget(Picture("Image4", GlobePicture(), &TSystemInfoForm::OpenMakerSite));
    // The header picture is found again by the object name Picture gave it.
    ValueLabel("Image4")->setToolTip(kMakerSite);

    // Panel4 takes all spare height with stretch 1, while Panel2 is held at kBottomHeight.
    // Resizing the dialog therefore only changes the rows' area.
    auto* column = new QVBoxLayout(ClientArea());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_panel4 = new QWidget(ClientArea());
    m_panel4->setObjectName("Panel4");
    column->addWidget(m_panel4, 1);
    m_panel2 = new QWidget(ClientArea());
    m_panel2->setObjectName("Panel2");
    m_panel2->setFixedHeight(kBottomHeight);
    column->addWidget(m_panel2);
    BuildRows();
    BuildBottom();
}

TSystemInfoForm::~TSystemInfoForm() = default;

void TSystemInfoForm::BuildRows() {
    m_rows = new QGridLayout(m_panel4);
    m_rows->setContentsMargins(kCaptionLeft, 16, 24, 8);
    m_rows->setHorizontalSpacing(kValueLeft - kCaptionLeft - kCaptionWidth);
    m_rows->setVerticalSpacing(10);
    m_rows->setColumnMinimumWidth(0, kCaptionWidth);
    m_rows->setColumnStretch(1, 1);
    int row = 0;
    for (const Row& info : Rows()) {
        auto* caption = new QLabel(info.caption, m_panel4);
        // Captions get the row name plus "Caption", so a lookup by the bare name reaches the value
        // label, not its caption.
        caption->setObjectName(QString(info.name) + "Caption");
        caption->setFixedWidth(kCaptionWidth);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_rows->addWidget(caption, row, 0);
        auto* value = new QLabel(m_panel4);
        value->setObjectName(info.name);
        value->setTextInteractionFlags(Qt::NoTextInteraction);
        // A long path must not widen the window.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_rows->addWidget(value, row, 1);
        ++row;
    }
    // An empty stretching row after the last one keeps the rows packed at the top.
    m_rows->setRowStretch(row, 1);

    // These lookups need the labels created in the loop above.
    QFont version = ValueLabel("SystemLAbel")->font();
    version.setPixelSize(19);
    ValueLabel("SystemLAbel")->setFont(version);
    Clickable(ValueLabel("inifilen"), &TSystemInfoForm::OpenSettingsFile);
    // The date, update-number and SSL rows get no action and stay inert.
    for (const char* name : {"Prog", "WinVersion", "ServerLabel", "MyIP"})
        Clickable(ValueLabel(name), &TSystemInfoForm::OpenLog);
}

void TSystemInfoForm::BuildBottom() {
    auto* row = new QHBoxLayout(m_panel2);
    row->setContentsMargins(kCaptionLeft, 8, 24, 12);
    row->setSpacing(24);
    auto* logo = new QLabel(m_panel2);
    logo->setObjectName("Image3");
    logo->setPixmap(InformationPicture(96));
    row->addWidget(logo, 0, Qt::AlignVCenter);

    // A picture with its caption under it; both run the same action.
    const auto pictureWithCaption = [this](QWidget* parent, const char* pictureName,
                                           const QPixmap& picture, const char* captionName,
                                           const char* caption, Action action) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(4);
        cell->addWidget(Picture(pictureName, picture, action), 0, Qt::AlignHCenter);
        auto* text = Clickable(new QLabel(caption, parent), action);
        text->setObjectName(captionName);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        cell->addWidget(text, 0, Qt::AlignHCenter);
        cell->addStretch(1);
        return cell;
    };
    row->addLayout(pictureWithCaption(m_panel2, "Image6", UpdatePicture(), "Label7",
                                      "Download the latest version of the program",
                                      &TSystemInfoForm::StartUpdate));
    row->addStretch(1);

    // Panel3 keeps the two settings transfers together at the right, after the stretch that
    // separates them from the update picture.
    m_panel3 = new QWidget(m_panel2);
    m_panel3->setObjectName("Panel3");
    auto* transfers = new QHBoxLayout(m_panel3);
    transfers->setContentsMargins(0, 0, 0, 0);
    transfers->setSpacing(32);
    transfers->addLayout(pictureWithCaption(m_panel3, "Image1", SettingsTransferPicture(true),
                                            "Label1", "Download settings",
                                            &TSystemInfoForm::DownloadSettings));
    transfers->addLayout(pictureWithCaption(m_panel3, "Image2", SettingsTransferPicture(false),
                                            "Label10", "Upload settings",
                                            &TSystemInfoForm::UploadSettings));
    row->addWidget(m_panel3);
}

// m_actions is keyed by the label pointer, so registering the same label again replaces its
// action.
QLabel* TSystemInfoForm::Clickable(QLabel* label, Action action) {
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    m_actions[label] = action;
    return label;
}

QLabel* TSystemInfoForm::Picture(const char* name, const QPixmap& picture, Action action) {
    auto* label = Clickable(new QLabel(this), action);
    label->setObjectName(name);
    label->setFixedSize(kPictureWidth, kPictureHeight);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(picture);
    return label;
}

// findChild searches every descendant, including the header and both panels, and returns null when
// no label has the name.
QLabel* TSystemInfoForm::ValueLabel(const char* name) const { return findChild<QLabel*>(name); }

void TSystemInfoForm::SetValue(const char* name, const std::string& text) {
    ValueLabel(name)->setText(QString::fromStdString(text));
}

void TSystemInfoForm::showEvent(QShowEvent* event) {
    TDialogForm::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window. Only
    // shows made by the program refresh the values.
    if (!event->spontaneous()) FillRows();
}

void TSystemInfoForm::FillRows() {
    // "/64": the build's word size, as the package marks its 64-bit programs.
    SetValue("SystemLAbel", std::string(kVersion) + "/" + std::to_string(QSysInfo::WordSize));
    SetValue("SystemDatoLabel", kReleaseDate);
    SetValue("SystemBuildt", kBuildNumber);
    SetValue("Prog", m_context.settings.ProgramPath());
    SetValue("inifilen", m_context.settings.SettingsFile());
    SetValue("WinVersion", OSVersionText());
    // This program never opens the package's own database connection.
    SetValue("ServerLabel", kNotConnected);
    // The adapter list comes from the folder in Options and is appended after a space.
    const std::string address = m_options.localIP ? m_options.localIP() : LocalIP();
    SetValue("MyIP", address + " " + MacAddressList(m_options.classNetFolder));
    SetValue("SSL_cipher", "-");
}

// Only labels registered through Clickable are handled. The action runs on release, not press, and
// only when the release falls inside the label, so dragging off it cancels the click. A handled
// release is consumed; every other event goes to TDialogForm.
bool TSystemInfoForm::eventFilter(QObject* watched, QEvent* event) {
    const auto found = m_actions.find(watched);
    if (found != m_actions.end() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton &&
            widget->rect().contains(mouse->position().toPoint())) {
            (this->*found->second)();
            return true;
        }
    }
    return TDialogForm::eventFilter(watched, event);
}

DesktopShell TSystemInfoForm::Shell() const {
    // Made anew on each call, carrying the launcher from Options, which may be empty.
    DesktopShell::Options shell;
    shell.launcher = m_options.launch;
    return DesktopShell(std::move(shell));
}

void TSystemInfoForm::OpenMakerSite() { Shell().OpenURL(kMakerSite); }

void TSystemInfoForm::StartUpdate() {
    // Each of these actions does nothing when its callback in Options is empty.
    if (m_options.startUpdater) m_options.startUpdater();
}

void TSystemInfoForm::DownloadSettings() {
    if (m_options.downloadSettings) m_options.downloadSettings();
}

void TSystemInfoForm::UploadSettings() {
    if (m_options.uploadSettings) m_options.uploadSettings();
}

void TSystemInfoForm::OpenSettingsFile() {
    SettingsStore& settings = m_context.settings;
    const std::string file = settings.SettingsFile();
    // UpdateFile logs its own "FEIL:" line; the settings stay in memory for the next write.
    if (!settings.UpdateFile()) {
        const QString path = QString::fromStdString(file);
        if (!FileExists(file)) {
            ShowError(QString("Innstillingane kan ikkje skrivast til %1.").arg(path));
            return;
        }
        ShowError(QString("Innstillingane kan ikkje skrivast til %1. Fila blir opna som ho er, "
                          "utan endringane som ikkje er lagra.")
                      .arg(path));
    }
    Shell().ShellOpen(file, "", "");
}

void TSystemInfoForm::OpenLog() {
    // Options.log takes precedence over the process log; with neither, an error is shown and
    // nothing is opened.
    Log* log = m_options.log ? m_options.log : ProcessLog();
    if (log == nullptr) {
        ShowError("Loggen er ikkje sett opp.");
        return;
    }
    // The trace line is logged before saving, so it is part of what gets written and viewed.
    log->LogLine(log->StartTrace());
    const std::string file = log->LogFileName();
    const QString path = QString::fromStdString(file);
    // Three outcomes stop or warn. A failed save with no file shows an error and stops. A failed
    // save with an existing file warns, then opens the older file. A successful save that still
    // leaves no file shows an error and stops.
    if (!log->SaveLog()) {
        // The lines stay in memory and reach the file once it can be written.
        log->LogLine("FEIL: loggen kunne ikkje skrivast ut til " + file);
        if (!FileExists(file)) {
            ShowError(QString("Loggen kan ikkje skrivast til %1. Linjene blir haldne att til "
                              "fila kan skrivast.")
                          .arg(path));
            return;
        }
        ShowError(QString("Loggen kan ikkje skrivast til %1. Fila blir opna utan dei nyaste "
                          "linjene; dei blir haldne att til fila kan skrivast.")
                      .arg(path));
    } else if (!FileExists(file)) {
        // Logging to the file is off and no earlier run wrote one.
        ShowError(QString("Loggfila %1 finst ikkje.").arg(path));
        return;
    }
    // Reached only when a log file exists to open.
    m_context.settings.AddRecentFile("log", file);

    std::error_code error;
    // current_path with an error code returns an empty path on failure. Folder is then empty and
    // the viewer check below is skipped.
    const std::string folder = !m_options.currentFolder.empty()
                                   ? m_options.currentFolder
                                   : std::filesystem::current_path(error).string();
    const std::string viewer = (std::filesystem::path(folder) / kLogViewer).string();
    // Both a non-empty folder and an executable regular file named kLogViewer in it are needed;
    // otherwise the log goes to the desktop's opener.
    if (!folder.empty() && IsProgramFile(viewer)) {
        // Run directly: the desktop's opener cannot hand a program its argument.
        const std::vector<std::string> argv = {viewer, file};
        if (m_options.launch)
            m_options.launch(argv, folder);
        else
            LaunchDetached(argv, folder);
        return;
    }
    Shell().ShellOpen(file, "", "");
}

}  // namespace tavlesrv
