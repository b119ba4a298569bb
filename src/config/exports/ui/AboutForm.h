#pragma once
// The About window: program name and version, the PC's details, the maker's contact links and
// the credits (Shift and a right click on the product picture).
#include <QWidget>

class QLabel;
class QTimer;
class TLinkLabel;
class TShell;

class TAboutForm : public QWidget
{
    Q_OBJECT
public:
    explicit TAboutForm(TShell &shell, QWidget *parent = nullptr);

    // Centred on the monitor that holds the main window, shown without being modal.
    void ShowOnMainMonitor();
    void MailLinkClick();
    // Texts in the current interface language (also when it changes).
    void Retranslate();
    // True while the credits roll.
    bool CreditsRunning() const;

    QLabel *Image1 = nullptr;
    QLabel *WinVer_Label = nullptr;
    QLabel *CPUSpeed_Label = nullptr;
    QLabel *CPUType_Label = nullptr;
    QLabel *TotalMem_Label = nullptr;
    QLabel *FreeMem_Label = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *MailLink = nullptr;
    TLinkLabel *WebLink = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void StartCredits();

    TShell &FShell;
    QWidget *FPanel = nullptr;
    QTimer *FCredits = nullptr;
    int FStep = 0;
    QString FMailAddress;
};
