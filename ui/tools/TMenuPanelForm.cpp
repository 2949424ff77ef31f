/*
 * Builds the shared command menu once and reuses it for every call. The constructor creates a
 * title bar, a close row, a row of four post labels, one row per entry of CommandRows, a search
 * panel, a bottom panel with a settings picture and a thin right-hand strip. Every clickable label
 * carries a "menuResult" property, and the event filter turns a release on it into Choose, which
 * stores the result and hides the panel. ShowMenuPanel hides all rows, places the asked ones from
 * the top down, sizes the panel to the owner and runs a local event loop that hideEvent quits. It
 * then acts on the mail setup, search and print setup results before returning.
 */
#include "ui/tools/TMenuPanelForm.h"

#include <algorithm>

#include <QEvent>
#include <QEventLoop>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include "ui/frame/DialogActivity.h"
#include "ui/frame/DialogPalette.h"
#include "ui/frame/TDialogForm.h"

namespace tavlesrv {

namespace {

// Choose turns this into result 0 with m_mailSetup set, so ShowMenuPanel runs the mailSetup hook
// and returns 0.
constexpr int kMailSetupResult = -1;  // a second picture that opens the mail setup
// Design-pixel left offsets of the rows with and without icons; kBarLeft places the post and
// search panels. All of them go through Scaled before use.
constexpr int kIconsLeft = 0;
constexpr int kNoIconsLeft = 30;
constexpr int kBarLeft = 13;

// A row picture drawn here, so that no picture files are needed: a rounded square with
// the caption's first letter.
QPixmap RowPicture(const QString& caption) {
    // Only the first character of the caption is drawn, so "PP" shows "P" and "101" shows "1".
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    QFont font = painter.font();
    font.setPixelSize(16);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, caption.left(1));
    return picture;
}

}  // namespace

// Built once on first call; this order is the order rows appear in, whatever order the caller
// lists codes in.
const std::vector<TMenuPanelForm::CommandRow>& TMenuPanelForm::CommandRows() {
    static const std::vector<CommandRow> rows = {
        {"M", "Memo", 10}, {"D", "Documents", 110}, {"L", "Links", 6}, {"Z", "Sums", 5},
        {"@", "Send", 11}, {"P", "Print", 7}, {"PP", "Preview", 71}, {"T", "Handheld terminal", 12},
        {"101", "Interdisciplinary Label System", 101}, {"102", "Register Invoice Payment", 102},
        {"103", "Purring", 103}, {"104", "Electronic Commerce Invoice", 104},
        {"105", "Split window", 105}, {"106", "Tools", 106}, {"107", "Balance List", 107},
        {"108", "Account entries", 108}, {"109", "Scheduled jobs", 109},
        {"111", "View Image", 111}, {"112", "Contacts", 112}, {"113", "Cash Report", 113},
        {"114", "Access Control", 114}, {"115", "New note", 115}, {"116", "Save to Disk", 116},
        {"117", "View Thumbnail", 117}, {"118", "Slideshow", 118},
        {"119", "Save selection to disk", 119}, {"120", "Update all from disk", 120},
        {"121", "Print Label", 121}, {"122", "Change Stock", 122},
        {"124", "Make a new purchase", 124}, {"125", "Groups", 125}, {"126", "Deliver all", 126},
        {"127", "Deliver available items", 127}, {"128", "Package slip", 128},
        {"129", "Copy Order", 129}, {"130", "Package Lines", 130}, {"131", "Technical Data", 131},
        {"132", "System", 132}, {"133", "Accounting", 133}, {"134", "Open File", 134},
        {"135", "On-Screen Keyboard", 135}, {"136", "Paste", 136}, {"137", "Backup Folders", 137},
        {"138", "Database Tools", 138}, {"139", "System Information", 139},
        {"140", "Select company ..", 140}, {"141", "Resources", 141}, {"142", "Plan", 142},
        {"143", "Startup Options", 143}, {"144", "Change Password", 144},
        {"145", "Start Page Setup", 145}, {"146", "Track / Serial Number", 146},
        {"147", "Time Period", 147}, {"148", "Consumption of goods", 148}, {"149", "QR Code", 149},
        {"150", "Staff List", 150}, {"151", "MOM Documents", 151}, {"152", "Drawing List", 152},
        {"153", "Update Document", 153}, {"154", "Folder Setup", 154},
        {"155", "Browser Setup", 155}, {"156", "Items left on purchase", 156},
        {"157", "Set the document as new", 157}, {"158", "Associate Contacts", 158},
        {"159", "Send ID", 159}, {"160", "Open Issues", 160}, {"161", "Meeting Document", 161},
        {"162", "Change Notifications", 162}, {"163", "Program Information", 163},
        {"164", "Send Email to Contacts", 164}, {"165", "Meetings", 165},
        {"166", "Items without MOM", 166}, {"168", "Time Consumption", 168},
        {"169", "Data Exchange", 169},
    };
    return rows;
}

