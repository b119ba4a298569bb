/*
 * The set-up window of the DAXO II family. The constructor builds the form, the shared setup
 * pages, the toolbar and the GPS frame, sets the window texts and wires every edit straight into
 * the FSetup.Info model. FirstShow fills the pages and the set-up tab, reads the engine smoothing
 * and shows the dual-antenna information. ReloadFromModel fills the widgets again after the model
 * changes. BeforeWrite sends the smoothing levels back to the engine, and CloseQueryExtra refuses
 * to close while the serial-rate warning shows. The FFilling flag is set during each fill so that
 * the slots neither write back to the model nor warn.
 */
#include "setup/ui/DAXOIISetup.h"
#include "ui_DAXOIISetup.h"

#include "setup/ui/ChannelGrid.h"
#include "setup/ui/GPSFrame.h"
#include "setup/ui/SetupPages.h"
#include "setup/ui/SetupWindowTexts.h"

#include "core/model/GlobalVariables.h"
#include "core/model/LoggerType.h"
#include "setup/LoggerSetup.h"
#include "setup/OutputBlocks.h"

#include "platform/Notifier.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QMenu>
#include <QProgressBar>
#include <QSpinBox>

namespace
{
// Engine codes 2, 4, 5 and 6. For these engines OptimisationClicked sends $JTAU commands, and
// InitialiseSetupTab swaps the base-station item for the SX2 base-station menu.
bool EngineTakesJTAU(uint8_t engine)
{
    return engine == 2 || engine == 4 || engine == 5 || engine == 6;
}
} // namespace

