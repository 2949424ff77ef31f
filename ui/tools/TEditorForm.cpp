#include "ui/tools/TEditorForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QScopeGuard>
#include <atomic>
#include <deque>
#include <memory>
#include <thread>

#include "ui/frame/QuestionDialogs.h"
#include "ui/print/TPrintForm.h"
#include "ui/tools/TMenuPanelForm.h"
#include "ui/tools/TOnScreenKeyboard.h"

namespace tavlesrv {

namespace {

QString& EditorFileValue() {
    static QString file = QStringLiteral("nyfil.txt");
    return file;
}

}  // namespace

// Marks the window busy for a long job: the texts take no input and the commands wait.
class TEditorForm::BusyScope {
public:
    explicit BusyScope(TEditorForm& form)
        : m_form(form), m_readOnly1(form.m_memo1->isReadOnly()),
          m_readOnly2(form.m_memo2->isReadOnly()) {
        m_form.m_busy = true;
        m_form.m_busyText.reset();
        m_form.m_memo1->setReadOnly(true);
        m_form.m_memo2->setReadOnly(true);
    }
    ~BusyScope() {
        m_form.m_memo1->setReadOnly(m_readOnly1);
        m_form.m_memo2->setReadOnly(m_readOnly2);
        m_form.m_busyText.reset();
        m_form.m_busy = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    TEditorForm& m_form;
    bool m_readOnly1;
    bool m_readOnly2;
};

namespace {

// A text in pieces of about a megabyte, each ending after a line break (the last one where the
// text ends); the text itself is freed.
TEditorForm::TextPieces CutIntoPieces(std::string text) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    TEditorForm::TextPieces pieces;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', std::min(from + kPiece, text.size()) - 1);
        end = end == std::string::npos ? text.size() : end + 1;
        pieces.emplace_back(text, from, end - from);
        from = end;
    }
    return pieces;
}

}  // namespace

QString TEditorForm::EditorFile() { return EditorFileValue(); }
void TEditorForm::SetEditorFile(const QString& file) { EditorFileValue() = file; }

TEditorForm::TEditorForm(const DialogContext& context, QWidget* parent)
    : TEditorForm(context, Options{}, parent) {}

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
    m_trackBar1->setRange(0, 255);
    m_trackBar1->setPageStep(16);
    m_trackBar1->setValue(255);
    connect(m_trackBar1, &QSlider::valueChanged, this,
            [this](int value) { setWindowOpacity(value / 255.0); });
    row->addWidget(m_trackBar1);

    m_splitter = new QSplitter(Qt::Horizontal, ClientArea());
    m_memo1 = new QPlainTextEdit(m_splitter);
    m_memo1->setObjectName("Memo1");
    m_memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Segoe UI Light"));
    font.setPixelSize(16);
    m_memo1->setFont(font);
    m_memo2 = new QPlainTextEdit(m_splitter);
    m_memo2->setObjectName("Memo2");
    m_memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo2->hide();
    m_splitter->setSizes({kDesignWidth - 486, 486});
    row->addWidget(m_splitter, 1);

    m_keyBoard = new TOnScreenKeyboard(ClientArea());
    m_keyBoard->SetTarget(m_memo1);
    m_keyBoard->Watch(m_memo1);
    m_keyBoard->Watch(m_memo2);
    m_keyBoard->hide();
    body->addWidget(m_keyBoard);
}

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

QAction* TEditorForm::AddLineCommand(const QString& caption, LineCommand command) {
    QAction* action = m_contextMenu->addAction(caption);
    connect(action, &QAction::triggered, this, [this, command] { RunLineCommand(command); });
    return action;
}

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
    for (QPlainTextEdit* memo : {m_memo1, m_memo2}) {
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(memo, &QWidget::customContextMenuRequested, this,
                [this, memo](const QPoint& at) { m_contextMenu->popup(memo->mapToGlobal(at)); });
    }
}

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
        m_memo1->clear();
        m_memo1->document()->setModified(false);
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
    m_context.settings.PutSetting("EditorFileName", EditorFile().toStdString());
}

bool TEditorForm::OpenFile(const QString& path) {
    if (m_busy)
        return false;
    EditorText loaded;
    std::string error;
    bool ok = false;
    const std::string name = path.toStdString();
    const QFileInfo info(path);
    TextPieces pieces;
    RunBeside(info.isFile() ? static_cast<std::size_t>(info.size()) : 0, [&] {
        ok = LoadEditorFile(name, loaded, error);
        if (ok)
            pieces = CutIntoPieces(std::move(loaded.text));
    });
    if (!ok) {
        ShowError(QString::fromStdString(error));
        return false;
    }
    SetEditorFile(path);
    {
        BusyScope busy(*this);
        // A new file starts a new undo history.
        ReplaceText(std::move(pieces), false);
    }
    m_memo1->moveCursor(QTextCursor::Start);
    m_memo1->document()->setModified(false);
    m_file = std::move(loaded);
    SetHeaderText(EditorFile());
    return true;
}