TMenuPanelForm::TMenuPanelForm(const DialogContext& context, Hooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_context(context),
      m_hooks(std::move(hooks)) {
    setObjectName("MenuPanelForm");
    // Made for a 96 pixels-per-inch screen: a larger WinPPI names a screen whose system scaling
    // already enlarged the menu, so its design sizes shrink by the same ratio.
    const int ppi = m_context.settings.GetSettingInt("WinPPI");
    // WinPPI 120 gives a scale of 0.8. Values of 70 or below leave the scale at 1.
    if (ppi > 70)
        m_scale = 96.0 / ppi;
    setFixedWidth(Scaled(kWidth));
    setAutoFillBackground(true);

    m_backPanel = new QWidget(this);
    m_backPanel->setObjectName("BackPanel");
    // Set in design units here. ShowMenuPanel sets it again in scaled units on every show.
    m_backPanel->setGeometry(0, 0, kWidth, kBarHeight);
    // Result 0 makes a click on the menu picture end the wait like a close without a choice.
    m_menuPicture = Clickable(new QLabel(m_backPanel), 0);
    m_menuPicture->setObjectName("MenuImage");
    m_menuPicture->setPixmap(TDialogForm::MenuGlyph(Qt::white, 32));
    m_menuPicture->setGeometry(10, 11, 32, 32);
    m_captionLabel = new QLabel(m_backPanel);
    m_captionLabel->setObjectName("CaptionLabel");
    m_captionLabel->setGeometry(52, 0, kRowWidth - 52, kBarHeight);

    // The close row is not kept in m_rows, so the icon toggling in ShowMenuPanel never touches it.
    // Its caption label is renamed, which is why VisibleCaptions and RowOf handle it apart.
    m_closePanel = AddRow(QStringLiteral("Close"), 9);
    m_closePanel->setObjectName("ClosePanel");
    m_closeLabel = m_closePanel->findChild<QLabel*>("Caption");
    m_closeLabel->setObjectName("CloseLabel");

    m_postPanel = new QWidget(this);
    m_postPanel->setObjectName("PostPanel");
    // Four 72-pixel labels side by side. The whole panel shows only when the codes hold "E".
    const struct {
        const char* caption;
        int result;
        const char* hint;
    } post[] = {{"NY", 1, ""}, {"REDIGER", 2, ""}, {"OPPFRISK", 13, "Oppfrisk tabell"}, {"SLETT", 4, ""}};
    for (int i = 0; i < 4; ++i) {
        auto* label = Clickable(new QLabel(post[i].caption, m_postPanel), post[i].result);
        label->setObjectName(QString("Post") + post[i].caption);
        label->setToolTip(post[i].hint);
        label->setGeometry(i * 72, 0, 72, 40);
        label->setAlignment(Qt::AlignCenter);
    }

    for (const CommandRow& command : CommandRows()) {
        QWidget* row = AddRow(command.caption, command.result);
        const QString code = command.code;
        // The Print row's second picture gives 79, which ShowMenuPanel turns into the printSetup
        // hook. The Send and "159" rows give kMailSetupResult.
        if (code == "@" || code == "159" || code == "P") {
            auto* second = Clickable(new QLabel(row), code == "P" ? 79 : kMailSetupResult);
            second->setObjectName("SecondPicture");
            second->setPixmap(RowPicture(code == "P" ? "S" : "E"));
            second->setToolTip(code == "P" ? QString() : QStringLiteral("Konfigurer epost"));
            second->setGeometry(kRowWidth - 44, 8, 32, 32);
        } else if (code == "144") {
            // Change Password gets a second clickable caption with its own result, 167.
            auto* second = Clickable(new QLabel(QStringLiteral("REGISTER ID CARD"), row), 167);
            second->setObjectName("SecondCaption");
            second->setGeometry(kRowWidth - 130, 0, 126, 40);
        }
        m_rows.push_back({code, row});
    }

    m_searchPanel = new QWidget(this);
    m_searchPanel->setObjectName("SearchPanel");
    // Result 3, like Return in the find edit, makes ShowMenuPanel store the typed text.
    auto* searchLabel = Clickable(new QLabel(QStringLiteral("Search for:"), m_searchPanel), 3);
    searchLabel->setGeometry(0, 0, 90, 40);
    m_findEdit = new QLineEdit(m_searchPanel);
    m_findEdit->setObjectName("FindEdit");
    m_findEdit->setGeometry(92, 8, 120, 26);
    // Lets the filter catch Return in the find edit.
    m_findEdit->installEventFilter(this);
    auto* showAll = Clickable(new QLabel(QStringLiteral("Show All"), m_searchPanel), 31);
    showAll->setGeometry(216, 0, 80, 40);

    m_bottomPanel = new QWidget(this);
    m_bottomPanel->setObjectName("Bottompanel");
    m_settingsPicture = Clickable(new QLabel(m_bottomPanel), 8);
    m_settingsPicture->setObjectName("SetupImage");
    m_settingsPicture->setPixmap(RowPicture("O"));
    m_settingsPicture->setGeometry(10, 8, 32, 32);

    m_strip = new QWidget(this);
    m_strip->setObjectName("RightStrip");
    // The filter closes the menu when the mouse enters this strip.
    m_strip->installEventFilter(this);

    // Scaling happens once, here, so widgets added to the panels later keep design sizes.
    if (m_scale != 1.0)
        ScaleContents();
}

// Rounded to the nearest pixel: 48 at scale 0.8 gives 38.
int TMenuPanelForm::Scaled(int designPixels) const { return qRound(designPixels * m_scale); }

void TMenuPanelForm::ScaleContents() {
    // The parts inside the panels keep their places from here on; the panels themselves are
    // placed by each ShowMenuPanel in scaled units.
    for (QWidget* panel : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Reaches every descendant of each panel, so second pictures and captions inside rows are
        // scaled too.
        for (QWidget* part : panel->findChildren<QWidget*>()) {
            const QRect r = part->geometry();
            part->setGeometry(Scaled(r.x()), Scaled(r.y()), Scaled(r.width()), Scaled(r.height()));
            QFont font = part->font();
            // pixelSize is -1 for fonts set in points, so those are scaled by point size instead.
            // The max keeps a scaled pixel size from reaching 0.
            if (font.pixelSize() > 0)
                font.setPixelSize(std::max(1, Scaled(font.pixelSize())));
            else
                font.setPointSizeF(font.pointSizeF() * m_scale);
            part->setFont(font);
            // Lets the 32-pixel pictures fill their shrunken label geometry rather than being
            // clipped.
            if (auto* label = qobject_cast<QLabel*>(part))
                label->setScaledContents(!label->pixmap().isNull());
        }
    }
}

TMenuPanelForm::~TMenuPanelForm() {
    // Ends a wait still running in ShowMenuPanel if the menu is destroyed during it. QPointer is
    // null once that loop is gone.
    if (m_loop)
        m_loop->quit();
}

// Picture and caption share the result, so a click on either chooses the row.
QWidget* TMenuPanelForm::AddRow(const QString& caption, int result, const QString& hint) {
    auto* row = new QWidget(this);
    row->setObjectName("Row");
    auto* picture = Clickable(new QLabel(row), result);
    picture->setObjectName("Picture");
    picture->setPixmap(RowPicture(caption));
    picture->setGeometry(8, 8, 32, 32);
    auto* label = Clickable(new QLabel(caption, row), result);
    label->setObjectName("Caption");
    label->setToolTip(hint);
    label->setGeometry(48, 0, kRowWidth - 48, 40);
    return row;
}

QLabel* TMenuPanelForm::Clickable(QLabel* label, int result) {
    label->setProperty("menuResult", result);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    return label;
}

// The caller passes left and height already scaled; only the width is scaled here. Top advances so
// the next row sits directly below.
void TMenuPanelForm::Place(QWidget* row, int& top, int left, int height) {
    row->setGeometry(left, top, Scaled(kRowWidth), height);
    row->show();
    top += height;
}

int TMenuPanelForm::ShowMenuPanel(int /*x*/, int /*y*/, const QString& title, const QString& codes,
                                  QWidget* owner) {
    SettingsStore& settings = m_context.settings;
    const bool icons = !settings.GetSettingBool("HideMenuIcons");
    const bool useCloseMenu = settings.GetSettingBool("UseCloseMenu");
    // From a dialog the menu takes the dialog frame colour, has no bottom panel or title, and uses
    // 48-pixel rows.
    const bool fromDialog = DialogActivity::MenuFromDialog();

    const DialogPalette& palette = DialogPalette::Current();
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, fromDialog ? palette.DialogFrameColor : palette.MenuPanelColor);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    m_bottomPanel->setVisible(!fromDialog);

    // With UseCloseMenu there is no title bar: the close row sits at the top in a 22-pixel font
    // instead of at the bottom.
    m_backPanel->setVisible(!useCloseMenu);
    QFont closeFont = m_closeLabel->font();
    closeFont.setPixelSize(Scaled(useCloseMenu ? 22 : 14));
    m_closeLabel->setFont(closeFont);
    m_closeLabel->setText(QStringLiteral("Close"));
    m_captionLabel->setText(fromDialog ? QString() : title);

    // A row shows when its code occurs anywhere in codes as text. So codes "PP" also shows Print,
    // since "PP" contains "P".
    auto asked = [&codes](const QString& code) { return codes.contains(code); };
    const int left = Scaled(icons ? kIconsLeft : kNoIconsLeft);
    const int height = Scaled((icons || fromDialog) ? 48 : 40);
    // Design top 65 starts rows just below the 55-pixel title bar.
    int top = Scaled(useCloseMenu ? 0 : 65);
    m_backPanel->setGeometry(0, 0, Scaled(kWidth), Scaled(kBarHeight));
    if (useCloseMenu)
        Place(m_closePanel, top, 0, Scaled(kBarHeight));
    m_postPanel->setVisible(false);
    if (asked("E"))
        Place(m_postPanel, top, Scaled(kBarLeft), height);
    // The panel is reused, so every row is hidden first and only the asked ones are placed again.
    for (const Row& row : m_rows) {
        row.panel->hide();
        row.panel->findChild<QLabel*>("Picture")->setVisible(icons);
    }
    for (const Row& row : m_rows) {
        // "101" is always in m_rows, so the settings picture's visibility is set once per show,
        // from code "O".
        if (row.code == "101")
            m_settingsPicture->setVisible(asked("O"));
        // Documents also shows when "110" is asked.
        if (asked(row.code) || (row.code == "D" && asked("110")))
            Place(row.panel, top, left, height);
    }
    if (!useCloseMenu)
        Place(m_closePanel, top, left, height);
    m_searchPanel->setVisible(false);
    if (asked("S")) {
        const QString owned = owner ? owner->objectName() : QString();
        // The search text is preloaded from a setting chosen by the owner's object name. After a
        // search is chosen, it is written back only under LastInputStr.
        const char* key = owned == "AssetListForm"     ? "LastAssetSearch"
                          : owned == "ProjectListForm" ? "ProjectSearchStr"
                          : owned == "ParameterForm"   ? "LastSearchParameter"
                                                       : "LastInputStr";
        m_findEdit->setText(QString::fromStdString(settings.GetSetting(key)));
        Place(m_searchPanel, top, Scaled(kBarLeft), height);
    }

    // The owner's top-left in screen coordinates. A null owner puts the menu at the screen origin.
    QPoint at = owner ? owner->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    const int bottomHeight = Scaled(kBottomHeight);
    if (!fromDialog)
        top += bottomHeight;
    // The menu is at least as tall as the owner. Rows ending at 400 over a 700-pixel owner give
    // 700, with the bottom panel at 700 minus its height.
    int menuHeight = std::max(top, owner ? owner->height() : 0);
    // Inside a dialog not at the origin, the menu moves in by the padding and shrinks by twice it,
    // so it sits within the dialog's frame.
    if (fromDialog && (at.x() != 0 || at.y() != 0)) {
        menuHeight -= 2 * DialogPalette::DialogPadding;
        at += QPoint(DialogPalette::DialogPadding, DialogPalette::DialogPadding);
    }
    setGeometry(at.x(), at.y(), Scaled(kWidth), menuHeight);
    m_bottomPanel->setGeometry(0, menuHeight - bottomHeight, Scaled(kRowWidth), bottomHeight);
    m_strip->setGeometry(Scaled(kWidth - kStripWidth), 0, Scaled(kStripWidth), menuHeight);
    // Raised so the strip lies above any panel and still receives the mouse entering.
    m_strip->raise();

    // Cleared before showing so a hide without a choice returns 0.
    m_result = 0;
    m_mailSetup = false;
    DialogActivity::TouchLastFormActivity();
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    m_loop = &loop;
    // The loop is entered only if the show took effect, because only a hide or destruction ends
    // it.
    if (isVisible())
        loop.exec();
    // Cleared after every show so the next caller starts as not coming from a dialog.
    DialogActivity::SetMenuFromDialog(false);

    // A mail setup choice returns 0 before any search text is saved.
    if (m_mailSetup) {
        if (m_hooks.mailSetup)
            m_hooks.mailSetup();
        return 0;
    }
    if (m_result == 3)
        settings.PutSetting("LastInputStr", m_findEdit->text().toStdString());
    // Print's second picture opens the print setup and reports no choice to the caller.
    if (m_result == 79) {
        if (m_hooks.printSetup)
            m_hooks.printSetup();
        m_result = 0;
    }
    return m_result;
}