// Only widgets, texts and connections are set up here. The grids, the set-up tab and the
// optimisation choice are shown later, by FirstShow.
TDAXOIISetup_Form::TDAXOIISetup_Form(TLoggerSetup &setup, TDAXOType &type, QWidget *parent)
    : TDAXOSetupBase(setup, type, parent), FForm(std::make_unique<Ui::DAXOIISetup_Form>()),
      FPages(nullptr)
{
    FForm->setupUi(this);
    FormCreate();
    // The pages share this window's setup and type, and their log-rate list comes from the unit
    // type.
    FPages = new TSetupPages(*this, FSetup, FType, true);
    FPages->Create(LogRateItems(FType.UnitType));
    CreateRamToolbar();
    FGPS = new TGPS_Frame(FSetup, FType, this);
    // The GPS frame goes at the top of the GPS panel. The panel's layout must be a box layout,
    // because the cast result is used without a check.
    qobject_cast<QBoxLayout *>(FForm->GPS_Panel->layout())->insertWidget(0, FGPS);
    // The callback reads the label each time it is called, so the frame sees any revision text set
    // after construction.
    FGPS->GPSRevisionText = [this] { return FForm->GPSRevision_Label->text(); };
    // The output settings travel with the logger options a configuration file saves.
    if (FType.LoggerFamily != 3 && FType.FirmwareRevision >= 6)
        ReadOutputBlocks();
    Ui::DAXOIISetup_Form &f = *FForm;

    f.DXSXSL_SerialOP_GroupBox->setTitle(SetupWindowText("IDS_SERIALOUTPUT"));
    f.DXSXSLSerialRate_Label->setText(SetupWindowText("IDS_SERIALRATE_LABEL"));
    f.DXSXSLSerialRateWarning_Label->setText(SetupWindowText("IDS_SERIALRATE_WARNING"));
    f.GPSOptimisation_RadioGroup->setTitle(SetupWindowText("IDS_GPSOPTIMISATION"));
    f.GPSNormal_Radio->setText(SetupWindowText("IDS_GPSNORMAL"));
    f.GPSHighDynamics_Radio->setText(SetupWindowText("IDS_GPSHIGHDYNAMICS"));
    f.GPSLowDynamics_Radio->setText(SetupWindowText("IDS_GPSLOWDYNAMICS"));
    f.KalmanFilter_GroupBox->setTitle(SetupWindowText("IDS_KALMANFILTER"));
    f.AccelSmoothGroupBox->setTitle(SetupWindowText("IDS_SMOOTHING"));
    f.LatAccLabel->setText(SetupWindowText("IDS_LATACCSMOOTH"));
    f.LongAccLabel->setText(SetupWindowText("IDS_LONGACCSMOOTH"));
    // The spin boxes hold 1 to 255 only, so every value they give is one the engine takes.
    connect(f.LatAccSmooth, &QSpinBox::valueChanged, this, [this](int value) {
        // Index 2 holds the lateral level and index 3 the longitudinal one. Indexes 0 and 1 are
        // only ever read from the engine and written back.
        FSetup.Info.FSetupTabInfo.FGPS.FSmoothLevels[2] = uint8_t(value);
    });
    connect(f.LongAccSmooth, &QSpinBox::valueChanged, this, [this](int value) {
        FSetup.Info.FSetupTabInfo.FGPS.FSmoothLevels[3] = uint8_t(value);
    });
    f.Velocity_Label->setText(SetupWindowText("IDS_SPEEDLEVEL"));
    f.Position_Label->setText(SetupWindowText("IDS_POSITIONLEVEL"));

    // Only SX/SL unit types get the serial-rate list, the log-rate warning text, the identifier
    // box texts and a visible serial group.
    if (IsSXSL()) {
        // Each item keeps its rate code as item data. Its text is what ShowSerialRateWarning
        // parses as a number.
        for (const TRateItem &item : SerialRateItems(FType.UnitType))
            f.DXSXSLSerialRate_ComboBox->addItem(item.Text, item.Number);
        // Unit type 48 puts "10" and type 62 puts "5" in place of every "20" in the log-rate
        // warning. For example, type 62 turns a "20" in the text into "5". Other unit types keep
        // the text as it is.
        const QString fastest = FType.UnitType == 48   ? QStringLiteral("10")
                                : FType.UnitType == 62 ? QStringLiteral("5")
                                                       : QString();
        if (!fastest.isEmpty())
            f.LogRateWarning_Label->setText(
                f.LogRateWarning_Label->text().replace(QStringLiteral("20"), fastest));
        // The check boxes are named from 1 upward, and each one must exist, since findChild's
        // result is used without a check.
        for (int i = 1; i <= TSetupCAN::TxIdentCount; ++i)
            findChild<QCheckBox *>(QStringLiteral("CANTxIdent%1_CheckBox").arg(i))
                ->setText(SetupWindowText("IDS_XTDID"));
        // Unit types 36 and 50 hide the serial group. Its hidden state then gates the warning in
        // the slots below and in ShowSXSLExtendedAndSerialRate.
        f.DXSXSL_SerialOP_GroupBox->setVisible(FType.UnitType != 36 && FType.UnitType != 50);
    }

    // While the pages are filled the serial box may still show another rate than the model's:
    // the fill checks the warning itself once both boxes show the model.
    connect(FPages, &TSetupPages::LogRateChanged, this, [this] {
        // isHidden is used rather than isVisible, because before the window is first shown every
        // widget reports not visible, while isHidden reports only an explicit hide.
        if (!FFilling && !FForm->DXSXSL_SerialOP_GroupBox->isHidden())
            SerialRateChanged();
    });
    // Changes made in code reach this slot too, unless they are blocked, as ShowModelSerialRate
    // blocks them.
    connect(f.DXSXSLSerialRate_ComboBox, &QComboBox::currentIndexChanged, this,
            [this] { SerialRateChanged(); });
    // The slot gets a 0-based index, while the box names are 1-based.
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i)
        connect(findChild<QCheckBox *>(QStringLiteral("CANTxIdent%1_CheckBox").arg(i + 1)),
                &QCheckBox::clicked, this,
                [this, i](bool ticked) { TxCheckBoxClicked(i, ticked); });
    // The button ids 0 to 2 equal the stored FOptimisation values, so button(FOptimisation) finds
    // the matching radio. The group is owned by the window.
    auto *optimisation = new QButtonGroup(this);
    optimisation->addButton(f.GPSNormal_Radio, 0);
    optimisation->addButton(f.GPSHighDynamics_Radio, 1);
    optimisation->addButton(f.GPSLowDynamics_Radio, 2);
    // idClicked fires only on clicks, not on setChecked, so filling never sends a command to the
    // engine.
    connect(optimisation, &QButtonGroup::idClicked, this, &TDAXOIISetup_Form::OptimisationClicked);
    // Each bar stores its own level only: the fill sets the bars one at a time, and the bar
    // not yet set would put its stale level over the model's.
    connect(f.Velocity_TrackBar, &QSlider::valueChanged, this, [this](int value) {
        FSetup.Info.FSetupTabInfo.FGPS.SetKalmanVelocityLevel(uint8_t(value));
        // KalmanChanged stores the new CAN limits even while filling, and it warns only outside a
        // fill.
        KalmanChanged();
    });
    connect(f.Position_TrackBar, &QSlider::valueChanged, this, [this](int value) {
        FSetup.Info.FSetupTabInfo.FGPS.SetKalmanPositionLevel(uint8_t(value));
        KalmanChanged();
    });
}

