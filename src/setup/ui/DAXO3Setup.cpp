/*
 * Builds the set-up window for the DAXO III family on top of TDAXOSetupBase. It adds the generated
 * form, the logging frame, the shared set-up pages and the GPS frame. It also wires the widgets
 * for serial rate, CAN transmit identifiers, the module bus switch, GPS optimisation, the Kalman
 * levels, the internal A/D grid and its calibration. The widget handlers write straight into
 * FSetup.Info. FirstShow fills the widgets from the link and the model once, and ReloadFromModel
 * refills them after the model changes, both with FFilling set so the handlers that test it stay
 * quiet. The firmware and logger family decide which widgets show, and ApplyFirmware must run
 * before the serial radios, Kalman levels and standard rows are filled.
 */
#include "setup/ui/DAXO3Setup.h"
#include "ui_DAXO3Setup.h"

#include "setup/ui/ChannelGrid.h"
#include "setup/ui/DX3LogOptions.h"
#include "setup/ui/DX3LoggingFrame.h"
#include "setup/ui/GPSFrame.h"
#include "setup/ui/IntADGrid.h"
#include "setup/ui/IntADSetup.h"
#include "setup/ui/SetupPages.h"
#include "setup/ui/SetupWindowTexts.h"

#include "core/model/GlobalVariables.h"
#include "core/model/LoggerType.h"
#include "setup/IntADCalibration.h"
#include "setup/LoggerSetup.h"
#include "setup/OutputBlocks.h"

#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "platform/widgets/AccessKeys.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace
{
// These texts are added to the shared set-up window table and are looked up with SetupWindowText,
// like the table's own ids.
const TTranslationEntry kDX3Texts[] = {
    {"IDS_DX3SS_SETUP", "DAXO IIISS Set-up", "Configuration DAXO IIISS", "DAXO IIISS Einrichtung",
     "Configurazione DAXO IIISS"},
    {"IDS_SSWITHSLIP_SETUP", "ZOZ-UD Set-up", "Configuration ZOZ-UD", "ZOZ-UD Einrichtung",
     "Configurazione ZOZ-UD"},
    {"IDS_LOGRATERTK", "In order to set Log Rate to 100 Hz you need to disable RTK mode",
     "Pour régler la fréquence d'enregistrement à 100 Hz, désactivez le mode RTK",
     "Um die Aufzeichnungsrate auf 100 Hz zu stellen, muss der RTK-Modus deaktiviert werden",
     "Per impostare la frequenza di registrazione a 100 Hz occorre disattivare la modalità RTK"},
    {"IDS_LOGRATERTK2", "Please disable RTK mode before selecting 100 Hz Log Rate",
     "Désactivez le mode RTK avant de choisir la fréquence de 100 Hz",
     "Bitte den RTK-Modus deaktivieren, bevor die Aufzeichnungsrate 100 Hz gewählt wird",
     "Disattivare la modalità RTK prima di scegliere la frequenza di 100 Hz"},
    {"IDS_RTKLOGRATE", "In order to enable RTK mode Log Rate must be 50 Hz or less",
     "Pour activer le mode RTK, la fréquence d'enregistrement doit être de 50 Hz ou moins",
     "Für den RTK-Modus darf die Aufzeichnungsrate höchstens 50 Hz betragen",
     "Per attivare la modalità RTK la frequenza di registrazione deve essere 50 Hz o meno"},
    {"IDS_RTKLOGRATE2", "Please modify the Log Rate before enabling RTK mode",
     "Modifiez la fréquence d'enregistrement avant d'activer le mode RTK",
     "Bitte die Aufzeichnungsrate ändern, bevor der RTK-Modus aktiviert wird",
     "Modificare la frequenza di registrazione prima di attivare la modalità RTK"},
    {"IDS_MODULEBUS", "Module bus (click to switch)", "Bus des modules (cliquer pour changer)",
     "Modulbus (zum Umschalten klicken)", "Bus dei moduli (clic per cambiare)"},
    {"IDS_CALIBRATE", "Calibrate", "Étalonner", "Kalibrieren", "Calibra"},
    {"IDS_CALIBRATION", "Calibration", "Étalonnage", "Kalibrierung", "Calibrazione"},
    {"IDS_CAL5V", "Enter actual 5 volts value", "Entrez la valeur réelle des 5 volts",
     "Tatsächlichen 5-Volt-Wert eingeben", "Inserire il valore reale dei 5 volt"},
    {"IDS_CAL12V", "Enter actual 12 volts value", "Entrez la valeur réelle des 12 volts",
     "Tatsächlichen 12-Volt-Wert eingeben", "Inserire il valore reale dei 12 volt"},
    {"IDS_CALNOTNUMBER", "Exiting Calibration - value entered was not a valid number",
     "Fin de l'étalonnage - la valeur saisie n'est pas un nombre valide",
     "Kalibrierung beendet - der eingegebene Wert ist keine gültige Zahl",
     "Uscita dalla calibrazione - il valore inserito non è un numero valido"},
    {"IDS_CALIBRATING", "Calibrating Internal AD", "Étalonnage des entrées A/N internes",
     "Kalibrierung der internen A/D-Eingänge", "Calibrazione degli ingressi A/D interni"},
    {"IDS_CALWRITING", "Writing Calibration values to DAXO",
     "Écriture des valeurs d'étalonnage dans le DAXO", "Kalibrierwerte werden in den DAXO geschrieben",
     "Scrittura dei valori di calibrazione nel DAXO"},
    {"IDS_CALCOMPLETE", "Calibration Complete", "Étalonnage terminé", "Kalibrierung abgeschlossen",
     "Calibrazione completata"},
    {"IDS_CALCHANNELS", "Channels - ", "Canaux - ", "Kanäle - ", "Canali - "},
    {"IDS_CALHAVEFAILED", " have failed calibration", " ont échoué à l'étalonnage",
     " haben die Kalibrierung nicht bestanden", " non hanno superato la calibrazione"},
    {"IDS_CALUSEANYWAY", "Do you wish to use these values anyway",
     "Voulez-vous utiliser ces valeurs malgré tout", "Möchten Sie diese Werte trotzdem verwenden",
     "Si desidera usare comunque questi valori"},
    {"IDS_CALEQUAL",
     "read the same at 5 and 12 volts and keep their previous calibration",
     "donnent la même lecture à 5 et à 12 volts et gardent leur étalonnage précédent",
     "zeigen bei 5 und 12 Volt denselben Wert und behalten ihre bisherige Kalibrierung",
     "leggono lo stesso valore a 5 e 12 volt e mantengono la calibrazione precedente"},
};
const TTranslationRegistrar kDX3Registrar(SetupWindowTextTable, kDX3Texts);

// The logger's "Only When Moving" threshold, in knots.
constexpr double MovingThresholdKnots = 0.27;
// Firmware before this revision has no 5 Hz serial output: its rates start at 20 Hz, whose
// stored code (1) is the same on both sides of it.
constexpr int SerialFromZeroRevision = 31;
// Indexed by the stored serial-rate code: code 0 names 5 Hz and code 3 names 100 Hz.
constexpr const char *kSerialRates[] = {"5 Hz", "20 Hz", "50 Hz", "100 Hz"};
// GPS optimisation as the logger stores it, in the order of the items.
constexpr uint8_t kOptimisation[] = {6, 10, 4};

// Rates run from fastest to slowest, and each item's number is its position: 0 for "100" up to 8
// for "1". LogRateChosen and RTKAllowed treat combo index 0 as the rate RTK excludes.
std::vector<TRateItem> DX3LogRates()
{
    std::vector<TRateItem> items;
    uint8_t number = 0;
    for (const char *text : {"100", "50", "33.3", "25", "20", "10", "5", "2", "1"})
        items.push_back({QLatin1String(text), number++});
    return items;
}

// Lists the set flags as 1-based channel numbers separated by commas. For example, flags true,
// false, true give "1, 3"; no set flag gives an empty string.
QString ChannelList(const std::array<bool, IntAD::Channels> &channels)
{
    QStringList numbers;
    for (size_t i = 0; i < channels.size(); ++i) {
        if (channels[i])
            numbers << QString::number(i + 1);
    }
    return numbers.join(QStringLiteral(", "));
}
} // namespace