bool TEditorForm::SaveFile(const QString& path, const QString& encodingName) {
    if (m_busy)
        return false;
    BusyScope busy(*this);
    QString plain = PlainText();
    EditorText text{{}, EditorEncodingByName(encodingName.toStdString(), m_file.encoding), m_file.crLf};
    std::string error;
    bool ok = false;
    const std::string name = path.toStdString();
    RunBeside(static_cast<std::size_t>(plain.size()), [&] {
        text.text = plain.toStdString();
        plain = QString();
        ok = SaveEditorFile(name, text, error);
    });
    if (!ok) {
        ShowError(QString::fromStdString(error));
        return false;
    }
    m_file.encoding = text.encoding;
    m_memo1->document()->setModified(false);
    SetEditorFile(path);
    SetHeaderText(EditorFile() + "(saved)");
    return true;
}

QString TEditorForm::KeepUnsavedText() {
    // The program ends: a text still going into the window is not waited for.
    m_ending = true;
    if (!m_memo1->document()->isModified())
        return {};
    const QString copy = EditorFile() + ".unsaved";
    // In the middle of a long command the text it started from, not a half-filled window.
    // (none while a file is opened over it, which was to replace it anyway).
    if (m_replacing && !m_busyText)
        return {};
    EditorText text{m_replacing ? *m_busyText : m_memo1->toPlainText().toStdString(),
                    m_file.encoding, m_file.crLf};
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

namespace {

// Work on the text widget in edits of about this long, with a repaint when a stretch of
// edits has run for kStretchMs.
constexpr qint64 kSliceMs = 20;
constexpr qint64 kStretchMs = 30;

// Lets the window repaint and take the end signal when a slice has run its time.
void BetweenSlices(QElapsedTimer& slice) {
    if (slice.elapsed() < kStretchMs)
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    slice.restart();
}

// The next count of lines for a slice: more when the last one was quick, fewer when slow.
int NextSliceLines(int lines, qint64 took) {
    if (took < kSliceMs / 2)
        return std::min(lines * 3 / 2 + 1, 1 << 16);  // a cheap slice may hide a dear one
    if (took > kSliceMs)
        return std::max(lines * 2 / 3, 64);
    return lines;
}

}  // namespace

QString TEditorForm::PlainText() {
    QTextDocument* document = m_memo1->document();
    if (static_cast<std::size_t>(document->characterCount()) < kBackgroundBytes)
        return m_memo1->toPlainText();
    QString text;
    text.reserve(document->characterCount());
    QElapsedTimer slice;
    slice.start();
    int n = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (n++ > 0)
            text += u'\n';
        text += block.text();
        if ((n & 4095) == 0)
            BetweenSlices(slice);
    }
    return text;
}

void TEditorForm::ReplaceText(TextPieces&& pieces, bool undoable,
                              const std::function<void(int lines)>& progress) {
    QTextDocument* document = m_memo1->document();
    QTextCursor cursor(document);
    m_replacing = true;
    const auto replaced = qScopeGuard([this] { m_replacing = false; });
    std::size_t size = 0;
    for (const std::string& piece : pieces)
        size += piece.size();
    if (size < kBackgroundBytes &&
        static_cast<std::size_t>(document->characterCount()) < kBackgroundBytes) {
        // One edit block: the whole command is one undo step and one layout pass.
        if (!undoable)
            document->setUndoRedoEnabled(false);
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        QString text;
        for (const std::string& piece : pieces)
            text += QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size()));
        cursor.insertText(text);
        cursor.endEditBlock();
        document->setUndoRedoEnabled(true);
        return;
    }
    // A long text goes in and out in slices of lines, each its own edit joined to the first,
    // so the window repaints between them and the whole is still one undo step.
    if (!undoable)
        document->setUndoRedoEnabled(false);
    bool first = true;
    auto edit = [&](const std::function<void()>& change) {
        if (first)
            cursor.beginEditBlock();
        else
            cursor.joinPreviousEditBlock();
        first = false;
        change();
        cursor.endEditBlock();
    };
    QElapsedTimer slice;
    slice.start();
    QElapsedTimer took;
    int lines = 256;
    while (!document->isEmpty() && !m_ending) {  // the old text, from the end
        took.start();
        const int from = std::max(0, document->blockCount() - lines);
        edit([&] {
            cursor.setPosition(from == 0 ? 0 : document->findBlockByNumber(from).position());
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        });
        lines = NextSliceLines(lines, took.elapsed());
        BetweenSlices(slice);
    }
    // Taking a line out costs far less than putting one in: start small again.
    lines = 256;
    // The text stays UTF-8 until its slice goes in, in pieces freed as soon as they are in,
    // so the window's growing copy and the text it comes from are never both whole.
    std::size_t at = 0;
    int filled = 0;
    while (!pieces.empty() && !m_ending) {
        took.start();
        const std::string& piece = pieces.front();
        std::size_t end = at;
        for (int k = 0; k < lines && end < piece.size(); ++k) {
            end = piece.find('\n', end);
            end = end == std::string::npos ? piece.size() : end + 1;
            ++filled;
        }
        edit([&] {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QString::fromUtf8(piece.data() + at, static_cast<qsizetype>(end - at)));
        });
        at = end;
        if (at == piece.size()) {
            pieces.pop_front();
            at = 0;
        }
        lines = NextSliceLines(lines, took.elapsed());
        if (progress)
            progress(filled);
        BetweenSlices(slice);
    }
    document->setUndoRedoEnabled(true);
}