// The destructor is defined here, where Ui::DAXOIISetup_Form is complete, so that the unique_ptr
// can delete it.
TDAXOIISetup_Form::~TDAXOIISetup_Form() = default;

TChannelGridModel *TDAXOIISetup_Form::StandardModel() const
{
    return FPages->StandardModel();
}

TChannelGridModel *TDAXOIISetup_Form::ModuleModel(int slot) const
{
    return FPages->ModuleModel(slot);
}

bool TDAXOIISetup_Form::HasUnreadableFields() const
{
    return FPages->HasUnreadableFields();
}

void TDAXOIISetup_Form::FirstShow()
{
    // FFilling stays set until every page is filled, so valueChanged slots fired by the fill store
    // nothing stale and raise no warnings. The channel loading is shown once, at the end.
    FFilling = true;
    InitialisePages();
    InitialiseSetupTab();
    FPages->InitialiseChannelGrids();
    // Logger family 8 gets no module tabs.
    if (FType.LoggerFamily != 8)
        FPages->BuildModuleTabs();
    // A stored value outside 0 to 2 finds no button, and the group is then left without a checked
    // radio.
    const int optimisation = FSetup.Info.FSetupTabInfo.FGPS.FOptimisation;
    if (QAbstractButton *item = FForm->GPSNormal_Radio->group()->button(optimisation))
        item->setChecked(true);
    const uint8_t engine = FType.GPSEngine;
    // These are the same engines that EngineTakesJTAU lists. On non-SX/SL units with firmware
    // revision above 30, the smoothing box is shown and its levels are read from the logger.
    if ((engine == 2 || engine == 4 || engine == 5 || engine == 6) && FType.FirmwareRevision > 30 &&
        !IsSXSL()) {
        FForm->AccelSmoothGroupBox->show();
        TransferSmoothing(true);
    }
    // Only unit types 41 and 58 show the dual-antenna box. It runs after the optimisation radio is
    // checked, because its velocity line quotes that radio's text.
    if (FType.UnitType == 41 || FType.UnitType == 58)
        ShowDualAntennaInfo();
    FFilling = false;
    ShowChannelLoading();
}

void TDAXOIISetup_Form::TransferSmoothing(bool read)
{
    // Reading (read true) fills FSmoothLevels from the four bytes at this address. Writing sends
    // all four model bytes back. A log line is written before either transfer.
    constexpr uint32_t SmoothingAddress = 178;
    std::array<uint8_t, 4> &levels = FSetup.Info.FSetupTabInfo.FGPS.FSmoothLevels;
    FSetup.WriteSetupLogLine(QString());
    FSetup.WriteSetupLogLine(QStringLiteral("Get GPS Smooth Levels"));
    if (read) {
        const QByteArray bytes = FSetup.Link().ReadMemory(SmoothingAddress, 4);
        // BeforeWrite writes back only when this read returned all four bytes.
        FSmoothingRead = bytes.size() == 4;
        // Without the engine's first two bytes nothing can be written back, so nothing the
        // user sets here would reach the engine.
        FForm->AccelSmoothGroupBox->setEnabled(FSmoothingRead);
        // After a short read the model levels stay as they were, and the disabled box lets the
        // user change nothing.
        if (!FSmoothingRead)
            return;
        for (int i = 0; i < 4; ++i)
            levels[size_t(i)] = uint8_t(bytes[i]);
        // The spin boxes are blocked while the read levels are shown, so their slots do not store
        // the values a second time.
        const QSignalBlocker lateral(FForm->LatAccSmooth);
        const QSignalBlocker longitudinal(FForm->LongAccSmooth);
        FForm->LatAccSmooth->setValue(levels[2]);
        FForm->LongAccSmooth->setValue(levels[3]);
        // A 0 the engine holds shows as the spin boxes' lowest level, 1: the close writes
        // what is shown.
        levels[2] = uint8_t(FForm->LatAccSmooth->value());
        levels[3] = uint8_t(FForm->LongAccSmooth->value());
        return;
    }
    // Bytes 0 and 1 go back exactly as they were read, and bytes 2 and 3 as the spin boxes last
    // set them.
    const QByteArray bytes(reinterpret_cast<const char *>(levels.data()), 4);
    if (!FSetup.Link().WriteMemory(SmoothingAddress, bytes))
        Notifier().ShowError(SetupWindowText("IDS_ACCELSMOOTHERROR"));
}