TDAXO3Setup_Form::TDAXO3Setup_Form(TLoggerSetup &setup, TDAXOType &type, QWidget *parent)
    : TDAXOSetupBase(setup, type, parent), FForm(std::make_unique<Ui::DAXO3Setup_Form>())
{
    FForm->setupUi(this);
    Ui::DAXO3Setup_Form &f = *FForm;
    FLogging = new TDX3Logging_Frame(FSetup.Info, MovingThresholdKnots, f.Logging_Holder);
    f.Logging_Holder->layout()->addWidget(FLogging);
    FormCreate();
    FPages = new TSetupPages(*this, FSetup, FType, false);
    FPages->Create(DX3LogRates());
    FGPS = new TGPS_Frame(FSetup, FType, this);
    qobject_cast<QBoxLayout *>(f.GPS_Panel->layout())->insertWidget(0, FGPS);
    // The GPS frame reads the revision label whenever it asks, so it sees whatever text the label
    // holds at that moment.
    FGPS->GPSRevisionText = [this] { return FForm->GPSRevision_Label->text(); };

    f.OPConfig_Item->setVisible(false);
    f.DX3OPConfig_Item->setVisible(true);
    auto *channels = f.Channels_PageControl;
    channels->setTabVisible(channels->indexOf(channels->findChild<QWidget *>(
                                QStringLiteral("InternalAD"))),
                            true);

    f.SerialOP_GroupBox->setTitle(SetupWindowText("IDS_SERIALOUTPUT"));
    f.LogRate_Frame1->setTitle(SetupWindowText("IDS_LOGRATE_GROUP"));
    f.BusSwitch_GroupBox->setTitle(SetupWindowText("IDS_MODULEBUS"));
    f.BusSwitch_Label->hide();
    // Boxes XTD1 up to XTD<TxIdentCount> all get the same caption; ApplyFirmware later decides
    // which of them are visible.
    for (int i = 1; i <= TSetupCAN::TxIdentCount; ++i)
        findChild<QCheckBox *>(QStringLiteral("XTD%1_CheckBox").arg(i))
            ->setText(SetupWindowText("IDS_XTDID"));
    f.GPSOptimisation_RadioGroup->setTitle(SetupWindowText("IDS_GPSOPTIMISATION"));
    f.GPSNormal_Radio->setText(SetupWindowText("IDS_GPSNORMAL"));
    f.GPSHighDynamics_Radio->setText(SetupWindowText("IDS_GPSHIGHDYNAMICS"));
    f.GPSLowDynamics_Radio->setText(SetupWindowText("IDS_GPSLOWDYNAMICS"));
    f.KalmanFilter_GroupBox->setTitle(SetupWindowText("IDS_KALMANFILTER"));
    f.Velocity_Label->setText(SetupWindowText("IDS_SPEEDLEVEL"));
    f.Position_Label->setText(SetupWindowText("IDS_POSITIONLEVEL"));

    // The output settings travel with the logger options a configuration file saves.
    if (FType.FirmwareRevision >= 6)
        ReadOutputBlocks();

    auto *serial = new QButtonGroup(this);
    // Radio i gets id i (0 to 3), and the stored code is the id plus SerialOffset. Below revision
    // 31 the first radio, 20 Hz, therefore writes 1.
    for (int i = 0; i < 4; ++i)
        serial->addButton(findChild<QRadioButton *>(QStringLiteral("SerialOP%1_Radio").arg(i + 1)),
                          i);
    connect(serial, &QButtonGroup::idClicked, this, [this](int index) {
        FSetup.Info.FSetupTabInfo.FLog.SetSerialRate(uint8_t(index + SerialOffset()));
    });
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i)
        connect(findChild<QCheckBox *>(QStringLiteral("XTD%1_CheckBox").arg(i + 1)),
                &QCheckBox::clicked, this, [this, i](bool ticked) {
                    // Extended is stored as 1 and standard as 0 for identifier i, which is 0-based
                    // while the box names are 1-based.
                    FSetup.Info.FSetupTabInfo.FCAN.SetTxExtended(i, ticked ? 1 : 0);
                    // A narrower identifier may now be above its maximum.
                    FPages->TxIdentChanged(i);
                });
    // On this family the bus mode byte is the transmit mask: box i sends identifier i.
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i) {
        findChild<QLabel *>(QStringLiteral("CANTxIdent%1_Label").arg(i + 1))->hide();
        auto *box = findChild<QCheckBox *>(QStringLiteral("CANTxIdent%1_CheckBox").arg(i + 1));
        // The last identifier's enable box starts hidden. ApplyFirmware shows or hides CANTxIdent7
        // according to the firmware.
        box->setVisible(i < TSetupCAN::TxIdentCount - 1);
        connect(box, &QCheckBox::clicked, this, [this, i](bool ticked) {
            TSetupCAN &can = FSetup.Info.FSetupTabInfo.FCAN;
            // Sets or clears only bit i. For example, box 3 (i = 2) toggles 0x04 and leaves the
            // other identifiers as they are.
            const uint8_t bit = uint8_t(1u << i);
            can.SetBusMode(ticked ? can.FBusMode | bit : can.FBusMode & ~bit);
        });
    }
    for (QPushButton *picture : {f.HalvernCAN_Image, f.HalvernRS232_Image})
        connect(picture, &QPushButton::clicked, this, [this] {
            TSetupCAN &can = FSetup.Info.FSetupTabInfo.FCAN;
            // Either picture toggles the switch between 0 (CAN picture shown) and 255 (RS232
            // picture shown). Any non-zero value counts as the serial side and goes back to 0.
            can.SetBusSwitch(can.FBusSwitch != 0 ? 0 : 255);
            ShowBusSwitch();
        });
    auto *optimisation = new QButtonGroup(this);
    optimisation->addButton(f.GPSNormal_Radio, 0);
    optimisation->addButton(f.GPSHighDynamics_Radio, 1);
    optimisation->addButton(f.GPSLowDynamics_Radio, 2);
    connect(optimisation, &QButtonGroup::idClicked, this, [this](int index) {
        // Ids outside 0 to 2 are ignored. kOptimisation turns a radio position into the stored
        // code.
        if (index >= 0 && index <= 2)
            FSetup.Info.FSetupTabInfo.FGPS.SetOptimisation(kOptimisation[index]);
    });
    connect(f.Velocity_TrackBar, &QSlider::valueChanged, this, [this] { KalmanChanged(); });
    connect(f.Position_TrackBar, &QSlider::valueChanged, this, [this] { KalmanChanged(); });
    connect(FLogging, &TDX3Logging_Frame::AdvancedClicked, this, &TDAXO3Setup_Form::OpenLogOptions);
    // Every index change, whether by the user or by code, moves the last index into
    // FPreviousRateIndex and flags a change. LogRateChosen, connected to activated, relies on this
    // having run for the same pick.
    connect(f.LogRate_ComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        FPreviousRateIndex = FLastLogRateIndex;
        FLastLogRateIndex = index;
        FRateJustChanged = true;
    });
    connect(f.LogRate_ComboBox, &QComboBox::activated, this, &TDAXO3Setup_Form::LogRateChosen);
    // The GPS frame asks this before enabling RTK. RTK is refused, with the reason shown, while
    // index 0 is selected.
    FGPS->RTKAllowed = [this] {
        if (FForm->LogRate_ComboBox->currentIndex() != 0)
            return true;
        Notifier().ShowInfo(SetupWindowText("IDS_RTKLOGRATE") + QLatin1Char('\n') +
                            SetupWindowText("IDS_RTKLOGRATE2"));
        return false;
    };
}

