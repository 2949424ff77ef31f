#pragma once

#include <QColor>
#include <QWidget>
#include <chrono>
#include <string>

#include "net/TcpProbe.h"

class QLabel;
class QPushButton;

namespace tavlesrv {

// The connectivity check window: a borderless strip that says which server is being tried
// and, when asked, that no connection was possible (light red, with "O&k").
class TIPTestForm : public QWidget, public ProbeView {
    Q_OBJECT

public:
    static constexpr int kWidth = 435;
    static constexpr int kHeight = 53;
    static inline const QColor kCheckingColor{192, 192, 240};
    static inline const QColor kFailedColor{240, 160, 160};

    explicit TIPTestForm(QWidget* parent = nullptr);
    ~TIPTestForm() override;

    // ProbeTcp with this window; timeout zero: the system's connect time-out.
    int Probe(const std::string& host, int port, bool reportFailure,
              std::chrono::milliseconds timeout = std::chrono::milliseconds::zero());

    void BeginProbe(const std::string& text) override;
    void ReportFailure(const std::string& text) override;
    void EndProbe() override;

    QWidget* Panel1() const { return m_panel1; }
    QLabel* Label1() const { return m_label1; }
    QPushButton* OkKnapp() const { return m_okKnapp; }
    QColor PanelColor() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetPanelColor(const QColor& color);
    void Centre();
    void RestoreCursor();

    QWidget* m_panel1 = nullptr;
    QLabel* m_label1 = nullptr;
    QPushButton* m_okKnapp = nullptr;
    bool m_waitCursor = false;
};

}  // namespace tavlesrv