void TDAXOIISetup_Form::BeforeWrite()
{
    // A failed write is reported and the set-up write goes on.
    if (!FForm->AccelSmoothGroupBox->isHidden() && FSmoothingRead)
        TransferSmoothing(false);
}

// Each memory read that returns fewer bytes than asked leaves its label with the text it already
// had. SingleAt takes a float at the given byte offset.
void TDAXOIISetup_Form::ShowDualAntennaInfo()
{
    Ui::DAXOIISetup_Form &f = *FForm;
    TSetupLink &link = FSetup.Link();
    const QString blank = QStringLiteral(" ");
    // Two decimals are shown, so 1.5 is shown as "1.50".
    auto number = [](float value) { return QString::number(double(value), 'f', 2); };
    auto angle = [&](const char *id, float value) {
        return SetupWindowText(id) + blank + number(value) + blank + SetupWindowText("IDS_DEGREES");
    };
    auto separation = [&](float value) {
        return SetupWindowText("IDS_SEPARATION") + blank + number(value) + blank +
               SetupWindowText("IDS_METRES");
    };
    // A missing byte counts as not swapped.
    auto swapped = [](const QByteArray &bytes, int at) {
        return SetupWindowText(bytes.size() > at && bytes[at] != 0 ? "IDS_ANTENNASWAPPED"
                                                                   : "IDS_ANTENNANOTSWAPPED");
    };
    // There is no size check here. Each caller calls it only after checking the read's length.
    auto level = [](const QByteArray &bytes, int at) {
        return SetupWindowText(uint8_t(bytes[at]) == 255 ? "IDS_LEVELYES" : "IDS_LEVELNO");
    };
    // Type 58 has a second engine, reached as engine 1.
    const bool second = FType.UnitType == 58;

    // Box 3 takes the place of box 2 for these units.
    f.GroupBox3->show();
    f.GroupBox2->hide();
    QByteArray bytes = link.ReadMemory(203, 4);
    if (bytes.size() == 4)
        f.HeadingOffset_Label->setText(angle("IDS_SLIPOFFSET", SingleAt(bytes, 0)));
    bytes = link.ReadMemory(1340, 4);
    if (bytes.size() == 4)
        f.Seperation_Label->setText(separation(SingleAt(bytes, 0)));
    f.SwapAntenna_Label->setText(swapped(link.ReadMemory(1348, 1), 0));
    bytes = link.ReadMemory(1349, 9);
    // Only a full nine-byte read fills these lines. The velocity line shows the optimisation
    // group's title and the checked radio's text, the float at offset 4 gives the slip smoothing,
    // and byte 8 gives the level. A short read shows dashes and an unknown level instead.
    if (bytes.size() == 9) {
        QAbstractButton *chosen = f.GPSNormal_Radio->group()->checkedButton();
        f.VelSmooth_Label->setText(f.GPSOptimisation_RadioGroup->title() + QStringLiteral(" - ") +
                                   (chosen ? chosen->text() : QString()));
        f.SlipSmooth_Label->setText(SetupWindowText("IDS_DXSSLSLIPSMOOTH") + blank +
                                    number(SingleAt(bytes, 4)));
        f.Level_Label->setText(level(bytes, 8));
    } else {
        f.VelSmooth_Label->setText(SetupWindowText("IDS_DXSSLVELSMOOTH") + QStringLiteral(" ----"));
        f.SlipSmooth_Label->setText(SetupWindowText("IDS_DXSSLSLIPSMOOTH") +
                                    QStringLiteral(" ----"));
        f.Level_Label->setText(SetupWindowText("IDS_LEVELUNKNOWN"));
    }

    // When no version can be parsed from the firmware string, the whole version-dependent part is
    // skipped, engine queries included.
    const std::optional<QString> version = DualAntennaVersion(FType.FirmwareVersion);
    // Type 58 needs 01.02.0000 or newer, and the other units need 01.01.0188 or newer, for the
    // pitch offset and gyro lines.
    const bool newEnough =
        version && VersionAtLeast(*version, second ? QStringLiteral("01.02.0000")
                                                   : QStringLiteral("01.01.0188"));
    if (version) {
        if (newEnough) {
            f.PitchOffset_Label->show();
            bytes = link.ReadMemory(211, 4);
            if (bytes.size() == 4)
                f.PitchOffset_Label->setText(angle("IDS_PITCHOFFSET", SingleAt(bytes, 0)));
            f.Gyro_Label->show();
            bytes = link.ReadMemory(1361, 1);
            f.Gyro_Label->setText(SetupWindowText(
                bytes.size() == 1 && bytes[0] != 0 ? "IDS_GYROENABLED" : "IDS_GYRONOTENABLED"));
        }
        // Fields 8 and 2 of engine 0's reply are shown. QStringList::value returns an empty string
        // for any field that is missing, so a short reply shows blanks.
        const QStringList fields =
            EngineReplyFields(link.SendEscapedText(QStringLiteral("$JI\r"), 0));
        f.GPSRevision_Label2->setText(f.GPSRevision_Label->text() + blank + fields.value(8) +
                                      QStringLiteral(" (") + fields.value(2) + QLatin1Char(')'));
        if (second) {
            // The second engine answers slowly: the progress label says what is awaited.
            const TSetupFeedback feedback = FSetup.Feedback();
            auto step = [&feedback](const char *id) {
                if (feedback.StepText)
                    feedback.StepText(SetupWindowText(id));
            };
            step("IDS_REQUESTGPS2REVISION");
            const QStringList revision =
                EngineReplyFields(link.SendEscapedText(QStringLiteral("$JT\r"), 1));
            step("IDS_REQUESTGPS2INFO");
            const QStringList info =
                EngineReplyFields(link.SendEscapedText(QStringLiteral("$JI\r"), 1));
            f.GPS2Version->setText(SetupWindowText("IDS_REVISION") + blank + revision.value(2) +
                                   blank + blank + info.value(8) + QStringLiteral(" (") +
                                   info.value(2) + QLatin1Char(')'));
            // The second roll offset follows the pitch offset label's shown state.
            f.Roll2Offset->setVisible(!f.PitchOffset_Label->isHidden());
            // In this 23-byte block, offset 0 gives the swap flag, 1 the heading offset, 9 the
            // level, 11 the separation and 19 the roll smoothing.
            bytes = link.ReadMemory(1362, 23);
            if (bytes.size() == 23) {
                f.SwapAntenna2->setText(swapped(bytes, 0));
                f.Heading2Offest->setText(angle("IDS_SLIPOFFSET", SingleAt(bytes, 1)));
                f.Separation2->setText(separation(SingleAt(bytes, 11)));
                f.Level2->setText(level(bytes, 9));
                f.RollSmooth->setText(SetupWindowText("IDS_ROLLSMOOTH") + blank +
                                      number(SingleAt(bytes, 19)));
            }
            bytes = link.ReadMemory(215, 4);
            if (bytes.size() == 4)
                f.Roll2Offset->setText(angle("IDS_ROLLOFFSET", SingleAt(bytes, 0)));
        }
        // Pitch smoothing is shown on type 58 whatever its firmware version, and on other units
        // only from the version checked above.
        if ((second || newEnough)) {
            f.PitchSmooth_Label->show();
            bytes = link.ReadMemory(1377, 4);
            if (bytes.size() == 4)
                f.PitchSmooth_Label->setText(SetupWindowText("IDS_PITCHSMOOTH") + blank +
                                             number(SingleAt(bytes, 0)));
        }
    }
    f.PerformColdStart2_Label->setText(SetupWindowText("IDS_PERFORMCOLDSTART"));
    // The second box's cold-start line follows the first box's line.
    f.PerformColdStart2_Label->setVisible(!f.PerformColdStart_Label->isHidden());
    if (second) {
        // Two engines side by side, each with its own numbered box.
        const QString caption = SetupWindowText("IDS_GPSINFO");
        f.GroupBox3->setTitle(caption + QStringLiteral(" 1"));
        f.GroupBox4->setTitle(caption + QStringLiteral(" 2"));
        f.GroupBox4->show();
    } else {
        f.GroupBox3->setTitle(SetupWindowText("IDS_GPSINFO"));
    }
}