// Defaulted here, where Ui::DAXO3Setup_Form is a complete type, so the unique_ptr can delete it.
TDAXO3Setup_Form::~TDAXO3Setup_Form() = default;

TChannelGridModel *TDAXO3Setup_Form::StandardModel() const
{
    return FPages->StandardModel();
}

bool TDAXO3Setup_Form::HasUnreadableFields() const
{
    return FPages->HasUnreadableFields();
}

bool TDAXO3Setup_Form::IsSS() const
{
    return FType.LoggerFamily == 2;
}

bool TDAXO3Setup_Form::IsDualAntenna() const
{
    return FType.LoggerFamily == 9;
}

void TDAXO3Setup_Form::ShowDualAntennaInfo()
{
    Ui::DAXO3Setup_Form &f = *FForm;
    TSetupLink &link = FSetup.Link();
    const QString blank = QStringLiteral(" ");
    // Two decimals, so 1.5 shows as "1.50"; angle adds the caption and the degrees text around it.
    auto number = [](float value) { return QString::number(double(value), 'f', 2); };
    auto angle = [&](const char *id, float value) {
        return SetupWindowText(id) + blank + number(value) + blank + SetupWindowText("IDS_DEGREES");
    };
    // The second group box replaces the first. The revision and cold-start labels are copied into
    // it, and the cold-start label keeps the original's visibility.
    FGPS->EnableBaseStationItem()->setVisible(false);
    FGPS->SX2BaseStation()->menuAction()->setVisible(true);
    f.GroupBox2->hide();
    f.GroupBox3->show();
    f.GroupBox3->setTitle(SetupWindowText("IDS_GPSINFO"));
    f.GPSRevision_Label2->setText(f.GPSRevision_Label->text());
    f.PerformColdStart_Label2->setText(f.PerformColdStart_Label->text());
    f.PerformColdStart_Label2->setVisible(!f.PerformColdStart_Label->isHidden());

    // A read that returns fewer bytes than asked leaves the heading, separation, pitch-offset and
    // pitch-smoothing labels as they were. The swap, gyro and smoothing labels fall back to not
    // swapped, not enabled and "----".
    QByteArray bytes = link.ReadMemory(203, 4);
    if (bytes.size() == 4)
        f.HeadingOffset_Label->setText(angle("IDS_SLIPOFFSET", SingleAt(bytes, 0)));
    bytes = link.ReadMemory(1340, 4);
    if (bytes.size() == 4)
        f.Seperation_Label->setText(SetupWindowText("IDS_SEPARATION") + blank +
                                    number(SingleAt(bytes, 0)) + blank +
                                    SetupWindowText("IDS_METRES"));
    bytes = link.ReadMemory(1348, 1);
    f.SwapAntenna_Label->setText(SetupWindowText(
        bytes.size() == 1 && bytes[0] != 0 ? "IDS_ANTENNASWAPPED" : "IDS_ANTENNANOTSWAPPED"));
    bytes = link.ReadMemory(1349, 9);
    if (bytes.size() == 9) {
        f.VelSmooth_Label->setText(SetupWindowText("IDS_DXSSLVELSMOOTH") + blank +
                                   number(SingleAt(bytes, 0)));
        f.SlipSmooth_Label->setText(SetupWindowText("IDS_DXSSLSLIPSMOOTH") + blank +
                                    number(SingleAt(bytes, 4)));
        // The byte after the two smoothing values reads as yes only at 255; any other value reads
        // as no.
        f.Level_Label->setText(
            SetupWindowText(uint8_t(bytes[8]) == 255 ? "IDS_LEVELYES" : "IDS_LEVELNO"));
    } else {
        f.VelSmooth_Label->setText(SetupWindowText("IDS_DXSSLVELSMOOTH") + QStringLiteral(" ----"));
        f.SlipSmooth_Label->setText(SetupWindowText("IDS_DXSSLSLIPSMOOTH") +
                                    QStringLiteral(" ----"));
        f.Level_Label->setText(SetupWindowText("IDS_LEVELUNKNOWN"));
    }

    // The pitch and gyro labels start hidden and are shown only when DualAntennaVersion gives a
    // version new enough. With no version at all they stay hidden.
    f.PitchOffset_Label->hide();
    f.Gyro_Label->hide();
    f.PitchSmooth_Label->hide();
    const std::optional<QString> version = DualAntennaVersion(FType.FirmwareVersion);
    if (!version)
        return;
    bool ok = false;
    // Reads the third dot-separated part of the version as a number. A missing or non-numeric part
    // leaves ok false, so the pitch offset and gyro labels stay hidden.
    const int build = version->section(QLatin1Char('.'), 2, 2).toInt(&ok);
    if (ok && build > 187) {
        bytes = link.ReadMemory(211, 4);
        if (bytes.size() == 4)
            f.PitchOffset_Label->setText(angle("IDS_PITCHOFFSET", SingleAt(bytes, 0)));
        bytes = link.ReadMemory(1361, 1);
        f.Gyro_Label->setText(SetupWindowText(
            bytes.size() == 1 && bytes[0] != 0 ? "IDS_GYROENABLED" : "IDS_GYRONOTENABLED"));
        f.PitchOffset_Label->show();
        f.Gyro_Label->show();
    }
    // This check compares whole versions with VersionAtLeast rather than the build number parsed
    // above.
    if (VersionAtLeast(*version, QStringLiteral("01.01.0188"))) {
        bytes = link.ReadMemory(1377, 4);
        if (bytes.size() == 4)
            f.PitchSmooth_Label->setText(SetupWindowText("IDS_PITCHSMOOTH") + blank +
                                         number(SingleAt(bytes, 0)));
        f.PitchSmooth_Label->show();
    }
}

