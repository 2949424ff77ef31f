#pragma once

#include <QString>
#include <functional>
#include <string>

#include "ui/frame/TDialogSizeableForm.h"
#include "ui/tools/EditorFile.h"
#include "ui/tools/EditorLineCommands.h"
#include "ui/tools/LineTextEdit.h"

class QAction;
class QFont;
class QMenu;
class QPlainTextEdit;
class QSlider;
class QSplitter;

namespace tavlesrv {

class TMenuPanelForm;
class TOnScreenKeyboard;
class TPrintForm;

// The plain-text editor: the text, a second text area beside it, an opacity slider, an
// on-screen keyboard and a context menu of line clean-up commands for data files from other
// systems.
class TEditorForm : public TDialogSizeableForm {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 1444;
    static constexpr int kDesignHeight = 933;

    struct Options {
        // The program's menu panel, opened by the menu picture; null: the picture does nothing.
        TMenuPanelForm* menu = nullptr;
        // The open dialog: the chosen file, empty when cancelled; null: QFileDialog.
        std::function<QString(const QString& current)> openDialog;
        // The save dialog, preset to the current file: false when cancelled, else the name and
        // the encoding name chosen; null: QFileDialog with the encodings as its filters.
        std::function<bool(QString& name, QString& encoding)> saveDialog;
        // The font dialog, started on the text's font: false when cancelled; null: QFontDialog.
        std::function<bool(QFont& font)> fontDialog;
        // The print window whose jobs print the text; null: printing does nothing.
        std::function<TPrintForm*()> printForm;
    };

    // Texts from this size on are worked on beside the window, which keeps repainting.
    static constexpr std::size_t kBackgroundBytes = std::size_t{1} << 20;

    explicit TEditorForm(const DialogContext& context, QWidget* parent = nullptr);
    TEditorForm(const DialogContext& context, Options options, QWidget* parent = nullptr);

    // The menu picture's menu ("Editor": print, save, open, keyboard) and what its chosen code
    // does.
    void OpenMenu();
    void RunMenuCode(int code);

    // The file being edited, for the whole process ("nyfil.txt" at start).
    static QString EditorFile();
    static void SetEditorFile(const QString& file);

    // Loads a file into the text; on failure an error box, and the old text stays.
    bool OpenFile(const QString& path);
    // Saves the text under path in the encoding the save dialog names ("Default": as read),
    // then path is the editor's file and the header says "(saved)". On failure an error box,
    // and the text and the old file stay.
    bool SaveFile(const QString& path, const QString& encodingName = QStringLiteral("Default"));

    // For the end of the program, where no one answers the save question: when the text has
    // changed since it was opened or saved, writes it to EditorFile + ".unsaved" (the file
    // itself is left alone) and returns a line saying where it went, or why it could not; ""
    // when there was nothing to keep. In the middle of a command that is the text the command
    // started from, which the window holds until the result replaces it at once.
    QString KeepUnsavedText();

    // The context menu's commands.
    void RunLineCommand(LineCommand command);
    void Search();
    void FindNext();
    void RemoveSemicolon();
    void ToggleSecondMemo();
    void ToggleKeyboard();
    void ChooseFont();
    // Menu code 7: the text on the printer, or with Ctrl held into a PDF file, titled with
    // the file's name.
    void Print();
    // The search without its question: the first line that holds text, case ignored.
    void SearchFor(const QString& text);

    int LastFindIndex() const { return m_lastFindIndex; }
    QString LastFindStr() const { return m_lastFindStr; }
    // The line the caret is on (0 = the first).
    int CurrentLine() const;

    LineTextEdit* Memo1() const { return m_memo1; }
    QPlainTextEdit* Memo2() const { return m_memo2; }
    QSlider* TrackBar1() const { return m_trackBar1; }
    QLabel* CountLine() const { return m_countLine; }
    QMenu* ContextMenu() const { return m_contextMenu; }
    TOnScreenKeyboard* KeyBoard() const { return m_keyBoard; }
    // True while a command works on a long text beside the window.
    bool Busy() const { return m_busy; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void WhiteMenuImageClick() override;

private:
    void BuildEditorLayout();
    void BuildContextMenu();
    QAction* AddCommand(const QString& caption, const QKeySequence& shortcut,
                        void (TEditorForm::*slot)());
    QAction* AddLineCommand(const QString& caption, LineCommand command);
    class BusyScope;
    bool FindFrom(int firstLine, const QString& text);
    // Runs work on a thread of its own while the window goes on repainting, calling progress
    // every 50 ms; small jobs run at once. Input to the texts waits until it is done, so the
    // work may read Memo1's text.
    void RunBeside(std::size_t bytes, const std::function<void()>& work,
                   const std::function<void()>& progress = {});
    void ApplyStoredFont();

    Options m_options;
    LineTextEdit* m_memo1 = nullptr;
    QPlainTextEdit* m_memo2 = nullptr;
    QSplitter* m_splitter = nullptr;
    QSlider* m_trackBar1 = nullptr;
    QLabel* m_countLine = nullptr;
    QMenu* m_contextMenu = nullptr;
    TOnScreenKeyboard* m_keyBoard = nullptr;
    bool m_busy = false;

    EditorText m_file;  // how the loaded file was encoded; its text lives in Memo1
    int m_lastFindIndex = 0;
    QString m_lastFindStr;
};

}  // namespace tavlesrv
