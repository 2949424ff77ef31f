#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "ui/frame/TDialogForm.h"

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace tavlesrv {

// The server settings dialog ("Oppsett av Zodizudaravar"): listen addresses and ports,
// HTTPS, start with the program, static files, the two root folders and the database
// account of FIRMA_SQL. Created hidden at start, shown modelessly from the server window's
// settings picture; fills its controls from the settings each time it is shown and saves
// them when it is closed. A port that is not an integer keeps it open (see OkClick).
class TConfigForm : public TDialogForm {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 842;
    static constexpr int kClientHeight = 526;
    static constexpr const char* kCaption = "Oppsett av Zodizudaravar";
    static constexpr const char* kHeader = "Oppsett for dokumenttenar";

    struct Options {
        // SpeedButton1 ("Firmaoppsett"); null: ShowCompanySetup.
        std::function<void()> showCompanySetup;
    };

    TConfigForm(const DialogContext& context, Options options, QWidget* parent = nullptr);
    explicit TConfigForm(const DialogContext& context, QWidget* parent = nullptr);

    // Shows the window without modality (a hidden window fills itself from the settings
    // first); a window already open is only brought to the front.
    void ShowSettings();

    // Saves every control (in the package's order) and closes the window. When a port is not
    // an integer the conversion error is shown, the keys before it stay written, the rest
    // is not written and the window stays open; returns false then.
    bool OkClick();
    void SpeedButton1Click();

    // Delphi's StrToInt, strict: an optional sign, then decimal digits or "$" and hex
    // digits, no blanks, within the 32-bit range.
    static std::optional<int> StrToInt(const QString& text);
    // The text of Delphi's conversion error for a text that is not an integer.
    static QString InvalidIntegerMessage(const QString& text);

    QLineEdit* ipadresse() const { return m_ipadresse; }
    QLineEdit* port() const { return m_port; }
    QLineEdit* sslipadresse() const { return m_sslipadresse; }
    QLineEdit* sslport() const { return m_sslport; }
    QCheckBox* SSLserver() const { return m_sslServer; }
    QCheckBox* StartServer() const { return m_startServer; }
    QCheckBox* WebServer() const { return m_webServer; }
    QLineEdit* RootFolder() const { return m_rootFolder; }
    QLineEdit* DataDocRoot() const { return m_dataDocRoot; }
    QLineEdit* tenar() const { return m_tenar; }
    QLineEdit* brukar() const { return m_brukar; }
    QLineEdit* passord() const { return m_passord; }
    QLineEdit* database() const { return m_database; }
    QCheckBox* blob() const { return m_blob; }
    QCheckBox* split() const { return m_split; }
    QToolButton* SpeedButton1() const { return m_speedButton1; }

protected:
    void CloseImageClick() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildConfigLayout();
    void FormShow();
    // Steps 1 to 7 of OkClick; false after a conversion error (already shown).
    bool SaveSettings();
    // PutSettingInt of the edit read as an integer; false (and the message) when it is not.
    bool PutPort(const char* key, const QLineEdit* edit);

    Options m_options;
    bool m_saved = false;          // OkClick has saved: the close that follows needs no second save
    bool m_programEnding = false;  // the main window has closed: no close may be refused

    QLineEdit* m_ipadresse = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_sslipadresse = nullptr;
    QLineEdit* m_sslport = nullptr;
    QCheckBox* m_sslServer = nullptr;
    QCheckBox* m_startServer = nullptr;
    QCheckBox* m_webServer = nullptr;
    QLineEdit* m_rootFolder = nullptr;
    QLineEdit* m_dataDocRoot = nullptr;
    QLineEdit* m_tenar = nullptr;
    QLineEdit* m_brukar = nullptr;
    QLineEdit* m_passord = nullptr;
    QLineEdit* m_database = nullptr;
    QCheckBox* m_blob = nullptr;
    QCheckBox* m_split = nullptr;
    QToolButton* m_speedButton1 = nullptr;
};

}  // namespace tavlesrv