int TDAXO3Setup_Form::SerialOffset() const
{
    // The number of rates the firmware leaves out in front of kSerialRates: 1 below revision 31,
    // otherwise 0.
    return FType.FirmwareRevision < SerialFromZeroRevision ? 1 : 0;
}

bool TDAXO3Setup_Form::DX3DGPSMenuVisible() const
{
    return FGPS->DX3DGPSMenu()->menuAction()->isVisible();
}

void TDAXO3Setup_Form::ApplyFirmware()
{
    Ui::DAXO3Setup_Form &f = *FForm;
    // The family read from the version label can replace the one the window was opened with.
    // IsDualAntenna and every later check then use the new family.
    const TDX3Firmware firmware = DX3Firmware(f.DAXOVersion_Label->text(), FType.LoggerFamily);
    if (firmware.Family != FType.LoggerFamily)
        FType.SetLoggerFamily(firmware.Family);
    if (firmware.Old)
        Notifier().ShowInfo(
            SetupWindowText("IDS_OLDFW") +
            (IsDualAntenna() ? QStringLiteral(" ZOZ-UD - ") : QStringLiteral(" DAXO III - ")) +
            FType.SerialNumber + QLatin1Char(' ') + SetupWindowText("IDS_OLDFW2") +
            QStringLiteral("\r\n") + SetupWindowText("IDS_CHECKWEBSITE"));
    f.SerialOP_GroupBox->setVisible(firmware.SerialOutput);
    // The radios are the rates this firmware offers, in order; the stored code is the
    // radio's position plus the rates left out in front, so each radio writes what it names.
    const int offset = SerialOffset();
    for (int i = 0; i < 4; ++i) {
        auto *radio = findChild<QRadioButton *>(QStringLiteral("SerialOP%1_Radio").arg(i + 1));
        // From revision 31 the offset is 0 and all four radios show. Before that the offset is 1,
        // so the radios read 20, 50 and 100 Hz and the fourth is hidden.
        const bool offered = i + offset < 4;
        radio->setText(offered ? QLatin1String(kSerialRates[i + offset]) : QString());
        radio->setHidden(!offered);
    }
    // The Kalman menu is always hidden here; whether the Kalman group box shows is left to the
    // firmware below.
    TGPS_Frame::SetMenuVisible(FGPS->KalmanMenu(), false);
    f.GPSOptimisation_RadioGroup->setVisible(firmware.GPSOptimisation);
    f.KalmanFilter_GroupBox->setVisible(firmware.KalmanFilter);
    FSpeedQualityAvailable = firmware.SpeedQuality;
    // Covers XTD1 to XTD(TxIdentCount - 1); XTD7 is decided separately below.
    for (int i = 1; i < TSetupCAN::TxIdentCount; ++i)
        findChild<QCheckBox *>(QStringLiteral("XTD%1_CheckBox").arg(i))
            ->setVisible(firmware.ExtendedIds);
    f.XTD7_CheckBox->setVisible(firmware.Identifier7);
    f.CANTxIdent7_CheckBox->setVisible(firmware.Identifier7);
    f.CANTxIdent7_Edit->setVisible(firmware.Identifier7);
}

