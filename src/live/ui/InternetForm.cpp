/*
 * Edits the telemetry link settings in a modal dialog: connection type (none, server or client),
 * port, address, and a skip count on a hidden advanced page. The constructor stops any running
 * connection, fills the edits from GlobalVariables->InternetDetails and syncs the panels through
 * RadioGroup1Click. BitBtn1Click either returns from the advanced page, or checks every number,
 * writes InternetDetails and the Internet settings section, applies the link and accepts. Type()
 * turns the radios into the stored ConnectionType codes 0, 1 and 2.
 */
#include "live/ui/InternetForm.h"

#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "live/ui/TelemetryLink.h"
#include "platform/Notifier.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace
{

// Parses the trimmed text as an int and gives nullopt for empty or non-numeric text, so callers
// can tell an unreadable entry from a real zero.
std::optional<int> WholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// What a TCP port can be; the edits' validator lets any run of digits through as unfinished.
constexpr int LowestPort = 1;
constexpr int HighestPort = 65535;

} // namespace

TInternetForm::TInternetForm(TTelemetryLink *link, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), FLink(link)
{
    setObjectName(QStringLiteral("InternetForm"));
    setWindowTitle(TelemetryText("Caption"));
    setModal(true);

    Panel1 = new QWidget(this);
    auto *types = new QGroupBox(TelemetryText("RadioGroup1"), Panel1);
    types->setObjectName(QStringLiteral("RadioGroup1"));
    None_Radio = new QRadioButton(TelemetryText("IDS_NONE"), types);
    Server_Radio = new QRadioButton(TelemetryText("IDS_SERVER"), types);
    Client_Radio = new QRadioButton(TelemetryText("IDS_CLIENT"), types);
    auto *typesLayout = new QVBoxLayout(types);
    // All three radios share one slot, which reads the checked button through Type() rather than
    // from the sender.
    for (QRadioButton *r : {None_Radio, Server_Radio, Client_Radio}) {
        typesLayout->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &TInternetForm::RadioGroup1Click);
    }
    // One validator serves both port edits. Its parent is the dialog, so it outlives both edits.
    auto *digits = new QIntValidator(LowestPort, HighestPort, this);
    Server_Panel = new QWidget(Panel1);
    Server_Panel->setObjectName(QStringLiteral("Server_Panel"));
    ServerPort_Edit = new QLineEdit(Server_Panel);
    ServerPort_Edit->setObjectName(QStringLiteral("ServerPort_Edit"));
    ServerPort_Edit->setValidator(digits);
    auto *serverLayout = new QFormLayout(Server_Panel);
    serverLayout->addRow(TelemetryText("IDS_PORT"), ServerPort_Edit);
    client_Panel = new QWidget(Panel1);
    client_Panel->setObjectName(QStringLiteral("client_Panel"));
    Address_Edit = new QLineEdit(client_Panel);
    Address_Edit->setObjectName(QStringLiteral("Address_Edit"));
    clientPort_Edit = new QLineEdit(client_Panel);
    clientPort_Edit->setObjectName(QStringLiteral("clientPort_Edit"));
    clientPort_Edit->setValidator(digits);
    auto *clientLayout = new QFormLayout(client_Panel);
    clientLayout->addRow(TelemetryText("IDS_ADDRESS"), Address_Edit);
    clientLayout->addRow(TelemetryText("IDS_PORT"), clientPort_Edit);
    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->addWidget(types);
    panelLayout->addWidget(Server_Panel);
    panelLayout->addWidget(client_Panel);

    Advanced_Panel = new QWidget(this);
    SkipCount_Edit = new QLineEdit(Advanced_Panel);
    SkipCount_Edit->setObjectName(QStringLiteral("SkipCount_Edit"));
    SkipCount_Edit->setValidator(new QIntValidator(0, 100, this));
    SpinUp_Btn = new QPushButton(QStringLiteral("▲"), Advanced_Panel);
    SpinDown_Btn = new QPushButton(QStringLiteral("▼"), Advanced_Panel);
    connect(SpinUp_Btn, &QPushButton::clicked, this, &TInternetForm::SpinUp);
    connect(SpinDown_Btn, &QPushButton::clicked, this, &TInternetForm::SpinDown);
    auto *advancedLayout = new QHBoxLayout(Advanced_Panel);
    advancedLayout->addWidget(new QLabel(TelemetryText("IDS_SKIPCOUNT"), Advanced_Panel));
    advancedLayout->addWidget(SkipCount_Edit);
    advancedLayout->addWidget(SpinUp_Btn);
    advancedLayout->addWidget(SpinDown_Btn);

    BitBtn1 = new QPushButton(TelemetryText("BitBtn1"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    Advanced_Btn = new QPushButton(TelemetryText("Advanced_Btn"), this);
    Advanced_Btn->setObjectName(QStringLiteral("Advanced_Btn"));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(Advanced_Btn, &QPushButton::clicked, this, &TInternetForm::Advanced_BtnClick);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Advanced_Btn);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(Advanced_Panel);
    layout->addLayout(buttons);

    // Opening the settings drops whatever connection runs.
    if (FLink)
        FLink->Deactivate();
    else if (GlobalVariables)
        GlobalVariables->InternetDetails.Active = 0;
    // Without a model, a default TInternetDetails fills the edits.
    const TInternetDetails d =
        GlobalVariables ? GlobalVariables->InternetDetails : TInternetDetails();
    SkipCount_Edit->setText(QString::number(d.SkipCount));
    Address_Edit->setText(d.Address);
    // Both port edits start with the one stored port. On OK only the edit for the chosen type is
    // read back.
    ServerPort_Edit->setText(QString::number(d.Port));
    clientPort_Edit->setText(QString::number(d.Port));
    // The dialog always opens on the main page.
    Advanced_Panel->hide();
    Panel1->show();
    (d.ConnectionType == 1   ? Server_Radio
     : d.ConnectionType == 2 ? Client_Radio
                             : None_Radio)
        ->setChecked(true);
    // Called directly because setChecked does not emit clicked. Without this call the panels and
    // the tick would not match the stored type.
    RadioGroup1Click();
}

