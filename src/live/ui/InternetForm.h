#pragma once
// The telemetry connection settings: connection type (none, server, client), the server's port
// or the address and port to connect to, and under "Advanced" the skip count. Opening it drops
// any running connection; OK stores the choice under "\Options\Internet" and starts it.
#include <QDialog>

#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class TTelemetryLink;

class TInternetForm final : public QDialog
{
    Q_OBJECT
public:
    // `link` may be null (nothing to drop or start).
    TInternetForm(TTelemetryLink *link, QWidget *parent = nullptr);

    // The "Internet Connection" tick follows the type chosen.
    std::function<void(bool ticked)> SetInternetTick;

    // OK: on the advanced page back to the main one; else store, start and close. False when a
    // number was refused (the dialog stays open).
    bool BitBtn1Click();
    void Advanced_BtnClick();
    void RadioGroup1Click();
    void SpinUp() { Spin(+1); }
    void SpinDown() { Spin(-1); }

    // Components.
    QWidget *Panel1 = nullptr;
    QRadioButton *None_Radio = nullptr;
    QRadioButton *Server_Radio = nullptr;
    QRadioButton *Client_Radio = nullptr;
    QWidget *Server_Panel = nullptr;
    QLineEdit *ServerPort_Edit = nullptr;
    QWidget *client_Panel = nullptr;
    QLineEdit *Address_Edit = nullptr;
    QLineEdit *clientPort_Edit = nullptr;
    QWidget *Advanced_Panel = nullptr;
    QLineEdit *SkipCount_Edit = nullptr;
    QPushButton *SpinUp_Btn = nullptr;
    QPushButton *SpinDown_Btn = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *Advanced_Btn = nullptr;

protected:
    // The dialog is left with OK only.
    void reject() override {}

private:
    void Spin(int step);
    int Type() const;

    TTelemetryLink *FLink;
};