void TDAXO3Setup_Form::PrepareStandardRows()
{
    TDAXO_Info &info = FSetup.Info;
    const bool build = CheckDAXO3Build(FType.FirmwareVersion, FType.LoggerFamily);
    info.FLogOptions.FNewFirmware = build ? 1 : 0;
    // Older builds do not log the RMS position error: the bit would only take log space.
    if (!build) {
        // Both the log and the serial masks lose the bit, so the channel is neither logged nor
        // sent once its row is no longer offered.
        constexpr uint32_t rms = 1u << StandardGrid::RMSErrorBit;
        info.SetLogChannels(info.FLogChannels & ~rms);
        info.SetSerialChannels(info.FSerialChannels & ~rms);
    }
    TStandardRows rows;
    rows.DX3 = true;
    rows.Engineering = FSetup.Kind().Engineering;
    rows.SpeedQuality = FSpeedQualityAvailable;
    // This row depends on the DX3 DGPS menu's visibility, so FirstShow sets that menu from the
    // board text before it calls this.
    rows.SolutionType = DX3DGPSMenuVisible();
    rows.RMSError = build;
    Ticks().SetStandardRows(rows);
}

void TDAXO3Setup_Form::ShowTxEnables()
{
    const uint8_t mask = FSetup.Info.FSetupTabInfo.FCAN.FBusMode;
    // Box i mirrors bit i of the bus mode. For example, a mask of 5 ticks boxes 1 and 3.
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i)
        findChild<QCheckBox *>(QStringLiteral("CANTxIdent%1_CheckBox").arg(i + 1))
            ->setChecked((mask >> i) & 1u);
}

void TDAXO3Setup_Form::FirstShow()
{
    Ui::DAXO3Setup_Form &f = *FForm;
    // Stays set for the whole first fill and is cleared only after the grids, tabs and titles are
    // ready.
    FFilling = true;
    ApplyFirmware();
    f.CAN_PageControl->setCurrentIndex(0);
    FPages->ShowClocks(FSetup.Info.FInfoTabInfo.FPCClock);
    ShowKalman();
    FPages->FillLoggingAndCAN();
    FLogging->Fill();
    ShowSerialRate();
    // FFilling is already set here, so ReloadFromModel skips its own PrepareStandardRows and page
    // reload. Both run below once the menus are decided.
    ReloadFromModel();

    // The receiver's board reply decides which of the two DGPS menus shows; the reply is kept in
    // FGPSBoardText.
    FGPSBoardText =
        FSetup.Link().SendEscapedText(QStringLiteral("print,/par/rcv/ver/board"), 0);
    if (FGPSBoardText.contains(QStringLiteral("JGG100GG"))) {
        TGPS_Frame::SetMenuVisible(FGPS->DGPSMenu(), false);
        TGPS_Frame::SetMenuVisible(FGPS->DX3DGPSMenu(), true);
    }

    PrepareStandardRows();
    FPages->InitialiseChannelGrids();
    if (IsDualAntenna()) {
        ShowDualAntennaInfo();
    } else {
        BuildIntADGrid();
        ReadIntADNames();
        ShowBusSwitch();
        FPages->BuildModuleTabs();
    }

    if (IsSS() || IsDualAntenna()) {
        // These loggers have no channels or logging of their own; their bus is always the
        // serial one.
        FSetup.Info.FSetupTabInfo.FCAN.SetBusSwitch(255);
        f.channels_Item->setVisible(false);
        f.Logging_Item->setVisible(false);
        ShowPage(f.Info_Item);
        setWindowTitle(SetupWindowText(IsSS() ? "IDS_DX3SS_SETUP" : "IDS_SSWITHSLIP_SETUP"));
        f.CAN_PageControl->setTabVisible(0, false);
    }
    // These loggers hide their CAN configuration page: the Tx identifiers' own menu chooses
    // the bit rate instead.
    FPages->SetTxBaudRateOffered(IsSS() || IsDualAntenna());
    if (IsDualAntenna()) {
        f.TimeDate_Frame1->hide();
        f.Synchronise_Item->hide();
        f.DAXOPowerSupply_Label->hide();
        f.IntBatt_Label->hide();
    }
    // The channel loading is shown once, after every tick and row is in place.
    FFilling = false;
    ShowChannelLoading();
}

void TDAXO3Setup_Form::ReloadFromModel()
{
    Ui::DAXO3Setup_Form &f = *FForm;
    const TSetupTabInfo &tab = FSetup.Info.FSetupTabInfo;
    // The previous value is saved and restored rather than cleared, so a call made inside
    // FirstShow stays inside its fill.
    const bool filling = FFilling;
    FFilling = true;
    ShowKalman();
    if (!filling) {
        // A configuration file may bring bit 22 back; the build decides as on opening.
        PrepareStandardRows();
        FPages->Reload();
    }
    // The transmit identifiers stay on offer whatever the bus role: the DX3 always sends them.
    FPages->CANPages()->setTabVisible(1, true);
    FLogging->Fill();
    ShowSerialRate();
    for (int i = 0; i < TSetupCAN::TxIdentCount; ++i)
        findChild<QCheckBox *>(QStringLiteral("XTD%1_CheckBox").arg(i + 1))
            ->setChecked(tab.FCAN.GetTxExtended(i) != 0);
    ShowTxEnables();
    // A stored code that is not in kOptimisation ticks no radio and leaves the current choice as
    // it was.
    const auto *chosen = std::find(std::begin(kOptimisation), std::end(kOptimisation),
                                   tab.FGPS.FOptimisation);
    if (chosen != std::end(kOptimisation))
        f.GPSNormal_Radio->group()->button(int(chosen - kOptimisation))->setChecked(true);
    // FIntADGrid is set only by BuildIntADGrid, which FirstShow calls for loggers that are not
    // dual-antenna.
    if (FIntADGrid) {
        ShowBusSwitch();
        ShowIntADTicks();
    }
    FFilling = filling;
}

