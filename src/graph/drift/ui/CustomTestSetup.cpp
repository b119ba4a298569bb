/*
 * Builds the custom quick test dialog and moves values between a TCustomQuickTest and its edits.
 * The constructor lays out the speed rows, an acceleration-only panel with the end distance and
 * the end-speed-or-distance choice, and the Scan and Cancel buttons. Setup must run before the
 * dialog is shown: it stores the tag that ScanButtonClick reads back, fills the edits from
 * CustomTestEntryOf and shows the panel only for tag 0. ScanButtonClick hands the typed texts and
 * the shown entry to ValidateCustomTest, and only a record it returns replaces FRecord and accepts
 * the dialog.
 */
#include "graph/drift/ui/CustomTestSetup.h"

#include "graph/drift/DriftTexts.h"
#include "platform/Notifier.h"
#include "platform/widgets/NumericalEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TTKCustomTestSetup::TTKCustomTestSetup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TKCustomTestSetup"));
    setWindowTitle(DriftText("IDS_CUSTOMTEST"));
    auto *numbers = new QGridLayout;
    // Each number edit refuses a minus sign and carries the given object name.
    auto edit = [this](const char *name) {
        auto *e = new TNumericalEdit(this);
        e->setObjectName(QLatin1String(name));
        e->SetAllowNegative(false);
        return e;
    };
    StartSpeedEdit = edit("StartSpeedEdit");
    EndSpeedEdit = edit("EndSpeedEdit");
    StartLabel = new QLabel(this);
    EndLabel = new QLabel(this);
    numbers->addWidget(new QLabel(DriftText("IDS_STARTSPEED"), this), 0, 0);
    numbers->addWidget(StartSpeedEdit, 0, 1);
    numbers->addWidget(StartLabel, 0, 2);
    numbers->addWidget(new QLabel(DriftText("IDS_ENDSPEED"), this), 1, 0);
    numbers->addWidget(EndSpeedEdit, 1, 1);
    numbers->addWidget(EndLabel, 1, 2);

    AccelPanel = new QWidget(this);
    AccelPanel->setObjectName(QStringLiteral("AccelPanel"));
    auto *accel = new QGridLayout(AccelPanel);
    accel->setContentsMargins(0, 0, 0, 0);
    endDistanceEdit = edit("endDistanceEdit");
    DistanceLabel = new QLabel(AccelPanel);
    accel->addWidget(new QLabel(DriftText("IDS_ENDDISTANCE"), AccelPanel), 0, 0);
    accel->addWidget(endDistanceEdit, 0, 1);
    accel->addWidget(DistanceLabel, 0, 2);
    UseEndSpeed = new QRadioButton(DriftText("IDS_USEENDSPEED"), AccelPanel);
    UseEndDistance = new QRadioButton(DriftText("IDS_USEENDDISTANCE"), AccelPanel);
    // Both radio buttons share AccelPanel as parent, so they exclude each other; end speed starts
    // checked so one of them is on before Setup picks from the record.
    UseEndSpeed->setChecked(true);
    accel->addWidget(UseEndSpeed, 1, 0, 1, 3);
    accel->addWidget(UseEndDistance, 2, 0, 1, 3);

    ScanButton = new QPushButton(DriftText("IDS_SCAN"), this);
    ScanButton->setObjectName(QStringLiteral("ScanButton"));
    ScanButton->setDefault(true);
    auto *cancel = new QPushButton(DriftText("IDS_CANCEL"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(ScanButton, &QPushButton::clicked, this, &TTKCustomTestSetup::ScanButtonClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ScanButton);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(numbers);
    layout->addWidget(AccelPanel);
    layout->addLayout(buttons);
    // A fixed-size layout lets the dialog shrink when Setup hides AccelPanel for a deceleration.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TTKCustomTestSetup::Setup(int tag, const TCustomQuickTest &record, const QString &U,
                               const QString &D)
{
    // Kept as a dynamic property that ScanButtonClick reads back; without a Setup call it reads as
    // 0 and the dialog scans as an acceleration.
    setProperty("Tag", tag);
    FRecord = record;
    FShown = CustomTestEntryOf(record, tag == 0);
    StartSpeedEdit->setText(FShown.StartSpeed);
    EndSpeedEdit->setText(FShown.EndSpeed);
    StartLabel->setText(U);
    EndLabel->setText(U);
    DistanceLabel->setText(D);
    const bool accel = tag == 0;
    AccelPanel->setVisible(accel);
    if (accel) {
        // A deceleration leaves the hidden distance edit and radio buttons as they were.
        endDistanceEdit->setText(FShown.EndDistance);
        (FShown.UseEndDistance ? UseEndDistance : UseEndSpeed)->setChecked(true);
    }
}

void TTKCustomTestSetup::ScanButtonClick()
{
    const bool accel = property("Tag").toInt() == 0;
    QString message;
    const std::optional<TCustomQuickTest> record =
        ValidateCustomTest({StartSpeedEdit->text(), EndSpeedEdit->text(), endDistanceEdit->text(),
                            UseEndDistance->isChecked(), FShown.Shown},
                           accel, message);
    if (!record) {
        // On a failed check the dialog stays open with the entries as typed, so they can be
        // corrected.
        Notifier().ShowInfo(message.trimmed());
        return;
    }
    FRecord = *record;
    accept();
}
