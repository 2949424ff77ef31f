/*
 * An editor window around a LineTextEdit, with a hidden plain second pane, an opacity slider, an
 * on-screen keyboard and a context menu of commands that act on the first text. Opening, saving,
 * line commands, semicolon removal and search go through RunBeside, which moves the work to a
 * thread once the text is large. BusyScope sets m_busy and makes both texts read-only for that
 * time, so other commands and closing wait. One file name is shared by every editor window; it is
 * written to the settings on close and read back on show only while it is empty.
 */
#include "ui/tools/TEditorForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <thread>

#include "ui/frame/QuestionDialogs.h"
#include "ui/print/TPrintForm.h"
#include "ui/tools/TMenuPanelForm.h"
#include "ui/tools/TOnScreenKeyboard.h"

namespace tavlesrv {

namespace {

// Because the name starts non-empty, the stored setting read in showEvent only takes over once
// something has set the name empty.
QString& EditorFileValue() {
    static QString file = QStringLiteral("nyfil.txt");
    return file;
}

}  // namespace

// Marks the window busy for a long job: the texts take no input and the commands wait.
class TEditorForm::BusyScope {
public:
    // The earlier read-only states are kept so the destructor gives them back; a text that was
    // already read-only stays so.
    explicit BusyScope(TEditorForm& form)
        : m_form(form), m_readOnly1(form.m_memo1->IsReadOnly()),
          m_readOnly2(form.m_memo2->isReadOnly()) {
        m_form.m_busy = true;
        m_form.m_memo1->SetReadOnly(true);
        m_form.m_memo2->setReadOnly(true);
    }
    // Runs on every way out of the owner's scope, early returns included, such as a failed save.
    ~BusyScope() {
        m_form.m_memo1->SetReadOnly(m_readOnly1);
        m_form.m_memo2->setReadOnly(m_readOnly2);
        m_form.m_busy = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    TEditorForm& m_form;
    bool m_readOnly1;
    bool m_readOnly2;
};

QString TEditorForm::EditorFile() { return EditorFileValue(); }
void TEditorForm::SetEditorFile(const QString& file) { EditorFileValue() = file; }

TEditorForm::TEditorForm(const DialogContext& context, QWidget* parent)
    : TEditorForm(context, Options{}, parent) {}

// When the Options hooks for the font, save and open dialogs are unset, the Qt dialogs are used;
// with no print form or menu, those commands do nothing.
TEditorForm::TEditorForm(const DialogContext& context, Options options, QWidget* parent)
    : TDialogSizeableForm("EditorForm", context, QSize(kDesignWidth, kDesignHeight), parent),
      m_options(std::move(options)) {
    BuildEditorLayout();
    BuildContextMenu();
}

void TEditorForm::BuildEditorLayout() {
    CloseImage()->hide();
    SetupImage()->hide();
    WhiteMenuImage()->show();

    // Shown only while XML lines are broken, where it counts progress.
    m_countLine = new QLabel(Headerpanel());
    m_countLine->setObjectName("CountLine");
    m_countLine->setFixedWidth(270);
    m_countLine->setStyleSheet("background: #FFFBF0; font-weight: bold;");
    m_countLine->hide();
    m_headerLayout->addWidget(m_countLine);

    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    body->addLayout(row, 1);
    m_trackBar1 = new QSlider(Qt::Vertical, ClientArea());
    m_trackBar1->setObjectName("TrackBar1");
    m_trackBar1->setFixedWidth(21);
    // Slider values map to opacity as value / 255, so 255 is opaque and 128 gives about 0.502.
    m_trackBar1->setRange(0, 255);
    m_trackBar1->setPageStep(16);
    m_trackBar1->setValue(255);
    connect(m_trackBar1, &QSlider::valueChanged, this,
            [this](int value) { setWindowOpacity(value / 255.0); });
    row->addWidget(m_trackBar1);

    m_splitter = new QSplitter(Qt::Horizontal, ClientArea());
    m_memo1 = new LineTextEdit(m_splitter);
    m_memo1->setObjectName("Memo1");
    QFont font(QStringLiteral("Segoe UI Light"));
    font.setPixelSize(16);
    m_memo1->setFont(font);
    m_memo2 = new QPlainTextEdit(m_splitter);
    m_memo2->setObjectName("Memo2");
    m_memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo2->hide();
    // The second pane gets 486 pixels and the first the rest of the design width, though the
    // second stays hidden until toggled.
    m_splitter->setSizes({kDesignWidth - 486, 486});
    row->addWidget(m_splitter, 1);

    // Keys go to the first text; both texts are watched.
    m_keyBoard = new TOnScreenKeyboard(ClientArea());
    m_keyBoard->SetTarget(m_memo1);
    m_keyBoard->Watch(m_memo1);
    m_keyBoard->Watch(m_memo2);
    m_keyBoard->hide();
    body->addWidget(m_keyBoard);
}

// The action is also added to the window itself, because a QAction's shortcut fires only while the
// action sits in a visible widget; the member pointer is called through the lambda.
QAction* TEditorForm::AddCommand(const QString& caption, const QKeySequence& shortcut,
                                 void (TEditorForm::*slot)()) {
    QAction* action = m_contextMenu->addAction(caption);
    action->setShortcut(shortcut);
    // The shortcuts work wherever the focus is in the window, not only while the menu is open.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    return action;
}

// Line commands have no shortcut and exist only in the menu.
QAction* TEditorForm::AddLineCommand(const QString& caption, LineCommand command) {
    QAction* action = m_contextMenu->addAction(caption);
    connect(action, &QAction::triggered, this, [this, command] { RunLineCommand(command); });
    return action;
}

// The items appear in the order they are added. Both panes pop up the same menu at the clicked
// point, but every command reads and changes only the first text.
void TEditorForm::BuildContextMenu() {
    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName("PopupMenu1");
    AddCommand(QStringLiteral("Søk"), QKeySequence(Qt::CTRL | Qt::Key_F), &TEditorForm::Search);
    AddCommand(QStringLiteral("Finn neste"), QKeySequence(Qt::Key_F3), &TEditorForm::FindNext);
    AddLineCommand(QStringLiteral("Bryt XML-linjer"), LineCommand::BreakXmlLines);
    AddLineCommand(QStringLiteral("Sorter linjer"), LineCommand::SortLines);
    AddCommand(QStringLiteral("Fjern semikolon ..."), {}, &TEditorForm::RemoveSemicolon);
    AddLineCommand(QStringLiteral("Gjer alle teikn STORE"), LineCommand::UpperCase);
    AddLineCommand(QStringLiteral("Gjer alle teink små"), LineCommand::LowerCase);
    AddLineCommand(QStringLiteral("Gjer fyrste teikn Stor"), LineCommand::CapitaliseWords);
    AddLineCommand(QStringLiteral("Fjern blanke linjeendingar"), LineCommand::TrimLineEnds);
    AddLineCommand(QStringLiteral("Fjern blanke i starten av linja"), LineCommand::TrimBothEnds);
    AddLineCommand(QStringLiteral("Fjern dobbel blanke"), LineCommand::CollapseBlanks);
    AddLineCommand(QStringLiteral("Fjern tabulatormerke #9"), LineCommand::TabsToBlanks);
    AddLineCommand(QStringLiteral("Fiks DOS/Windows ÆØÅ"), LineCommand::FixDosLetters);
    AddLineCommand(QStringLiteral("Fiks Apple ÆØÅ"), LineCommand::FixAppleLetters);
    AddLineCommand(QStringLiteral("Fiks \"Quoted\" ÆØÅ"), LineCommand::FixQuotedLetters);
    AddCommand(QStringLiteral("Vis/skjul andre vindu"), {}, &TEditorForm::ToggleSecondMemo);
    AddCommand(QStringLiteral("Font"), {}, &TEditorForm::ChooseFont);
    for (QWidget* memo : std::initializer_list<QWidget*>{m_memo1, m_memo2}) {
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(memo, &QWidget::customContextMenuRequested, this,
                [this, memo](const QPoint& at) { m_contextMenu->popup(memo->mapToGlobal(at)); });
    }
}

// Show events from the window system return early, so restoring a window does not reload its file;
// a show made by the program resets the search and reloads.
void TEditorForm::showEvent(QShowEvent* event) {
    TDialogSizeableForm::showEvent(event);
    if (event->spontaneous())
        return;
    m_lastFindIndex = 0;
    m_lastFindStr.clear();
    ApplyStoredFont();
    const QString stored = QString::fromStdString(m_context.settings.GetSetting("EditorFileName"));
    if (!stored.isEmpty() && EditorFile().isEmpty())
        SetEditorFile(stored);
    if (QFileInfo::exists(EditorFile())) {
        OpenFile(EditorFile());
    } else {
        // SetPlainText also clears the undo history and the modified state, so a missing file
        // starts a fresh, unmodified empty text.
        m_memo1->SetPlainText(QString());
        m_file = EditorText{};
        SetHeaderText(EditorFile());
    }
}

void TEditorForm::closeEvent(QCloseEvent* event) {
    if (m_busy) {  // the text is being replaced; closing now would ask about half of it
        event->ignore();
        return;
    }
    // A failed save keeps the window open, so no text is lost.
    if (AskYesNo(m_context, "Do you want to save the file " + EditorFile() + "?", true) &&
        !SaveFile(EditorFile())) {
        event->ignore();
        return;
    }
    TDialogSizeableForm::closeEvent(event);
    // The name is stored only once closing goes ahead, after any save above.
    m_context.settings.PutSetting("EditorFileName", EditorFile().toStdString());
}

// The file's size, or 0 when the path is not a regular file, decides whether loading runs on a
// thread. On failure the error is shown and the current text and file name stay as they were.
bool TEditorForm::OpenFile(const QString& path) {
    if (m_busy)
        return false;
    EditorText loaded;
    LineStore store;
    std::string error;
    bool ok = false;
    const std::string name = path.toStdString();
    const QFileInfo info(path);
    RunBeside(info.isFile() ? static_cast<std::size_t>(info.size()) : 0, [&] {
        std::vector<std::size_t> lineStarts;
        // The line starts found while loading are handed to the store along with the text.
        ok = LoadEditorFile(name, loaded, error, &lineStarts);
        if (ok)
            store.SetText(std::move(loaded.text), std::move(lineStarts));
    });
    if (!ok) {
        ShowError(QString::fromStdString(error));
        return false;
    }
    SetEditorFile(path);
    // A new file starts a new undo history.
    m_memo1->SetStore(std::move(store));
    m_file = std::move(loaded);
    SetHeaderText(EditorFile());
    return true;
}

// The texts are read-only while the file is written, so no typing changes the text under the
// writer. Only a successful write records the encoding, clears the modified state and marks the
// header "(saved)".
bool TEditorForm::SaveFile(const QString& path, const QString& encodingName) {
    if (m_busy)
        return false;
    BusyScope busy(*this);
    const EditorTextView text{m_memo1->Text(),
                              EditorEncodingByName(encodingName.toStdString(), m_file.encoding),
                              m_file.crLf};
    std::string error;
    bool ok = false;
    const std::string name = path.toStdString();
    RunBeside(text.text.size(), [&] { ok = SaveEditorFile(name, text, error); });
    if (!ok) {
        ShowError(QString::fromStdString(error));
        return false;
    }
    m_file.encoding = text.encoding;
    m_memo1->SetModified(false);
    SetEditorFile(path);
    SetHeaderText(EditorFile() + "(saved)");
    return true;
}

// Returns an empty string when nothing is modified, else a message for the caller. The copy goes
// beside the file with ".unsaved" appended, so "nyfil.txt" becomes "nyfil.txt.unsaved".
QString TEditorForm::KeepUnsavedText() {
    if (!m_memo1->IsModified())
        return {};
    const QString copy = EditorFile() + ".unsaved";
    // A command running beside only reads the text, which stays whole until its result
    // replaces it at once.
    EditorTextView text{m_memo1->Text(), m_file.encoding, m_file.crLf};
    std::string error;
    // The file's own encoding when it holds the text, else UTF-8, so nothing is refused.
    if (!SaveEditorFile(copy.toStdString(), text, error)) {
        text.encoding = EditorEncoding::Utf8;
        if (!SaveEditorFile(copy.toStdString(), text, error))
            return "ERROR: the unsaved text of " + EditorFile() + " was lost: " +
                   QString::fromStdString(error);
    }
    return "the unsaved text of " + EditorFile() + " is kept in " + copy;
}

// Below kBackgroundBytes the work runs inline. Otherwise a thread runs it while a nested loop
// keeps painting but takes no user input, and progress is called on the window's thread every 50
// ms and once more at the end, so the last counts are shown.
void TEditorForm::RunBeside(std::size_t bytes, const std::function<void()>& work,
                            const std::function<void()>& progress) {
    if (bytes < kBackgroundBytes) {
        work();
        if (progress)
            progress();
        return;
    }
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(50);
    if (progress)
        connect(&tick, &QTimer::timeout, &loop, progress);
    // The thread captures the locals by reference; the join below keeps them alive until it has
    // finished.
    std::thread worker([&] {
        work();
        // Wakes the window's thread at once rather than at its next tick.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    tick.start();
    // The loop also ends early when the program is asked to end; the work is awaited anyway.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    tick.stop();
    if (progress)
        progress();
}

void TEditorForm::RunLineCommand(LineCommand command) {
    if (m_busy)
        return;
    BusyScope busy(*this);
    // A reference to the first text's own string; the worker reads it while BusyScope keeps the
    // texts read-only.
    const std::string& before = m_memo1->Text();
    LineProgress progress;
    std::function<void()> showProgress;
    // Only breaking XML lines reports progress; the label is filled before the worker starts so it
    // never shows stale counts.
    if (command == LineCommand::BreakXmlLines) {
        showProgress = [&] {
            m_countLine->setText(QString::number(progress.inserted.load()) + " lines inserted on " +
                                 QString::number(progress.lines.load()) + " lines");
        };
        showProgress();
        m_countLine->show();
    }
    // The old steps make way before the new text is made, so both never add up.
    m_memo1->MakeUndoRoom(before.size());
    LineStore after;
    bool changed = false;
    RunBeside(before.size(), [&] {
        std::string result = ApplyLineCommand(command, before, &progress);
        // An unchanged result builds no store, so no undo step is added and the text is not
        // replaced.
        changed = result != before;
        if (changed)
            after.SetText(std::move(result));
    }, showProgress);
    if (changed)
        m_memo1->ReplaceAll(std::move(after));
    // Hidden on every command, including those that never showed it.
    m_countLine->hide();
}

// Case is ignored by upper-casing both the wanted text and each line. The first line at or after
// firstLine that contains it is taken, a negative start counting as 0, and the caret moves there
// once the busy scope has ended.
bool TEditorForm::FindFrom(int firstLine, const QString& text) {
    if (m_busy)
        return false;
    const QString wanted = text.toUpper();
    int found = -1;
    {
        // A long text is searched beside the window, which goes on repainting.
        BusyScope busy(*this);
        RunBeside(m_memo1->Text().size(), [&] {
            for (int line = std::max(firstLine, 0); line < m_memo1->LineCount() && found < 0; ++line)
                if (m_memo1->LineText(line).toUpper().contains(wanted))
                    found = line;
        });
    }
    if (found < 0)
        return false;
    m_memo1->GoToLine(found);
    m_lastFindIndex = found;
    return true;
}

void TEditorForm::SearchFor(const QString& text) {
    m_lastFindIndex = 0;
    if (text.isEmpty())
        return;
    if (FindFrom(0, text))
        m_lastFindStr = text;
}

void TEditorForm::Search() { SearchFor(AskInput(m_context, QStringLiteral("Search for:"))); }

void TEditorForm::FindNext() {
    if (m_lastFindStr.isEmpty())
        return;
    // After the last hit the next use starts again at the first line.
    if (!FindFrom(m_lastFindIndex + 1, m_lastFindStr))
        m_lastFindIndex = -1;
}

// The answer must be numeric to the input dialog and hold only digits, commas and dots. It must
// then parse as a whole unsigned number, so "3.0" passes the character check but is refused here.
void TEditorForm::RemoveSemicolon() {
    const QString answer = AskInput(m_context, QStringLiteral("Remove semicolon number:"));
    if (answer.isEmpty() || !LastInputNumeric())
        return;
    for (QChar c : answer)
        if (!c.isDigit() && c != ',' && c != '.')
            return;
    bool whole = false;
    const uint n = answer.toUInt(&whole);
    if (!whole) {
        ShowError("'" + answer + "' is not a valid integer value");
        return;
    }
    BusyScope busy(*this);
    m_memo1->MakeUndoRoom(m_memo1->Text().size());
    LineStore after;
    std::size_t changed = 0;
    // The worker edits its own copy of the text; BlankNthSemicolon returns how many places it
    // changed, and only a count above 0 replaces the text.
    RunBeside(m_memo1->Text().size(), [&] {
        std::string text = m_memo1->Text();
        changed = BlankNthSemicolon(text, n);
        if (changed > 0)
            after.SetText(std::move(text));
    });
    if (changed == 0) {
        ShowMessage("No line has semicolon number " + answer + "; nothing was changed.");
        return;
    }
    m_memo1->ReplaceAll(std::move(after));
}

void TEditorForm::ToggleSecondMemo() { m_memo2->setVisible(!m_memo2->isVisible()); }

void TEditorForm::ToggleKeyboard() { m_keyBoard->setVisible(!m_keyBoard->isVisible()); }

// A missing name or a size of 0 or less counts as unset, and only the parts that are set change
// the font; both panes get it.
void TEditorForm::ApplyStoredFont() {
    const std::string name = m_context.settings.GetSetting("EditorFontName");
    const int size = m_context.settings.GetSettingInt("EditorFontSize");
    if (name.empty() && size <= 0)
        return;
    QFont font = m_memo1->font();
    if (!name.empty())
        font.setFamily(QString::fromStdString(name));
    if (size > 0)
        font.setPointSize(size);
    m_memo1->setFont(font);
    m_memo2->setFont(font);
}

void TEditorForm::ChooseFont() {
    QFont font = m_memo1->font();
    // The Options hook stands in for the font dialog when set; both report whether a font was
    // chosen.
    const bool chosen = m_options.fontDialog ? m_options.fontDialog(font) : [&] {
        bool ok = false;
        font = QFontDialog::getFont(&ok, m_memo1->font(), this, QStringLiteral("Font"));
        return ok;
    }();
    if (!chosen)
        return;
    m_memo1->setFont(font);
    m_memo2->setFont(font);
    m_context.settings.PutSetting("EditorFontName", font.family().toStdString());
    // A font sized in pixels has no point size: the points it shows at on a 96 dpi screen.
    const int points = font.pointSize() > 0 ? font.pointSize() : qRound(font.pixelSize() * 72.0 / 96.0);
    m_context.settings.PutSettingInt("EditorFontSize", points);
}

// Does nothing when no print form is supplied. The title and text are copied into the print
// procedure by value, while the engine is held by reference to the form's own engine.
void TEditorForm::Print() {
    TPrintForm* printForm = m_options.printForm ? m_options.printForm() : nullptr;
    if (!printForm)
        return;
    PrintEngine& engine = printForm->Engine();
    const QString title = QFileInfo(EditorFile()).fileName();
    const QString text = m_memo1->PlainText();
    engine.SetJobName(title);
    engine.SetPrintProcedure([&engine, title, text] {
        engine.PrintPageHeader(title, true);
        engine.SetFont(QStringLiteral("Courier New"), 10);
        engine.PrintWrapped(0, 0, WrapMode::AsIs, text);
    });
    printForm->PrintJob();
}

void TEditorForm::WhiteMenuImageClick() {
    TDialogSizeableForm::WhiteMenuImageClick();
    OpenMenu();
}

// Whatever code the panel returns is handed to RunMenuCode.
void TEditorForm::OpenMenu() {
    if (!m_options.menu)
        return;
    RunMenuCode(m_options.menu->ShowMenuPanel(0, 0, QStringLiteral("Editor"),
                                              QStringLiteral("P-116-134-135"), this));
}

// Code 7 prints, 9 closes, 116 saves under a chosen name, 134 opens and 135 toggles the keyboard;
// any other code does nothing.
void TEditorForm::RunMenuCode(int code) {
    if (code == 7) {
        Print();
    } else if (code == 9) {
        close();
    } else if (code == 116) {
        QString name = EditorFile();
        QString encoding = QStringLiteral("Default");
        // Without a hook, a Qt save dialog offers one filter per encoding.
        const bool chosen = m_options.saveDialog ? m_options.saveDialog(name, encoding) : [&] {
            QFileDialog dialog(this, QStringLiteral("Save to Disk"), EditorFile());
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.selectFile(EditorFile());
            const QStringList encodings = {"Default", "UTF-8", "Unicode", "BigEndianUnicode", "ASCII"};
            QStringList filters;
            for (const QString& e : encodings)
                filters << e + " (*)";
            dialog.setNameFilters(filters);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return false;
            name = dialog.selectedFiles().first();
            // The encoding is the filter's first word, so "UTF-8 (*)" gives "UTF-8".
            encoding = dialog.selectedNameFilter().section(' ', 0, 0);
            return true;
        }();
        if (chosen)
            SaveFile(name, encoding);
    } else if (code == 134) {
        const QString name = m_options.openDialog
                                 ? m_options.openDialog(EditorFile())
                                 : QFileDialog::getOpenFileName(this, QStringLiteral("Open File"),
                                                                EditorFile());
        // A cancelled open dialog gives an empty name and leaves the text alone.
        if (!name.isEmpty())
            OpenFile(name);
    } else if (code == 135) {
        ToggleKeyboard();
    }
}

// Reports the first text's caret line, whatever pane has focus.
int TEditorForm::CurrentLine() const { return m_memo1->CaretLine(); }

}  // namespace tavlesrv