void TDAXO3Setup_Form::ShowSerialRate()
{
    // The stored code minus the offset gives the radio index. For example, code 2 (50 Hz) below
    // revision 31 gives index 1, which is radio 2. Code 0 there gives index -1, and no radio has
    // that name.
    const int index = int(FSetup.Info.FSetupTabInfo.FLog.FSerialRate) - SerialOffset();
    auto *radio = findChild<QRadioButton *>(QStringLiteral("SerialOP%1_Radio").arg(index + 1));
    if (radio && !radio->isHidden()) {
        radio->setChecked(true);
        return;
    }
    // A rate this firmware does not offer (5 Hz below revision 31) ticks no radio: the code
    // read stays in the model and is written back unchanged unless the user picks a rate.
    QButtonGroup *group = FForm->SerialOP1_Radio->group();
    if (!group)
        return;
    // An exclusive group will not let its checked button be unchecked, so exclusivity is dropped
    // while every radio is cleared.
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

void TDAXO3Setup_Form::ShowKalman()
{
    // Firmware older than the Kalman group has no filter for its levels to switch on, whatever
    // its memory or a configuration file holds: the limit stays the one the unit was read with.
    if (!DX3Firmware(FForm->DAXOVersion_Label->text(), FType.LoggerFamily).KalmanFilter)
        return;
    const TSetupGPS &gps = FSetup.Info.FSetupTabInfo.FGPS;
    // Blocked so that moving the sliders here does not call KalmanChanged and write the levels
    // back.
    const QSignalBlocker velocity(FForm->Velocity_TrackBar);
    const QSignalBlocker position(FForm->Position_TrackBar);
    FForm->Velocity_TrackBar->setValue(gps.FKalmanVelocityLevel);
    FForm->Position_TrackBar->setValue(gps.FKalmanPositionLevel);
    // Either level above 0 lowers the CAN channel limit from 32 to 16.
    FSetup.Info.SetMaxCANChannels(
        gps.FKalmanVelocityLevel > 0 || gps.FKalmanPositionLevel > 0 ? 16 : 32);
}

void TDAXO3Setup_Form::KalmanChanged()
{
    TDAXO_Info &info = FSetup.Info;
    TSetupGPS &gps = info.FSetupTabInfo.FGPS;
    gps.SetKalmanVelocityLevel(uint8_t(FForm->Velocity_TrackBar->value()));
    gps.SetKalmanPositionLevel(uint8_t(FForm->Position_TrackBar->value()));
    const uint8_t before = info.FMaxCANChannels;
    info.SetMaxCANChannels(gps.FKalmanVelocityLevel > 0 || gps.FKalmanPositionLevel > 0 ? 16 : 32);
    // The gauge and warning are redone only when the limit actually changes and no fill is
    // running.
    if (info.FMaxCANChannels == before || FFilling)
        return;
    Gauge()->setMaximum(GaugeMaximum(FForm->LogRate_ComboBox->currentIndex(), info));
    ShowChannelLoading();
    // Dropping to 16 with more CAN channels already logged only warns; the ticks stay as they are.
    if (info.FCANLogCount > info.FMaxCANChannels)
        Notifier().ShowWarning(SetupWindowText("IDS_TOOMUCHCAN") + QLatin1Char(' ') +
                               QString::number(info.FMaxCANChannels) + QLatin1Char(' ') +
                               SetupWindowText("IDS_TOOMUCHCAN1"));
}

void TDAXO3Setup_Form::ShowBusSwitch()
{
    const bool can = FSetup.Info.FSetupTabInfo.FCAN.FBusSwitch == 0;
    FForm->HalvernCAN_Image->setVisible(can);
    FForm->HalvernRS232_Image->setVisible(!can);
}

void TDAXO3Setup_Form::BuildIntADGrid()
{
    using namespace IntADGrid;
    auto *tab = FForm->Channels_PageControl->findChild<QWidget *>(QStringLiteral("InternalAD"));
    // The tab's own tab widget is hidden, and the grid is added to the tab's layout in its place.
    tab->findChild<QTabWidget *>()->hide();
    FIntADGrid = new QTableWidget(RowCount, ColumnCount, tab);
    FIntADGrid->setObjectName(QStringLiteral("IntAD_Grid"));
    tab->layout()->addWidget(FIntADGrid);
    FIntADGrid->horizontalHeader()->hide();
    FIntADGrid->verticalHeader()->hide();
    FIntADGrid->setSelectionMode(QAbstractItemView::NoSelection);
    FIntADGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = 0; column < ColumnCount; ++column)
        FIntADGrid->setColumnWidth(column, 85);
    for (int row = 0; row < RowCount; ++row)
        FIntADGrid->setRowHeight(row, 19);
    // Rows 0 to 4 merge columns 0 and 1 for the header and the four name buttons.
    for (int row = 0; row <= 4; ++row)
        FIntADGrid->setSpan(row, 0, 1, 2);
    for (int row : {0, CheckAllRow, UnCheckAllRow}) {
        FIntADGrid->setSpan(row, 2, 1, 2);
        FIntADGrid->setSpan(row, 4, 1, 2);
    }
    // This two-row cell sits beside the Check All and UnCheck All buttons. ReadIntADNames puts the
    // Calibrate button here when the unit supports it.
    FIntADGrid->setSpan(CheckAllRow, 0, 2, 2);
    const std::pair<int, const char *> headers[] = {{0, "IDS_CHANNEL"}, {2, "IDS_LOG"},
                                                    {4, "IDS_SERIAL"}};
    for (const auto &[column, id] : headers) {
        auto *item = new QTableWidgetItem(SetupWindowText(id));
        item->setTextAlignment(Qt::AlignCenter);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        FIntADGrid->setItem(0, column, item);
    }
    for (int row = 1; row <= 4; ++row) {
        auto *name = new QPushButton(FIntADGrid);
        name->setObjectName(QStringLiteral("IntADName%1_Btn").arg(row));
        // Each button captures its own row and pointer. The name the dialog writes goes into
        // FIntADNames, and the button shows it through AccessKeys::Plain.
        connect(name, &QPushButton::clicked, this, [this, row, name] {
            TIntADSetup::EditChannel(
                FSetup.Link(), row - 1, this,
                [this, row, name](const QString &written) {
                    FIntADNames[row - 1] = written;
                    name->setText(AccessKeys::Plain(written));
                },
                RunChannelDialog);
        });
        FIntADGrid->setCellWidget(row, 0, name);
        for (int column : {LogColumn, SerialColumn})
            FIntADGrid->setItem(row, column, new QTableWidgetItem);
    }
    const struct {
        int Row, Column;
        bool Tick;
        const char *Id, *Name;
    } buttons[] = {{CheckAllRow, 2, true, "IDS_CHECKALL", "IntADCheckAllLog_Btn"},
                   {CheckAllRow, 4, true, "IDS_CHECKALL", "IntADCheckAllSerial_Btn"},
                   {UnCheckAllRow, 2, false, "IDS_UNCHECKALL", "IntADUnCheckAllLog_Btn"},
                   {UnCheckAllRow, 4, false, "IDS_UNCHECKALL", "IntADUnCheckAllSerial_Btn"}};
    for (const auto &b : buttons) {
        auto *button = new QPushButton(SetupWindowText(b.Id), FIntADGrid);
        button->setObjectName(QLatin1String(b.Name));
        const bool serial = b.Column == 4;
        const bool tick = b.Tick;
        connect(button, &QPushButton::clicked, this, [this, serial, tick] { IntADColumn(serial, tick); });
        FIntADGrid->setCellWidget(b.Row, b.Column, button);
    }
    // The logged counts are brought up to date before the boxes are first ticked.
    CountLogged(FSetup.Info);
    ShowIntADTicks();
    // Connected only after the items exist. Changes made while filling, or outside rows 1 to 4,
    // are ignored.
    connect(FIntADGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (FFilling || item->row() < 1 || item->row() > 4)
            return;
        SetInternalADChannel(item->row(), item->column() == SerialColumn,
                             item->checkState() == Qt::Checked);
    });
}