void TDAXOIISetup_Form::ReloadFromModel()
{
    Ui::DAXOIISetup_Form &f = *FForm;
    const TSetupTabInfo &tab = FSetup.Info.FSetupTabInfo;
    FFilling = true;
    // The Kalman levels first: the gauge's maximum depends on the CAN channels they leave.
    if (IsSXSL()) {
        f.Velocity_TrackBar->setValue(tab.FGPS.FKalmanVelocityLevel);
        f.Position_TrackBar->setValue(tab.FGPS.FKalmanPositionLevel);
        // The serial box is set with its signals blocked, so only the explicit SetSerialRate below
        // stores its rate.
        ShowModelSerialRate();
        // A file saved on a unit with faster rates can hold a code this unit's list lacks: the
        // box then shows another rate, and what it shows is what the close must write (or
        // refuse, when it is above the log rate).
        if (f.DXSXSLSerialRate_ComboBox->currentIndex() >= 0)
            FSetup.Info.FSetupTabInfo.FLog.SetSerialRate(
                uint8_t(f.DXSXSLSerialRate_ComboBox->currentData().toInt()));
    }
    // The pages are reloaded before the identifier flags and the warning, so the warning compares
    // against the reloaded log rate.
    FPages->Reload();
    // A configuration file may have brought other identifier flags.
    ShowSXSLExtendedAndSerialRate();
    // The checked id is taken before the change, so the comparison below can tell when the file's
    // level differs from the one shown.
    const int shown = f.GPSNormal_Radio->group()->checkedId();
    const int optimisation = tab.FGPS.FOptimisation;
    if (QAbstractButton *item = f.GPSNormal_Radio->group()->button(optimisation)) {
        item->setChecked(true);
        // The close reads the optimisation back from the engine: a file's value the engine
        // never got would be replaced there. setChecked does not click, so send it as a
        // click would.
        if (FType.LoggerFamily == 0 && optimisation != shown)
            OptimisationClicked(optimisation);
    }
    FFilling = false;
}