int TInternetForm::Type() const
{
    // Server gives 1, client gives 2 and none gives 0, the same codes the constructor reads from
    // ConnectionType.
    return Server_Radio->isChecked() ? 1 : Client_Radio->isChecked() ? 2 : 0;
}

void TInternetForm::RadioGroup1Click()
{
    const int type = Type();
    Server_Panel->setVisible(type == 1);
    client_Panel->setVisible(type == 2);
    // The advanced page can only be reached while a connection type is chosen.
    Advanced_Btn->setVisible(type != 0);
    // SetInternetTick may be empty. When set, it is told whether any connection is chosen.
    if (SetInternetTick)
        SetInternetTick(type != 0);
}

void TInternetForm::Advanced_BtnClick()
{
    Panel1->hide();
    Advanced_Panel->show();
}

void TInternetForm::Spin(int step)
{
    // Unreadable text counts as 0, so "abc" plus one becomes 1. The clamp keeps 100 plus one at
    // 100 and 0 minus one at 0.
    const int value = WholeNumber(SkipCount_Edit->text()).value_or(0);
    SkipCount_Edit->setText(QString::number(std::clamp(value + step, 0, 100)));
}

bool TInternetForm::BitBtn1Click()
{
    // On the advanced page, OK only returns to the main page: nothing is checked or stored, and
    // true still comes back.
    if (!Advanced_Panel->isHidden()) {
        Advanced_Panel->hide();
        Panel1->show();
        return true;
    }
    TGlobalVariables *model = GlobalVariables;
    if (!model)
        return false;
    // Every number is checked before anything changes: a refused one leaves the settings as
    // they were and the dialog open.
    const int type = Type();
    const std::optional<int> skip = WholeNumber(SkipCount_Edit->text());
    // With type 0 no port is read. Port stays nullopt, which skips the range check, and the stored
    // port is kept.
    QLineEdit *portEdit = type == 1 ? ServerPort_Edit : type == 2 ? clientPort_Edit : nullptr;
    const std::optional<int> port = portEdit ? WholeNumber(portEdit->text()) : std::nullopt;
    // When both numbers are unreadable, the skip count is the one reported.
    QLineEdit *bad = !skip ? SkipCount_Edit : (portEdit && !port) ? portEdit : nullptr;
    if (bad) {
        Notifier().ShowError(QLatin1Char('\'') + bad->text() + QStringLiteral("' ") +
                             TelemetryText("IDS_NOTANUMBER"));
        return false;
    }
    // Refused here, naming the port: the link would only report the other PC as not running.
    if (port && (*port < LowestPort || *port > HighestPort)) {
        Notifier().ShowError(QLatin1Char('\'') + portEdit->text() + QStringLiteral("' ") +
                             TelemetryText("IDS_BADPORT"));
        return false;
    }
    // The edit lets three digits through; a count the relay would not use is refused, not
    // stored as another one.
    if (*skip < 0 || *skip > 100) {
        Notifier().ShowError(QLatin1Char('\'') + SkipCount_Edit->text() + QStringLiteral("' ") +
                             TelemetryText("IDS_BADSKIPCOUNT"));
        return false;
    }
    TInternetDetails &d = model->InternetDetails;
    d.Address = Address_Edit->text();
    d.SkipCount = *skip;
    // The countdown is cleared, so the new count applies from zero.
    d.SkipCountdown = 0;
    d.ConnectionType = uint8_t(type);
    if (port)
        d.Port = *port;
    // Four values go to the Internet section. With type 0, the unchanged port is written again.
    TRegistryRoutines::ReadWriteInteger(Sections::Internet, u"Type", false, RegWrite,
                                        d.ConnectionType);
    TRegistryRoutines::ReadWriteString(Sections::Internet, u"Address", false, RegWrite, d.Address);
    TRegistryRoutines::ReadWriteInteger(Sections::Internet, u"Port", false, RegWrite, d.Port);
    TRegistryRoutines::ReadWriteInteger(Sections::Internet, u"Skip Count", false, RegWrite,
                                        d.SkipCount);
    // Apply runs only after the model and the settings hold the new values.
    if (FLink)
        FLink->Apply();
    accept();
    return true;
}