void TDAXO3Setup_Form::ShowIntADTicks()
{
    using namespace IntADGrid;
    // Blocked so that setting states and flags does not reach the itemChanged handler.
    const QSignalBlocker blocker(FIntADGrid);
    for (int row = 1; row <= 4; ++row) {
        for (int column : {LogColumn, SerialColumn}) {
            const bool serial = column == SerialColumn;
            QTableWidgetItem *item = FIntADGrid->item(row, column);
            item->setCheckState(Ticked(FSetup.Info, row, serial) ? Qt::Checked : Qt::Unchecked);
            // A box that is not editable loses ItemIsEnabled, so it is shown greyed out and
            // ignores clicks.
            item->setFlags(Editable(FSetup.Info, row, serial)
                               ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable
                               : Qt::ItemIsUserCheckable);
        }
    }
}

bool TDAXO3Setup_Form::SetInternalADChannel(int row, bool serial, bool ticked)
{
    TDAXO_Info &info = FSetup.Info;
    // Only TooManyCAN counts as refused; any other result is treated as done.
    const bool refused =
        IntADGrid::SetChannel(info, row, serial, ticked) == IntADGrid::TResult::TooManyCAN;
    if (refused)
        Notifier().ShowWarning(SetupWindowText("IDS_TOOMUCHCAN") + QLatin1Char(' ') +
                               QString::number(info.FMaxCANChannels) + QLatin1Char(' ') +
                               SetupWindowText("IDS_TOOMUCHCAN1"));
    // The grid is redrawn from the info either way, so a refused click shows its box unticked
    // again.
    ShowIntADTicks();
    if (!serial)
        ShowChannelLoading();
    return !refused;
}

void TDAXO3Setup_Form::IntADColumn(bool serial, bool ticked)
{
    for (int row = 1; row <= 4; ++row) {
        // Rows that cannot be edited, or already hold the wanted state, are skipped and raise no
        // warning.
        if (!IntADGrid::Editable(FSetup.Info, row, serial) ||
            IntADGrid::Ticked(FSetup.Info, row, serial) == ticked)
            continue;
        // The limit would refuse the rest as well: one warning is enough.
        if (!SetInternalADChannel(row, serial, ticked))
            return;
    }
}

// Inputs are 0-based and sit at grid row input + 1. Nothing happens before the grid exists or for
// an input out of range.
void TDAXO3Setup_Form::ShowInternalInputName(int input, const QString &name)
{
    if (!FIntADGrid || input < 0 || input >= IntAD::Channels)
        return;
    FIntADNames[input] = name;
    if (auto *button = qobject_cast<QPushButton *>(FIntADGrid->cellWidget(input + 1, 0)))
        button->setText(AccessKeys::Plain(name));
}

void TDAXO3Setup_Form::ReadIntADNames()
{
    FSetup.WriteSetupLogLine(QString());
    FSetup.WriteSetupLogLine(QStringLiteral("Get Internal AD Info"));
    for (int channel = 0; channel < IntAD::Channels; ++channel) {
        const QByteArray bytes = FSetup.Link().ReadMemory(IntAD::NameAddress(channel), 10);
        // A short read skips the channel and leaves its name and button as they were.
        if (bytes.size() != 10)
            continue;
        const int end = bytes.indexOf('\0');
        // The name ends at the first zero byte; ten bytes without one are taken whole.
        FIntADNames[channel] = QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
        qobject_cast<QPushButton *>(FIntADGrid->cellWidget(channel + 1, 0))
            ->setText(AccessKeys::Plain(FIntADNames[channel]));
    }
    // A calibration object is made here only to ask whether the unit supports calibration; the
    // button is added only if it does.
    TIntADCalibration calibration(FSetup.Link());
    if (calibration.Supported()) {
        auto *button = new QPushButton(SetupWindowText("IDS_CALIBRATE"), FIntADGrid);
        button->setObjectName(QStringLiteral("Calibrate_Btn"));
        connect(button, &QPushButton::clicked, this, &TDAXO3Setup_Form::CalibrateIntAD);
        FIntADGrid->setCellWidget(IntADGrid::CheckAllRow, 0, button);
    }
}

bool TDAXO3Setup_Form::QueryGPSReceiver(QString &text)
{
    text = FSetup.Link().SendEscapedText(text, 0);
    // The reply replaces the query text either way, and the query counts as answered only when the
    // reply contains "RE".
    return text.contains(QStringLiteral("RE"));
}

void TDAXO3Setup_Form::LogRateChosen(int index)
{
    // Only a change counts: choosing the shown rate again asks nothing.
    if (!FRateJustChanged)
        return;
    FRateJustChanged = false;
    // The receiver is asked only when the first rate is chosen and the DX3 DGPS menu is shown.
    if (index != 0 || !FGPS->DX3DGPSMenu()->menuAction()->isVisible())
        return;
    QString mode = QStringLiteral("print,/par/dev/ser/b/imode");
    // RTK counts as on only if both replies contain their marker. A failed query or a missing
    // marker lets the chosen rate stand.
    if (!QueryGPSReceiver(mode) || !mode.contains(QStringLiteral("jps")))
        return;
    QString position = QStringLiteral("print,/par/pos/mode/cur");
    if (!QueryGPSReceiver(position) || !position.contains(QStringLiteral("pd")))
        return;
    Notifier().ShowInfo(SetupWindowText("IDS_LOGRATERTK") + QLatin1Char('\n') +
                        SetupWindowText("IDS_LOGRATERTK2"));
    // Going back fires currentIndexChanged again, which updates both indexes and sets the change
    // flag. The reset after it keeps the next pick from counting as a change.
    FForm->LogRate_ComboBox->setCurrentIndex(FPreviousRateIndex);
    FRateJustChanged = false;
}

