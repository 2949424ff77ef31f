/*
 * Builds and runs the reader window. The constructor lays out an editable address box and a go
 * button in the header. The body holds either a web view made by the loaded module's factory or a
 * label saying the module is missing. Every way of choosing an address ends in Open, which passes
 * the text through TypedAddress and navigates only when it yields a URL and a view exists.
 * StartPage picks the first page after the first program-made show, and activation reloads a page
 * once one has finished loading.
 */
#include "ui/web/TWebReaderForm.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/LogHook.h"
#include "ui/frame/QuestionDialogs.h"
#include "ui/web/TWebReaderSetupForm.h"
#include "ui/web/TypedAddress.h"
#include "ui/web/WebView.h"
#include "ui/web/WebViewModule.h"

namespace tavlesrv {

namespace {

// A function-local static, so the address lives for the whole process and is shared by every
// reader window that is created.
QString& WebAddressValue() {
    static QString address;
    return address;
}

}  // namespace

const QStringList& TWebReaderForm::PresetSites() {
    // Built and sorted once, on the first call; later calls return the same list.
    static const QStringList sites = [] {
        QStringList list = {
            "https://www.altinn.no/",         "https://www.skatteetaten.no/",
            "https://www.brreg.no/",          "https://www.nav.no/",
            "https://www.posten.no/",         "https://www.bring.no/",
            "https://www.yr.no/",             "https://www.finn.no/",
            "https://www.nrk.no/",            "https://www.dnb.no/",
            "https://www.sparebank1.no/",     "https://www.regjeringen.no/",
            "https://www.arbeidstilsynet.no/", "https://lovdata.no/",
            "https://www.proff.no/",          "https://www.gulesider.no/",
            "https://www.toll.no/",
        };
        std::sort(list.begin(), list.end());
        return list;
    }();
    return sites;
}

QString TWebReaderForm::WebAddress() { return WebAddressValue(); }
void TWebReaderForm::SetWebAddress(const QString& address) { WebAddressValue() = address; }

TWebReaderForm::TWebReaderForm(const DialogContext& context, Options options, QWidget* parent)
    : TDialogSizeableForm("WebReaderForm", context, QSize(kClientWidth, kClientHeight), parent),
      m_options(std::move(options)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Filled before BuildReaderLayout, which hands the sink to the module loader and to the
    // load-failure callback.
    if (!m_options.log) m_options.log = ProcessLogSink();
    BuildReaderLayout();
}

TWebReaderForm::~TWebReaderForm() = default;

void TWebReaderForm::BuildReaderLayout() {
    SetHeaderText(kHeader);
    HeaderLabel()->setAlignment(Qt::AlignCenter);
    setWindowTitle(Caption());

    m_edit1 = new QComboBox(Headerpanel());
    m_edit1->setObjectName("Edit1");
    m_edit1->setEditable(true);
    // A fixed, sorted list: what is typed is opened, not added to it.
    m_edit1->setInsertPolicy(QComboBox::NoInsert);
    m_edit1->addItems(PresetSites());
    // No preset is preselected, so the box starts empty instead of showing the first sorted entry.
    m_edit1->setCurrentIndex(-1);
    m_edit1->setFixedWidth(400);
    m_edit1->setMinimumHeight(31);
    m_button1 = new QToolButton(Headerpanel());
    m_button1->setObjectName("Button1");
    m_button1->setArrowType(Qt::RightArrow);
    m_button1->setFixedSize(34, 31);
    m_button1->setToolTip("Opna adressa");
    // Each insert moves later items one place on, so consecutive indexes after the close image
    // keep the order spacing, box, spacing, button.
    const int after = m_headerLayout->indexOf(CloseImage()) + 1;
    m_headerLayout->insertSpacing(after, 6);
    m_headerLayout->insertWidget(after + 1, m_edit1, 0, Qt::AlignVCenter);
    m_headerLayout->insertSpacing(after + 2, 4);
    m_headerLayout->insertWidget(after + 3, m_button1, 0, Qt::AlignVCenter);

    // Enter in the box may also report the matching list entry: one choice, one Go.
    const auto goOnce = [this] {
        // The signals of one choice arrive in the same event-loop turn: the first queues Go, and
        // the rest return here until the queued call clears the flag. Enter on a preset, for
        // example, fires both returnPressed and activated, but only one Go runs.
        if (m_goPending) return;
        m_goPending = true;
        // A zero timeout runs after the current signals are handled; with this form as context,
        // the call is dropped if the form is deleted first.
        QTimer::singleShot(0, this, [this] {
            m_goPending = false;
            Go();
        });
    };
    connect(m_button1, &QToolButton::clicked, this, goOnce);
    connect(m_edit1->lineEdit(), &QLineEdit::returnPressed, this, goOnce);
    connect(m_edit1, qOverload<int>(&QComboBox::activated), this, goOnce);

    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(0, 0, 0, 0);
    WebView::Events events;
    events.titleChanged = [this](const QString& title) {
        HeaderLabel()->setToolTip(title);
        emit PageTitleChanged(title);
    };
    events.loadFinished = [this](bool ok) {
        // Set on failure as well as success, so activation also reloads the engine's error page.
        m_pageShown = true;
        // m_view is tested because this callback is handed to the factory before Create's result
        // is assigned to m_view.
        if (!ok && m_view)
            m_options.log(("FEIL: nettlesar: " + m_view->Address().toString() +
                           " kunne ikkje hentast")
                              .toStdString());
        emit PageLoaded(ok);
    };
    // The module is tried at each construction; Load has already logged any failure, so only the
    // body changes here.
    const WebViewModule module = WebViewModule::Load(m_options.moduleFolder, m_options.log);
    if (module.factory != nullptr)
        m_view = module.factory->Create(ClientArea(), ProfileFolder(), std::move(events));
    if (m_view) {
        m_view->Widget()->setObjectName("WebBrowser1");
        body->addWidget(m_view->Widget());
        return;
    }
    m_moduleMessage = new QLabel(WebViewModule::kMissingMessage, ClientArea());
    // It gets the same object name as the view's widget, so a lookup of the body by that name
    // finds a widget in either case.
    m_moduleMessage->setObjectName("WebBrowser1");
    m_moduleMessage->setAlignment(Qt::AlignCenter);
    m_moduleMessage->setWordWrap(true);
    m_moduleMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(m_moduleMessage);
}

QString TWebReaderForm::Caption() const {
    return m_options.captionOverride.isEmpty() ? QString::fromLatin1(kCaption)
                                               : m_options.captionOverride;
}

QString TWebReaderForm::ProfileFolder() const {
    // With no tmpFolder callback and a temp path of /tmp, this gives /tmp/tavlesrv-nettlesar; a
    // callback's result is joined as is, without adding a separator.
    const QString tmp = m_options.tmpFolder ? QString::fromStdString(m_options.tmpFolder())
                                            : QDir::tempPath() + "/tavlesrv-";
    return tmp + kProfileFolder;
}

QString TWebReaderForm::PageTitle() const { return m_view ? m_view->Title() : QString(); }
QUrl TWebReaderForm::PageAddress() const { return m_view ? m_view->Address() : QUrl(); }

void TWebReaderForm::Go() { Open(m_edit1->currentText()); }

void TWebReaderForm::Open(const QString& address) {
    const TypedAddress typed = TypedAddress::From(address);
    // The box shows the cleaned text even when it is refused, so the user sees what was judged.
    m_edit1->setEditText(typed.boxText);
    if (!typed.error.isEmpty()) {
        ShowMessage(typed.error);
        return;
    }
    // Without the module the body already says what is missing.
    if (typed.url.isEmpty() || !m_view) return;
    // Cleared until the new page finishes, so FormActivate does not reload while this load is
    // still running.
    m_pageShown = false;
    m_view->Navigate(typed.url);
}

// Show events that come from the window system, such as restoring a minimized window, are
// spontaneous; only a show made by the program queues the start.
void TWebReaderForm::showEvent(QShowEvent* event) {
    TDialogSizeableForm::showEvent(event);
    // After the window is up: the start may ask questions in modal windows.
    if (!event->spontaneous()) QTimer::singleShot(0, this, &TWebReaderForm::StartPage);
}

void TWebReaderForm::StartPage() {
    // Closed before its start came round: nothing to ask, nothing to open.
    if (!isVisible()) return;
    // A process-wide address wins over everything else and skips the setup and home-page
    // questions.
    if (!WebAddress().isEmpty()) {
        Open(WebAddress());
        return;
    }
    setWindowTitle(Caption());
    SettingsStore& settings = m_context.settings;
    const TWebReaderSetupForm::Options setup{m_options.moduleFolder, m_options.log};
    // With no home page stored, the setup dialog runs modally first; it writes its fields on
    // close, so the key is read again below.
    if (settings.GetSetting(kHomePageKey).empty()) ShowWebReaderSetup(m_context, setup, this);
    // Command-line addresses come after the setup but before the home page; only the first one is
    // opened.
    if (!m_options.arguments.isEmpty()) {
        Open(m_options.arguments.front());
        return;
    }
    QString home = QString::fromStdString(settings.GetSetting(kHomePageKey));
    if (home.isEmpty()) {
        // The asked value is stored even when it is empty; an empty home then falls back to
        // makerSite for this start only.
        home = AskInput(m_context, kAskHomePage, "BLANK");
        settings.PutSetting(kHomePageKey, home.toStdString());
    }
    if (home.isEmpty()) home = m_options.makerSite;
    Open(home);
}

void TWebReaderForm::FormActivate() {
    TDialogSizeableForm::FormActivate();
    setWindowTitle(Caption());
    // Only after a finished load, so activation never restarts a page that is still loading or
    // reloads a view that has opened nothing.
    if (m_view && m_pageShown) m_view->Reload();
}

void TWebReaderForm::SettingsClicked() {
    // The home page written here is read only by StartPage, so it takes effect when a new reader
    // window starts.
    ShowWebReaderSetup(m_context, {m_options.moduleFolder, m_options.log}, this);
}

}  // namespace tavlesrv