void TDAXOIISetup_Form::InitialisePages()
{
    FForm->CAN_Pagecontrol->setCurrentIndex(0);
    FPages->ShowClocks(FSetup.Info.FInfoTabInfo.FPCClock);
    const int32_t unit = FType.UnitType;
    const bool allBoxes = unit == 36 || unit == 41 || unit == 58;
    const bool fiveBoxes = allBoxes || unit == 39 || unit == 48 || unit == 50 || unit == 62;
    for (int i = 1; i <= TSetupCAN::TxIdentCount; ++i) {
        const bool box = i <= 5 ? fiveBoxes : allBoxes;
        findChild<QCheckBox *>(QStringLiteral("CANTxIdent%1_CheckBox").arg(i))->setVisible(box);
        findChild<QLabel *>(QStringLiteral("CANTxIdent%1_Label").arg(i))
            ->setVisible(i <= 5 && !fiveBoxes);
        // Only the units with all boxes show the edits from identifier 6 onward.
        if (i >= 6)
            FPages->TxEdit(i - 1)->setVisible(allBoxes);
    }
}

void TDAXOIISetup_Form::InitialiseSetupTab()
{
    Ui::DAXOIISetup_Form &f = *FForm;
    TSetupTabInfo &tab = FSetup.Info.FSetupTabInfo;
    const int32_t unit = FType.UnitType;
    if (IsSXSL()) {
        // The SX/SL layout has no power-supply, health, synchronise or time/date items.
        f.DAXOPowerSupply_Label->hide();
        // These units have no battery to report: the line names the GPS engine instead.
        const QString reply = FSetup.Link().SendEscapedText(QStringLiteral("$JI\r"), 0);
        if (!reply.isEmpty())
            f.IntBatt_Label->setText(GPSEngineSerialText(reply));
        f.KalmanFilter_GroupBox->show();
        // These setValue calls run the track-bar slots, which store the levels and the CAN limits.
        // The limit warning itself is skipped while filling.
        f.Velocity_TrackBar->setValue(tab.FGPS.FKalmanVelocityLevel);
        f.Position_TrackBar->setValue(tab.FGPS.FKalmanPositionLevel);
        f.Health_Item->hide();
        f.Synchronise_Item->hide();
        f.TimeDate_Frame1->hide();
        ShowModelSerialRate();
    } else {
        bool unknownFamily = false;
        if (DXIIFirmwareOld(FType.FirmwareVersion, FType.LoggerFamily, unknownFamily))
            Notifier().ShowInfo(SetupWindowText("IDS_OLDFW") + QStringLiteral(" DAXO II - ") +
                                FType.SerialNumber + QLatin1Char(' ') +
                                SetupWindowText("IDS_OLDFW2") + QStringLiteral("\r\n") +
                                SetupWindowText("IDS_CHECKWEBSITE"));
    }
    FPages->FillLoggingAndCAN();
    // The engine's own smoothing replaces the Kalman items on most engines, and the engines
    // that take J commands choose their base-station accuracy.
    const uint8_t engine = FType.GPSEngine;
    // The Kalman menu is hidden on SX/SL units, on family 8 and for engines 1, 2, 4 and 5. Engine
    // 6 shows it only on units 41 and 58. For example, engine 6 on unit 39 hides it, while engine
    // 3 shows it.
    const bool kalman = !IsSXSL() && FType.LoggerFamily != 8 && engine != 1 && engine != 2 &&
                        engine != 4 && engine != 5 && !(engine == 6 && unit != 41 && unit != 58);
    TGPS_Frame::SetMenuVisible(FGPS->KalmanMenu(), kalman);
    if (EngineTakesJTAU(engine)) {
        FGPS->EnableBaseStationItem()->setVisible(false);
        FGPS->SX2BaseStation()->menuAction()->setVisible(true);
    }
    if (unit == 50) {
        // This unit logs nothing itself.
        findChild<QAction *>(QStringLiteral("channels_Item"))->setVisible(false);
        findChild<QAction *>(QStringLiteral("Logging_Item"))->setVisible(false);
        // The info page is shown, because the channel and logging pages are hidden on this unit.
        ShowPage(findChild<QAction *>(QStringLiteral("Info_Item")));
    }
    // The identifier ticks and the serial warning are shown last, once the pages have filled the
    // log rate.
    ShowSXSLExtendedAndSerialRate();
}