void TDAXO3Setup_Form::OpenLogOptions()
{
    // Used when the global variables are not set.
    static const TUnitsOfMeasurement defaultUnits;
    const TUnitsOfMeasurement &units =
        GlobalVariables ? GlobalVariables->UnitsOfMeasurement : defaultUnits;
    // Only one options window can be open at a time; an open one is brought to the front instead.
    if (TDX3LogOptions *open = TDX3LogOptions::Current()) {
        open->raise();
        return;
    }
    auto *options = new TDX3LogOptions(FSetup.Info.FLogOptions, FIntADNames,
                                       FSetup.Modules().LoggedChannelNames(), units, this);
    // open() shows the dialog window-modal and returns at once; WA_DeleteOnClose deletes it when
    // it closes.
    options->setAttribute(Qt::WA_DeleteOnClose);
    // The edited conditions are the logger's log mode; the model's copy, which a configuration
    // file saves, follows them.
    connect(options, &QDialog::finished, this, [this] {
        FSetup.Info.FSetupTabInfo.FLog.SetLogMode(FSetup.Info.FLogOptions.LogMode());
    });
    options->open();
}

std::optional<double> TDAXO3Setup_Form::AskVolts(const char *promptId, const QString &defaultText,
                                                 bool &stop)
{
    const QString prompt = SetupWindowText(promptId);
    std::optional<QString> text;
    // AskValue, when set, replaces the input dialog. An empty optional counts as cancelled.
    if (AskValue) {
        text = AskValue(prompt, defaultText);
    } else {
        bool ok = false;
        const QString typed = QInputDialog::getText(this, SetupWindowText("IDS_CALIBRATION"),
                                                    prompt, QLineEdit::Normal, defaultText, &ok);
        if (ok)
            text = typed;
    }
    if (!text) {
        stop = true;
        return std::nullopt;
    }
    bool ok = false;
    // The text is trimmed, then read in the C locale, so "12,00", infinity or NaN stop the
    // calibration with an error.
    const double value = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        Notifier().ShowError(SetupWindowText("IDS_CALNOTNUMBER"));
        stop = true;
        return std::nullopt;
    }
    return value;
}

void TDAXO3Setup_Form::CalibrateIntAD()
{
    TIntADCalibration calibration(FSetup.Link());
    // A progress bar on the stack is added to the status bar. finish removes it on every return
    // path below, before it goes out of scope.
    QProgressBar progress;
    progress.setObjectName(QStringLiteral("Calibration_Progress"));
    statusBar()->addPermanentWidget(&progress);
    auto finish = [&] {
        statusBar()->removeWidget(&progress);
        statusBar()->clearMessage();
        FCloseButton->setEnabled(true);
    };
    // Close stays disabled for the whole run and is re-enabled by finish.
    FCloseButton->setEnabled(false);

    bool stop = false;
    TIntADReadings readings[2]{};
    double volts[2]{};
    const std::pair<const char *, QString> prompts[] = {{"IDS_CAL5V", QStringLiteral("5.00")},
                                                        {"IDS_CAL12V", QStringLiteral("12.00")}};
    // Step 0 asks for the 5 V value and measures, and step 1 does the same at 12 V. Cancelling or
    // a bad number at either step stops before anything is written.
    for (int step = 0; step < 2; ++step) {
        const std::optional<double> value = AskVolts(prompts[step].first, prompts[step].second, stop);
        if (stop) {
            finish();
            return;
        }
        volts[step] = *value;
        statusBar()->showMessage(SetupWindowText("IDS_CALIBRATING"));
        const std::optional<TIntADReadings> measured = calibration.Measure();
        if (!measured) {
            Notifier().ShowError(calibration.Error);
            finish();
            return;
        }
        readings[step] = *measured;
    }

    // ShowResults, when set, replaces the modal exec of the results dialog.
    TIntADCalResults results(readings[0], readings[1], this);
    if (ShowResults)
        ShowResults(results);
    else
        results.exec();
    if (!results.Passed()) {
        // A channel fails when it fails at either voltage, and only failed channels are listed in
        // the question.
        std::array<bool, IntAD::Channels> failed{};
        const auto pass5 = IntADPasses(readings[0], false);
        const auto pass12 = IntADPasses(readings[1], true);
        for (size_t i = 0; i < failed.size(); ++i)
            failed[i] = !pass5[i] || !pass12[i];
        const QString question = SetupWindowText("IDS_CALCHANNELS") + ChannelList(failed) +
                                 SetupWindowText("IDS_CALHAVEFAILED") + QLatin1Char('\n') +
                                 SetupWindowText("IDS_CALUSEANYWAY");
        if (Notifier().Ask(question, TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes) {
            finish();
            return;
        }
    }

    statusBar()->showMessage(SetupWindowText("IDS_CALWRITING"));
    // The bar has 64 steps, and the write callback adds one step per call.
    progress.setMaximum(64);
    const TIntADCalibration::TWriteResult written =
        calibration.Write(volts[0], volts[1], readings[0], readings[1],
                          [&progress] { progress.setValue(progress.value() + 1); });
    finish();
    if (!written.Complete) {
        Notifier().ShowError(calibration.Error);
        return;
    }
    // Refused channels are named, but the write still counts as complete, so the completion
    // message follows the warning.
    if (std::any_of(written.Refused.begin(), written.Refused.end(), [](bool b) { return b; }))
        Notifier().ShowWarning(SetupWindowText("IDS_CALCHANNELS") + ChannelList(written.Refused) +
                               QLatin1Char(' ') + SetupWindowText("IDS_CALEQUAL"));
    Notifier().ShowInfo(SetupWindowText("IDS_CALCOMPLETE"));
}