void TMenuPanelForm::Choose(int result) {
    m_mailSetup = result == kMailSetupResult;
    m_result = m_mailSetup ? 0 : result;
    // The result is stored before hiding because the hide quits the loop that ShowMenuPanel is
    // waiting on.
    hide();
}

void TMenuPanelForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Any hide ends the wait, keeping whatever result was last set.
    if (m_loop)
        m_loop->quit();
}

bool TMenuPanelForm::eventFilter(QObject* watched, QEvent* event) {
    // Returns false so the strip still gets its enter event.
    if (watched == m_strip && event->type() == QEvent::Enter) {
        Choose(0);
        return false;
    }
    if (watched == m_findEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is masked out so keypad Enter counts. Return with Shift, Ctrl or
        // similar is left to the edit.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Choose(3);
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        // Only labels made by Clickable carry this property; other watched objects fall through to
        // QWidget.
        const QVariant result = watched->property("menuResult");
        if (result.isValid()) {
            Choose(result.toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QStringList TMenuPanelForm::VisibleCaptions() const {
    std::vector<std::pair<int, QString>> shown;
    for (QWidget* panel : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // isVisibleTo tests against this panel, so captions can be read while the menu itself is
        // hidden.
        if (!panel->isVisibleTo(this) || panel == m_backPanel || panel == m_bottomPanel ||
            panel == m_strip)
            continue;
        QString caption;
        if (panel == m_postPanel)
            caption = "PostPanel";
        else if (panel == m_searchPanel)
            caption = "SearchPanel";
        else if (auto* label = panel->findChild<QLabel*>(panel == m_closePanel ? "CloseLabel" : "Caption"))
            caption = label->text();
        shown.emplace_back(panel->y(), caption);
    }
    // Sorting by each panel's top gives the top-down order; panels at the same top sort by
    // caption.
    std::sort(shown.begin(), shown.end());
    QStringList captions;
    for (const auto& [top, caption] : shown)
        captions << caption;
    return captions;
}

QWidget* TMenuPanelForm::RowOf(const QString& caption) const {
    // The close row's label was renamed, so it cannot be matched by the "Caption" search below.
    if (caption == "Close")
        return m_closePanel;
    // The first row with that caption text wins. Names like "PostPanel" find nothing and give
    // null.
    for (const Row& row : m_rows)
        if (row.panel->findChild<QLabel*>("Caption")->text() == caption)
            return row.panel;
    return nullptr;
}

}  // namespace tavlesrv