void TDAXOIISetup_Form::TxCheckBoxClicked(int index, bool ticked)
{
    TSetupCAN &can = FSetup.Info.FSetupTabInfo.FCAN;
    if (FType.UnitType == 36) {
        const uint8_t bit = uint8_t(1u << index);
        can.SetBusMode(ticked ? can.FBusMode | bit : can.FBusMode & ~bit);
        return;
    }
    can.SetTxExtended(index, ticked ? 1 : 0);
    // A narrower identifier may now be above its maximum.
    FPages->TxIdentChanged(index);
}

bool TDAXOIISetup_Form::IsSXSL() const
{
    return IsSXSLUnitType(FType.UnitType);
}

// A code the list lacks falls on its nearer end while the model keeps it: one read from the
// logger is then left there unless the user picks a rate.
void TDAXOIISetup_Form::ShowModelSerialRate()
{
    QComboBox *serial = FForm->DXSXSLSerialRate_ComboBox;
    const QSignalBlocker blocker(serial);
    // A code past the list's end falls on the last item. With an empty list, count() - 1 gives -1,
    // which leaves nothing selected.
    serial->setCurrentIndex(
        std::min(RateItemIndex(FSetup.Info.FSetupTabInfo.FLog.FSerialRate, FType.UnitType),
                 serial->count() - 1));
}

void TDAXOIISetup_Form::ShowSXSLExtendedAndSerialRate()
{
    if (!IsSXSL())
        return;
    const TSetupTabInfo &tab = FSetup.Info.FSetupTabInfo;
    // setChecked does not click, so the identifiers stay as the model holds them.
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i)
        findChild<QCheckBox *>(QStringLiteral("CANTxIdent%1_CheckBox").arg(i + 1))
            ->setChecked(tab.FCAN.GetTxExtended(i) != 0);
    if (!FForm->DXSXSL_SerialOP_GroupBox->isHidden())
        ShowSerialRateWarning();
}