void TEditorForm::RunBeside(std::size_t bytes, const std::function<void()>& work,
                            const std::function<void()>& progress) {
    if (bytes < kBackgroundBytes) {
        work();
        if (progress)
            progress();
        return;
    }
    std::atomic<bool> done{false};
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(50);
    connect(&tick, &QTimer::timeout, &loop, [&] {
        if (progress)
            progress();
        if (done.load())
            loop.quit();
    });
    std::thread worker([&] {
        work();
        done.store(true);
    });
    tick.start();
    // The loop also ends early when the program is asked to end; the work is awaited anyway.
    if (!done.load())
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
    QString plain = PlainText();
    const auto before = std::make_shared<std::string>();
    LineProgress progress;
    std::function<void()> showProgress;
    const bool xml = command == LineCommand::BreakXmlLines;
    auto showCount = [this](std::size_t inserted, std::size_t lines) {
        m_countLine->setText(QString::number(inserted) + " lines inserted on " +
                             QString::number(lines) + " lines");
    };
    if (xml) {
        showProgress = [&] { showCount(progress.inserted.load(), progress.lines.load()); };
        showProgress();
        m_countLine->show();
    }
    TextPieces after;
    bool changed = false;
    RunBeside(static_cast<std::size_t>(plain.size()), [&] {
        *before = plain.toStdString();
        plain = QString();
        std::string result = ApplyLineCommand(command, *before, &progress);
        changed = result != *before;
        if (changed)
            after = CutIntoPieces(std::move(result));
    }, showProgress);
    // Until the window holds the result, the text before the command is the one to keep.
    m_busyText = before;
    if (changed) {
        // While the window takes the new text the count goes on with the lines it has.
        const std::size_t inserted = progress.inserted.load();
        ReplaceText(std::move(after), true, [&](int lines) {
            if (xml)
                showCount(inserted, static_cast<std::size_t>(lines));
        });
    }
    m_countLine->hide();
}

bool TEditorForm::FindFrom(int firstLine, const QString& text) {
    const QString wanted = text.toUpper();
    for (QTextBlock block = m_memo1->document()->findBlockByNumber(firstLine); block.isValid();
         block = block.next()) {
        if (!block.text().toUpper().contains(wanted))
            continue;
        QTextCursor cursor(block);
        m_memo1->setTextCursor(cursor);
        m_memo1->ensureCursorVisible();
        m_lastFindIndex = block.blockNumber();
        return true;
    }
    return false;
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
    const auto before = std::make_shared<std::string>(PlainText().toStdString());
    std::string text = *before;
    if (BlankNthSemicolon(text, n) == 0) {
        ShowMessage("No line has semicolon number " + answer + "; nothing was changed.");
        return;
    }
    m_busyText = before;
    ReplaceText(CutIntoPieces(std::move(text)), true);
}

void TEditorForm::ToggleSecondMemo() { m_memo2->setVisible(!m_memo2->isVisible()); }

void TEditorForm::ToggleKeyboard() { m_keyBoard->setVisible(!m_keyBoard->isVisible()); }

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

void TEditorForm::Print() {
    TPrintForm* printForm = m_options.printForm ? m_options.printForm() : nullptr;
    if (!printForm)
        return;
    PrintEngine& engine = printForm->Engine();
    const QString title = QFileInfo(EditorFile()).fileName();
    const QString text = m_memo1->toPlainText();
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

void TEditorForm::OpenMenu() {
    if (!m_options.menu)
        return;
    RunMenuCode(m_options.menu->ShowMenuPanel(0, 0, QStringLiteral("Editor"),
                                              QStringLiteral("P-116-134-135"), this));
}

void TEditorForm::RunMenuCode(int code) {
    if (code == 7) {
        Print();
    } else if (code == 9) {
        close();
    } else if (code == 116) {
        QString name = EditorFile();
        QString encoding = QStringLiteral("Default");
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
        if (!name.isEmpty())
            OpenFile(name);
    } else if (code == 135) {
        ToggleKeyboard();
    }
}

int TEditorForm::CurrentLine() const { return m_memo1->textCursor().blockNumber(); }

}  // namespace tavlesrv