bool TDAXOIISetup_Form::ShowSerialRateWarning()
{
    Ui::DAXOIISetup_Form &f = *FForm;
    bool serialOk = false;
    bool logOk = false;
    const int serial = f.DXSXSLSerialRate_ComboBox->currentText().toInt(&serialOk);
    const int log = f.LogRate_ComboBox->currentText().toInt(&logOk);
    if (!serialOk || !logOk)
        return false;
    f.DXSXSLSerialRateWarning_Label->setVisible(log < serial);
    return true;
}

void TDAXOIISetup_Form::SerialRateChanged()
{
    Ui::DAXOIISetup_Form &f = *FForm;
    if (ShowSerialRateWarning() && !FFilling)
        FSetup.Info.FSetupTabInfo.FLog.SetSerialRate(
            uint8_t(f.DXSXSLSerialRate_ComboBox->currentData().toInt()));
}

bool TDAXOIISetup_Form::CloseQueryExtra()
{
    if (!FForm->DXSXSLSerialRateWarning_Label->isHidden()) {
        Notifier().ShowInfo(SetupWindowText("IDS_SERIALRATEERROR"));
        return false;
    }
    return true;
}

void TDAXOIISetup_Form::OptimisationClicked(int index)
{
    static const char *const jtau[] = {"0.06", "0.0", "0.07"};
    static const char *const pashs[] = {"0.4", "0.3", "0.5"};
    if (index < 0 || index > 2)
        return;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString command;
    if (EngineTakesJTAU(FType.GPSEngine)) {
        command = QStringLiteral("$JTAU,SPEED,") + QLatin1String(jtau[index]);
        if (IsSXSL())
            command += QLatin1Char('\r');
    } else {
        command = QStringLiteral("$PASHS,DAP,") + QLatin1String(pashs[index]);
    }
    TSetupGPS &gps = FSetup.Info.FSetupTabInfo.FGPS;
    const std::optional<QString> reply = FSetup.Link().TrySendEscapedText(command, 0);
    // An error shows when there is no reply, or when the reply contains the command itself.
    // trimmed drops the carriage return, so the echo still matches.
    if (!reply || reply->contains(command.trimmed()))
        Notifier().ShowError(SetupWindowText("IDS_GPSOPTIMISE_ERR"));
    if (reply) {
        // Any reply stores the index, including a reply that raised the error above.
        gps.SetOptimisation(uint8_t(index));
    } else if (QAbstractButton *item = FForm->GPSNormal_Radio->group()->button(gps.FOptimisation)) {
        // The engine never got the level: the model and the group stay on the one it has, so
        // no later write or configuration save records a level it does not run.
        item->setChecked(true);
    }
    QApplication::restoreOverrideCursor();
    setEnabled(true);
}

void TDAXOIISetup_Form::KalmanChanged()
{
    TDAXO_Info &info = FSetup.Info;
    const TSetupGPS &gps = info.FSetupTabInfo.FGPS;
    // The old maximum is kept so that the gauge and the warning change only when the channel limit
    // moves.
    const uint8_t before = info.FMaxCANChannels;
    const TKalmanLimits limits =
        KalmanLimits(FType.UnitType, gps.FKalmanVelocityLevel, gps.FKalmanPositionLevel);
    info.SetMaxCANChannels(limits.MaxCANChannels);
    info.SetStandardChannelCount(limits.StandardChannelCount);
    // The limits are stored even while filling. Only the gauge update and the warning wait for a
    // change outside a fill.
    if (info.FMaxCANChannels == before || FFilling)
        return;
    // The gauge's maximum depends on the shown log rate's code and on the new channel limits.
    Gauge()->setMaximum(GaugeMaximum(FForm->LogRate_ComboBox->currentData().toInt(), FSetup.Info));
    ShowChannelLoading();
    // The warning shows only when more CAN channels are ticked than the new limit allows.
    if (info.FMaxCANChannels < info.FCANLogCount)
        Notifier().ShowWarning(SetupWindowText("IDS_TOOMUCHCAN") + QLatin1Char(' ') +
                               QString::number(info.FMaxCANChannels) + QLatin1Char(' ') +
                               SetupWindowText("IDS_TOOMUCHCAN1"));
}
