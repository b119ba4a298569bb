/*
 * Runs a logger's set-up exchange and records each step in a log file. ReadSetup walks numbered
 * steps: quiet mode, closing the card, stopping the GPS, identifying the unit, unlocking, the
 * debug and compatibility flags, the firmware facts, the channel and settings transfers and the
 * CAN bus scan, and then hands over to the host's window. WriteSetup sends the module guards, the
 * write guard and the settings, and EndSetupSession undoes the opening steps in reverse. The abort
 * flag in FComms stops every step; FLive->CommandSession marks an exchange as running; the decimal
 * separator is '.' for the duration. Close runs once per exchange, guarded by FClosed.
 */
#include "setup/LoggerSetup.h"

#include "core/model/GlobalVariables.h"
#include "core/model/HardwareTypes.h"
#include "core/model/LoggerType.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/SafeText.h"
#include "link/SerialPort.h"
#include "setup/NumberedCommands.h"
#include "setup/OutputBlocks.h"
#include "setup/SetupTexts.h"

#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"

#include <QDateTime>
#include <QDir>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcLoggerSetup, "setup.exchange")

namespace
{
constexpr uint32_t DebugFlagsAddress = 82;
constexpr uint32_t CompatibilityAddress = 84;
constexpr uint32_t FirmwareAddress = 0;
constexpr int FirmwareBytes = 25;
constexpr uint32_t RoleAddress = 1344;
constexpr uint32_t WriteGuardAddress = 241;
constexpr int MinimumFirmwareRevision = 20;
constexpr double VoltsPerCount = 0.0048828125;
constexpr double ExternalDivider = 4.3;

// Zero-pads to two digits: 7 gives "07".
QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The listed types are skipped by the guard loop in WriteSetup; every other type is sent the guard
// message.
bool IsGuardedModuleType(uint8_t type)
{
    switch (type) {
    case 0:
    case 7:
    case 18:
    case 20:
    case 30:
    case 44:
    case ModuleTable::YawSensorType:
        return false;
    default:
        return true;
    }
}
} // namespace

// --- Set-up log ----------------------------------------------------------------------------

TSetupLogFile::~TSetupLogFile()
{
    Close();
}

QString TSetupLogFile::FileName(uint8_t mode)
{
    // ReadSetupForWindow and any other unlisted mode share "Setup.log".
    switch (mode) {
    case ReadSetupForSummary:
        return QStringLiteral("Summary.log");
    case ReadSetupCANNames:
        return QStringLiteral("CANChannels.log");
    default:
        return QStringLiteral("Setup.log");
    }
}

QString TSetupLogFile::FolderFor(const QString &dataFolder)
{
    const QString folder = dataFolder + QStringLiteral("/Setup Log Files");
    // When the folder cannot be made, the log goes into the data folder itself.
    return QDir().mkpath(folder) ? folder : dataFolder;
}

bool TSetupLogFile::Open(const QString &dataFolder, uint8_t mode)
{
    // Closing first lets a second Open start a fresh file; Truncate makes each exchange replace
    // the previous log of the same mode.
    Close();
    FPath = FolderFor(dataFolder) + QLatin1Char('/') + FileName(mode);
    // Written where the user looks for it, line by line: the log is there to explain an
    // exchange that hung or a program that died during it, so it must not wait for the end.
    auto file = std::make_unique<QFile>(FPath);
    // On failure FFile stays empty, so every WriteLine does nothing and the exchange runs without
    // a log.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qCWarning(lcLoggerSetup) << "set-up log not opened:" << FPath << file->errorString();
        return false;
    }
    FFile = std::move(file);
    return true;
}

void TSetupLogFile::WriteLine(const QString &line)
{
    if (!FFile)
        return;
    FFile->write(line.toUtf8());
    FFile->write("\n");
    FFile->flush();
}

void TSetupLogFile::Close()
{
    if (!FFile)
        return;
    // Write errors are reported once, at the close, rather than on each line.
    if (FFile->error() != QFileDevice::NoError)
        qCWarning(lcLoggerSetup) << "set-up log incomplete:" << FPath << FFile->errorString();
    FFile->close();
    FFile.reset();
}

// --- Engine --------------------------------------------------------------------------------

TLoggerSetup::TLoggerSetup(TDAXO_Comms &comms, TComms *live, TDAXOType &type, TLoggerSetupHost host)
    : FComms(comms), FLive(live), FType(type), FHost(std::move(host)), FLink(comms),
      FRelay(Info, FLink, FHost.WriteGuard), FModules(Info, FLink, FRelay, Kind(), Feedback())
{
    FModules.Live = live;
    FModules.SetModuleList(FType.Modules);
    FModules.IMUDebug = FHost.IMUDebug;
    // Sends the channels-changed message only while no command session is running; during an
    // exchange the message is left to the end of WriteSetup.
    FModules.ChannelsChanged = [this] {
        // Live windows re-read their channel lists, but not while a set-up still runs.
        if (!FLive || !FLive->CommandSession)
            TMessageHub::Instance().Send(WM_CHANNELSCHANGED);
    };
}

TLoggerSetup::~TLoggerSetup()
{
    // The host is told the model is gone, so it drops any reference to it.
    FLog.Close();
    if (FHost.ModelFreed)
        FHost.ModelFreed();
}

QString TLoggerSetup::Text(const char *id) const
{
    return SetupText(id);
}

bool TLoggerSetup::Aborted()
{
    return FComms.Abort != 0;
}

void TLoggerSetup::WriteSetupLogLine(const QString &line)
{
    FLog.WriteLine(line);
}

void TLoggerSetup::Step(const QString &text)
{
    if (FHost.StepText)
        FHost.StepText(text);
    // A blank line before each step's text separates the steps in the log.
    FLog.WriteLine(QString());
    FLog.WriteLine(text);
}

void TLoggerSetup::Progress(int position)
{
    if (FHost.Progress)
        FHost.Progress(position);
}

void TLoggerSetup::Error(const QString &text)
{
    // Messages are suppressed after an abort, so one lost port does not raise one box per
    // remaining step.
    if (!Aborted())
        Notifier().ShowError(text);
}

void TLoggerSetup::Inform(const QString &text)
{
    if (!Aborted())
        Notifier().ShowInfo(text);
}

TSetupFeedback TLoggerSetup::Feedback()
{
    // Unlike Step, text shown through the feedback is not written to the log; only the third
    // callback writes log lines.
    return {[this](const QString &text) {
                if (FHost.StepText)
                    FHost.StepText(text);
            },
            [this](int position) { Progress(position); },
            [this](const QString &line) { FLog.WriteLine(line); }};
}

TLoggerKind TLoggerSetup::Kind() const
{
    TLoggerKind kind;
    kind.Family = FType.LoggerFamily;
    kind.UnitType = FType.UnitType;
    kind.GPSEngine = FType.GPSEngine;
    kind.Edition = FComms.Edition();
    kind.Engineering = FHost.Engineering;
    // With no DGPS callback, the menu counts as hidden.
    kind.DGPSMenuVisible = FHost.DGPSMenuVisible && FHost.DGPSMenuVisible();
    return kind;
}

TSetupTransfers TLoggerSetup::Transfers()
{
    // Built on each call, so the transfers see the Kind of the moment, after the family and engine
    // have been identified.
    TSetupTransfers transfers(Info, FLink, Kind(), Feedback());
    transfers.RAMCleared = RAMCleared;
    transfers.WriteCANLogChannels = [this](bool rescan) {
        // The kind is refreshed before the modules write, because the family can change during a
        // read.
        FModules.SetKind(Kind());
        return FModules.WriteCANLogChannels(rescan);
    };
    transfers.ClearLoggedMemory = FHost.ClearLoggedMemory;
    transfers.LoggedDataWindowOpen = FHost.LoggedDataWindowOpen;
    return transfers;
}

void TLoggerSetup::EndCommandSession()
{
    FComms.WatchPortLoss(false);
    if (FLive)
        FLive->SetCommandSession(0);
}

// --- Read ----------------------------------------------------------------------------------

void TLoggerSetup::ReadSetup(uint8_t mode)
{
    // The engine is cleared so DecodeUnitType sets it afresh; unit types without an engine of
    // their own keep 0.
    FType.SetGPSEngine(0);
    const bool nesk = FComms.Edition() == 3;
    const char *title = mode == ReadSetupForWindow ? (nesk ? "IDS_QORBOX_SETUP" : "IDS_SETUP")
                        : mode == ReadSetupForSummary
                            ? (nesk ? "IDS_QORBOX_SUMMARY" : "IDS_SUMMARY")
                            : "IDS_CANNAMES";
    if (FHost.SourceLabel)
        FHost.SourceLabel(Text(title));
    // Only the source label has changed by here: nothing is opened or sent while another exchange
    // holds the session.
    if (FLive && FLive->CommandSession) {
        qCInfo(lcLoggerSetup) << "set-up read refused: another exchange runs";
        return;
    }
    if (FHost.PCLoggingActive && FHost.PCLoggingActive() && FHost.StopPCLogging)
        FHost.StopPCLogging();
    // Cleared so this exchange's Close runs, even after an earlier exchange closed.
    FClosed = false;
    if (FLog.Open(FHost.DataFolder, mode)) {
        const QDateTime now = QDateTime::currentDateTime();
        FLog.WriteLine(now.toString(QStringLiteral("dd/MM/yy")));
        FLog.WriteLine(now.toString(QStringLiteral("hh:mm:ss")));
    }
    // Kept so the summary can hand the stream back its state at the end.
    const uint8_t namesKnown = FLive ? FLive->StreamReady : 0;
    if (FLive) {
        FLive->SetCommandSession(1);
        FLive->StreamReady = 0;
        FLive->PacketsSinceSilence = 0;
    }
    FComms.ClearAbort();
    FComms.WatchPortLoss(true);
    if (FHost.BlockWindows)
        FHost.BlockWindows(true);
    const char savedSeparator = DecimalSeparator();
    SetDecimalSeparator('.');
    // Every return below calls this, so the user's separator comes back on every path.
    auto restoreSeparator = [savedSeparator] { SetDecimalSeparator(savedSeparator); };

    // The host's OpenPort is preferred; without one, the port must already be open.
    const bool portOpen =
        FHost.OpenPort ? FHost.OpenPort() : (FComms.Port() && FComms.Port()->IsOpen());
    if (!portOpen) {
        const QString port = FHost.PortName ? SafeText(FHost.PortName()) : QString();
        Notifier().ShowWarning(QStringLiteral("COM ") + port + QLatin1Char(' ') +
                               Text("IDS_NOTAVAILABLE"));
        restoreSeparator();
        Close();
        return;
    }

    bool ok = true;
    bool finished = false;
    // Each step runs at most once, in order, while no step has failed or finished and nothing is
    // aborted. Case 4 skips step 5 by advancing the counter itself.
    for (int step = 0; step <= 13 && ok && !finished && !Aborted(); ++step) {
        // Checked on every pass because the family is only known after identification; a family 8
        // logger's window read becomes the host's summary run.
        if (FType.LoggerFamily == 8 && mode == ReadSetupForWindow) {
            FLog.Close();
            EndCommandSession();
            restoreSeparator();
            if (FHost.RunSummary)
                FHost.RunSummary();
            return;
        }
        FModules.SetKind(Kind());
        switch (step) {
        case 0:
            RAMCleared = false;
            FComms.ShowProgress();
            ok = SetQuietMode(true);
            break;
        case 1: {
            // When the card does not close, the unit is identified and the close retried. An
            // unknown unit sets the abort flag, so the read ends on the abort path below.
            ok = CloseOpenCFCard(true);
            Progress(8);
            if (!ok) {
                bool unknown = false;
                const bool identified = GetSerialAndUnitType(unknown);
                Progress(11);
                if (identified && !unknown) {
                    ok = CloseOpenCFCard(true);
                    if (!ok && mode == ReadSetupForWindow)
                        Error(Text("IDS_CLOSECF_FAIL") + QLatin1Char('\n') + Text("IDS_REMOVE_CF"));
                } else if (identified && unknown) {
                    FComms.AbortClicked();
                    finished = true;
                }
            }
            Progress(14);
            break;
        }
        case 2:
            StopStartGPS(true);
            break;
        case 3: {
            bool unknown = false;
            ok = GetSerialAndUnitType(unknown) && !unknown;
            break;
        }
        case 4: {
            // A seed of 0 counts as no answer, and the unlock is not tried.
            const uint16_t seed = GetSeed();
            ok = seed != 0;
            if (ok && !Unlock(seed))
                ok = false;
            ++step; // the unlock is step 5
            if (ok && (FType.LoggerFamily == 9 || FType.UnitType == 41 || FType.UnitType == 58)) {
                const QByteArray role = FLink.ReadMemory(RoleAddress, 4);
                // Any of the bits 0x06 in the first role byte refuses the set-up for these units.
                if (role.size() == 4 && (uint8_t(role[0]) & 0x06)) {
                    Error(Text("IDS_DXS_SLCONFIGERR") + QLatin1Char('\n') +
                          Text("IDS_DXS_SLCONFIGERR2"));
                    ok = false;
                }
            }
            break;
        }
        case 6:
            // The debug and compatibility flags are cleared only for the set-up window.
            if (mode == ReadSetupForWindow && FType.LoggerFamily != 8)
                SetDebugMode(0, 0);
            break;
        case 7:
            if (mode == ReadSetupForWindow && FType.LoggerFamily != 8)
                SetCompatibilityMode(0);
            break;
        case 8:
            ok = ReadFirmwareInfo();
            break;
        case 9:
            // The summary takes no channel masks.
            if (mode != ReadSetupForSummary)
                Transfers().TransferLogChannels(true, false);
            break;
        case 10:
            Transfers().TransferSettings(true);
            break;
        case 11:
            if (mode == ReadSetupCANNames) {
                ScanCANBus(false);
                FModules.ReadCANChannelNames();
                EndSetupSession(mode);
                finished = true;
            } else if (mode == ReadSetupForSummary) {
                // The summary shows the bus's module rows only. Its read took no channel masks:
                // names built from them would empty the list the stream carries and mark it
                // known, and the stream would never read it again.
                ScanCANBus(false, false);
                FModules.ReadModuleList();
                EndSetupSession(mode);
                finished = true;
            }
            break;
        case 12:
            // Restored before the host creates the window, which may format numbers in the user's
            // way.
            restoreSeparator();
            FLog.WriteLine(QString());
            // A family without a window of its own must not leave the logger in set-up mode
            // with no window to close the exchange from.
            if (FHost.CreateSetupForm && !FHost.CreateSetupForm(FType.LoggerFamily)) {
                EndSetupSession(mode);
                Close();
                return;
            }
            // The full scan with modules and names runs only for the window.
            ScanCANBus(true);
            break;
        case 13:
            // The window now owns the open session; WriteSetup or a later Close ends it.
            if (FHost.ShowSetupForm)
                FHost.ShowSetupForm();
            FComms.HideProgress();
            finished = true;
            break;
        default:
            break;
        }
    }

    if (Aborted()) {
        ShowNoComms();
        restoreSeparator();
        Close();
        return;
    }
    // The session is ended first so the logger leaves quiet mode and set-up before the user is
    // told.
    if (!ok) {
        EndSetupSession(mode);
        ShowNoComms();
        restoreSeparator();
        Close();
        return;
    }
    restoreSeparator();
    // Window mode leaves the session, the log and the blocked windows for WriteSetup to finish.
    if (mode == ReadSetupCANNames) {
        Close();
    } else if (mode == ReadSetupForSummary) {
        // The summary left the stream's channel list as it was, and so what was known of it.
        if (FLive)
            FLive->StreamReady = namesKnown;
        EndCommandSession();
        FLog.Close();
    }
}

void TLoggerSetup::ReadCANChannelNames()
{
    FModules.SetKind(Kind());
    FModules.ReadCANChannelNames();
}

bool TLoggerSetup::ScanCANBus(bool readModules, bool readNames)
{
    FModules.SetKind(Kind());
    FModules.LoggerSerial = FType.SerialNumber;
    return FModules.ScanCANBus(readModules, readNames);
}

bool TLoggerSetup::SetQuietMode(bool quiet)
{
    const TSetupCAN &can = Info.FSetupTabInfo.FCAN;
    const uint8_t family = FType.LoggerFamily;
    if (quiet) {
        Step("IDS_QUIETCMD");
    } else {
        // A bus swap or a bit-rate change ends the session without a resume command, and the
        // result is false.
        if (can.FBusSwitchTaken) {
            // The logger restarts by itself to swap its buses; it takes no resume command.
            if (family == 1)
                Inform(Text("IDS_HALVERNBUSCHANGED"));
            else if (family == 2)
                Inform(Text("IDS_HALVERNBUSCHANGED_DX3SS"));
            return false;
        }
        Step("IDS_NOISECMD");
        if ((family == 1 || family == 2) && can.FBTRTaken) {
            Inform(Text("IDS_CANBAUDCHANGED"));
            return false;
        }
    }
    // 1 asks for quiet mode and 0 for normal; only an answer of 1 counts as success.
    const bool ok = FComms.SetCommandMode(quiet ? 1 : 0) == 1;
    Progress(quiet ? 5 : 98);
    return ok;
}

bool TLoggerSetup::CloseOpenCFCard(bool close)
{
    if (close) {
        Step("IDS_CLOSECFCMD");
    } else {
        const uint8_t family = FType.LoggerFamily;
        // These units never reopen the card; the result is false without sending a command.
        if (family == 5 || family == 6 || family == 9 || FType.UnitType == 50)
            return false;
        Step("IDS_OPENCFCMD");
    }
    return FComms.CloseCFCard(close ? 1 : 0) == 1;
}

void TLoggerSetup::StopStartGPS(bool stop)
{
    Step(stop ? "IDS_STOPGPSCMD" : "IDS_STARTGPSCMD");
    const TSetupLog &log = Info.FSetupTabInfo.FLog;
    // The period goes with the restart, so one never read would set the engine to the window's
    // default, a rate nobody chose: until the user picks a rate the engine restarts at its own.
    const bool sendPeriod = log.FGPSPeriodRead || log.FLogRate != log.FLogRateRead;
    if (!stop && FType.LoggerFamily == 1 && !sendPeriod)
        FLog.WriteLine(QStringLiteral("GPS period not sent: not read from the logger and not "
                                      "changed since"));
    if (!stop && FType.LoggerFamily == 1 && sendPeriod) {
        const QByteArray period = SetupCodes::GPSPeriodText(Info.FSetupTabInfo.FLog.FLogRate);
        // The period is prefixed with 0xFF, and the logger must echo it back exactly.
        const QByteArray reply =
            FLink.Command(NumberedCommands::GPSPeriod, QByteArray(1, char(0xFF)) + period);
        if (reply != period) {
            if (!reply.isEmpty()) {
                bool numeric = false;
                // The reply is read as a period in seconds: "0.1" shows as 10 Hz, and text that
                // does not parse or a zero shows "?".
                const double seconds = QString::fromLatin1(reply).toDouble(&numeric);
                const QString hz = numeric && seconds > 0
                                       ? QString::number(std::lround(1.0 / seconds))
                                       : QStringLiteral("?");
                Error(Text("IDS_GPS_SPEED_ERROR") + QLatin1Char(' ') + hz + QStringLiteral("Hz"));
            } else {
                Error(Text("IDS_GPS_SPEED_ERROR2"));
            }
        }
    } else if (FComms.SetGPSPositionOutput(stop ? 1 : 0) != 1) {
        if (stop)
            Error(Text("IDS_GPSSTOP_FAIL"));
        else
            Error(Text("IDS_GPSSTART_FAIL") + QLatin1Char('\n') + Text("IDS_POWERCYCLE"));
    }
    Progress(stop ? 16 : 210);
}

bool TLoggerSetup::GetSerialAndUnitType(bool &unknown)
{
    Step("IDS_GETSERIAL");
    const QString identity = FComms.GetSerialNumber();
    if (identity.isEmpty())
        return false;
    // The first character's code is the unit type.
    const int unitType = identity.front().unicode();
    // An unknown unit returns true with `unknown` set, so callers can tell a wrong unit from no
    // answer.
    unknown = !DecodeUnitType(unitType);
    if (unknown)
        return true;
    FType.SetUnitType(unitType);
    switch (unitType) {
    case 36:
    case 41:
    case 58:
        Info.FMaxCANChannels = 20;
        break;
    case 39:
    case 48:
    case 50:
        Info.FMaxCANChannels = 24;
        break;
    default:
        Info.FMaxCANChannels = TDAXO_Info::DefaultMaxCANChannels;
        break;
    }
    // A family 0 identity whose second character is 'x' or 'X' is moved to family 5.
    if (FType.LoggerFamily == 0 && identity.size() > 1 &&
        identity.at(1).toLower() == QLatin1Char('x'))
        FType.SetLoggerFamily(5);
    // The serial number names files and log lines: only safe characters are kept.
    FType.SetSerialNumber(SafeText(identity.mid(FType.LoggerFamily == 8 ? 1 : 2)));
    Progress(19);
    return true;
}

bool TLoggerSetup::DecodeUnitType(int unitType)
{
    int family = -1;
    int engine = -1;
    switch (unitType) {
    case 1:
    case 2:
        family = 0;
        break;
    case 9:
        family = 5;
        break;
    case 14:
        family = 6;
        break;
    case 16:
        family = 3;
        break;
    case 22:
        family = 1;
        break;
    case 36:
        family = 9;
        engine = 5;
        break;
    case 37:
        family = 8;
        engine = 4;
        break;
    case 39:
    case 50:
        family = 0;
        engine = 4;
        break;
    case 41:
    case 58:
        family = 0;
        engine = 5;
        break;
    case 48:
    case 62:
        family = 0;
        engine = 6;
        break;
    default: {
        // Types above 62 are named unknown; lower ones are looked up in the hardware table.
        const QString name = unitType > 62 ? Text("IDS_UNKNOWN") : HardwareType(unitType).Name;
        Error(Text("IDS_INCORRECT_UNIT") + QStringLiteral(" - ") + name);
        return false;
    }
    }
    // The family is always set; the engine changes only where the case names one.
    FType.SetLoggerFamily(uint8_t(family));
    if (engine >= 0)
        FType.SetGPSEngine(uint8_t(engine));
    return true;
}

uint16_t TLoggerSetup::GetSeed()
{
    Step("IDS_GETSEED");
    Progress(22);
    return FComms.GetUnlockSeed();
}

bool TLoggerSetup::Unlock(uint16_t seed)
{
    Step("IDS_UNLOCK");
    Progress(25);
    return FComms.SendUnlockKey(seed) == 1;
}

void TLoggerSetup::SetDebugMode(uint8_t first, uint8_t second)
{
    if (FType.LoggerFamily == 8)
        return;
    Step("IDS_DEBUGMODE");
    // The second byte is written only after the first was taken.
    bool ok = FLink.WriteMemory(DebugFlagsAddress, QByteArray(1, char(first)));
    if (ok)
        ok = FLink.WriteMemory(DebugFlagsAddress + 1, QByteArray(1, char(second)));
    if (!ok && !Aborted())
        Notifier().ShowWarning(Text("IDS_SET_DEBUG_FAIL"));
    Progress(31);
}

void TLoggerSetup::SetCompatibilityMode(uint8_t value)
{
    if (FType.LoggerFamily == 8)
        return;
    Step("IDS_SETCOMPATABILITYMODE");
    if (!FLink.WriteMemory(CompatibilityAddress, QByteArray(1, char(value))) && !Aborted())
        Notifier().ShowWarning(Text("IDS_SET_DEBUG_FAIL"));
    Progress(34);
}

// --- Firmware facts ------------------------------------------------------------------------

bool TLoggerSetup::ReadFirmwareInfo()
{
    if (Aborted())
        return false;
    // The version's result is not checked; only the revision can end the read early.
    ReadFirmwareVersion();
    if (Aborted() || !ReadFirmwareRevision())
        return false;
    if (Aborted())
        return false;
    ReadGPSFirmware();
    if (Aborted())
        return false;
    ReadHardwareRevision();
    const uint8_t family = FType.LoggerFamily;
    const bool noSupply = family == 8 || family == 9 || IsSXSLUnitType(FType.UnitType);
    // Units without a supply reading, or an aborted exchange, keep 0 volts.
    Info.FInfoTabInfo.FInternalBattery = noSupply || Aborted() ? 0.0 : ReadSupplyVoltage(true);
    Info.FInfoTabInfo.FExternalSupply = noSupply || Aborted() ? 0.0 : ReadSupplyVoltage(false);
    if (!noSupply && !Aborted())
        ReadLoggerClock();
    if (Aborted())
        return false;
    ReadPCClock();
    return true;
}

bool TLoggerSetup::ReadFirmwareVersion()
{
    Step("IDS_GETFIRMWAREVERSION");
    const QByteArray reply = FLink.ReadMemory(FirmwareAddress, FirmwareBytes);
    QString text;
    // Byte 0 is skipped, reading stops at the first zero byte, and control characters are dropped.
    for (qsizetype i = 1; i < reply.size() && reply[i] != 0; ++i) {
        const uint8_t c = uint8_t(reply[i]);
        if (c >= 0x20 && c != 0x7F)
            text.append(QChar(c));
    }
    // Family 3 firmware whose version contains "pro" is moved to family 4.
    if (FType.LoggerFamily == 3 && text.contains(QStringLiteral("pro"), Qt::CaseInsensitive))
        FType.SetLoggerFamily(4);
    FType.SetFirmwareVersion(text);
    Progress(43);
    return !reply.isEmpty();
}

bool TLoggerSetup::ReadFirmwareRevision()
{
    Step("IDS_GETFIRMWAREREVISION");
    const QByteArray reply = FLink.Command(NumberedCommands::FirmwareRevision, {});
    // 0 when the logger does not answer or its status is not 1.
    const int revision = reply.size() >= 2 && uint8_t(reply[0]) == 1 ? uint8_t(reply[1]) : 0;
    FType.SetFirmwareRevision(revision);
    // The setter refreshes the constant on some unit types only, but the type and engine were
    // set before the revision was known, and engine 4 (a DX2 Micro or a Mini too) depends on
    // it: the constant must be the one of this logger, not of the revision read before.
    FType.UpdateTimingConstant();
    Progress(46);
    const uint8_t family = FType.LoggerFamily;
    const bool checked = !(family == 5 || family == 6 || family == 9 || FType.UnitType == 50);
    if (checked && revision < MinimumFirmwareRevision) {
        // Revision 0 means it could not be read; 1 to 19 asks for an upgrade.
        if (revision == 0)
            Inform(Text("IDS_UNABLETOREADFIRMWARE"));
        else
            Inform(Text(FComms.Edition() == 3 ? "IDS_QORUPGRADEFIRMWARE" : "IDS_UPGRADEFIRMWARE"));
        return false;
    }
    return true;
}

bool TLoggerSetup::ClassifyGPSFirmware(const QString &text)
{
    const uint8_t engine = FType.GPSEngine;
    // Engines 2, 4, 5 and 6 were fixed by the unit type, so the text is not consulted.
    if (engine == 2 || engine == 4 || engine == 5 || engine == 6)
        return false;
    if (text.contains(QStringLiteral("sx2"), Qt::CaseInsensitive)) {
        FType.SetGPSEngine(TDAXOType::SEngineFor(FType.UnitType));
        return false;
    }
    for (const char *prefix : {"DA", "DC", "GM", "DD"}) {
        if (text.startsWith(QLatin1String(prefix)))
            return false;
    }
    // True means the receiver is asked for its main version by escaped text instead; families 3
    // and 4 never are.
    return FType.LoggerFamily != 3 && FType.LoggerFamily != 4;
}

void TLoggerSetup::ReadGPSFirmware()
{
    // Marked unread first, and cleared only once a version text is read.
    Info.FInfoTabInfo.FGPSFirmwareUnread = 1;
    Step("IDS_GETGPSFIRMWARE");
    QByteArray reply = FLink.Command(NumberedCommands::GPSFirmware, {});
    // One retry follows forcing the version out and waiting one second.
    if (reply.isEmpty() || uint8_t(reply[0]) != 1) {
        Step("IDS_FORCEGPSFIRMWARE");
        FLink.Command(NumberedCommands::ForceGPSVersion, {});
        FLink.WaitMs(1000);
        Step("IDS_GETGPSFIRMWARE");
        reply = FLink.Command(NumberedCommands::GPSFirmware, {});
    }
    QString text;
    if (reply.isEmpty()) {
        if (!Aborted())
            text = Text("IDS_NONEFOUND");
    } else if (reply.size() < 3 || reply[2] == 0) {
        if (!Aborted())
            text = Text("IDS_CANT_READ");
    } else {
        for (qsizetype i = 1; i < reply.size(); ++i) {
            const uint8_t c = uint8_t(reply[i]);
            if (c >= 0x20 && c != 0x7F)
                text.append(QChar(c));
        }
        Info.FInfoTabInfo.FGPSFirmwareUnread = 0;
        if (ClassifyGPSFirmware(text)) {
            FType.SetGPSEngine(1);
            const QString answer =
                FLink.SendEscapedText(QStringLiteral("%Firmware%print,/par/rcv/ver/main"), 0);
            if (answer.toUpper().contains(QStringLiteral("RE"))) {
                const QString marker = QStringLiteral("%Firmware%");
                const qsizetype at = answer.indexOf(marker);
                // The text after the marker, up to a carriage return, replaces the first text:
                // "x%Firmware%abc\rdef" gives "abc".
                QString main = at >= 0 ? answer.mid(at + marker.size()) : answer;
                const qsizetype cr = main.indexOf(QLatin1Char('\r'));
                if (cr >= 0)
                    main.truncate(cr);
                text = main;
            }
        }
    }
    FType.SetGPSFirmware(text);
    Progress(53);
}

void TLoggerSetup::ReadHardwareRevision()
{
    Step("IDS_HARDWAREREVISIOM");
    const QByteArray reply = FLink.Command(NumberedCommands::HardwareRevision, {});
    uint8_t revision = 0;
    // LocateOutputBlocks places the output blocks for the reported revision and returns the
    // revision kept.
    if (reply.size() >= 2 && uint8_t(reply[0]) == 1)
        revision = OutputBlocks::LocateOutputBlocks(Info, Kind(), uint8_t(reply[1]));
    else if (OutputBlocks::HasFixedBlocks(Kind()))
        // Left at 0, the output windows would read the firmware text as output settings and
        // write it back over the real ones.
        OutputBlocks::LocateOutputBlocks(Info, Kind(), 0);
    FType.SetHardwareRevision(revision);
    Progress(59);
}

double TLoggerSetup::ReadSupplyVoltage(bool internal)
{
    Step(internal ? "IDS_INTBATTVOLT" : "IDS_EXTBATTVOLT");
    const QByteArray reply = FLink.Command(
        internal ? NumberedCommands::InternalBattery : NumberedCommands::ExternalSupply, {});
    double volts = 0.0;
    if (reply.size() >= 3 && uint8_t(reply[0]) == 1) {
        // Two bytes, high byte first: 0x0A 0x00 are 2560 counts, or 12.5 V; the external supply is
        // multiplied by 4.3, giving 53.75 V.
        volts = (uint8_t(reply[1]) * 256 + uint8_t(reply[2])) * VoltsPerCount;
        if (!internal)
            volts *= ExternalDivider;
    }
    Progress(internal ? 62 : 56);
    return volts;
}

void TLoggerSetup::ReadLoggerClock()
{
    Step("IDS_GETDAXOCLOCK");
    const QByteArray reply = FLink.Command(NumberedCommands::Clock, {});
    int hour = 0, minute = 0, day = 0, month = 0, year = 0;
    // Byte 3 is not used. Without a valid reply, every field stays 0 and the clock shows "00/00/00
    // 00:00".
    if (reply.size() >= 7 && uint8_t(reply[0]) == NumberedCommands::ClockStatus) {
        hour = uint8_t(reply[1]);
        minute = uint8_t(reply[2]);
        day = uint8_t(reply[4]);
        month = uint8_t(reply[5]);
        year = uint8_t(reply[6]);
    }
    Info.FInfoTabInfo.FLoggerClock = TwoDigits(day) + QLatin1Char('/') + TwoDigits(month) +
                                     QLatin1Char('/') + TwoDigits(year) + QStringLiteral("   ") +
                                     TwoDigits(hour) + QLatin1Char(':') + TwoDigits(minute);
    Progress(68);
}

void TLoggerSetup::SetLoggerClock(const QByteArray &dayMonthYearHourMinute)
{
    FComms.SetRealTimeClock(dayMonthYearHourMinute);
    const uint8_t family = FType.LoggerFamily;
    // The clock is read back only on units that ReadFirmwareInfo reads a clock from.
    if (family != 8 && family != 9 && !IsSXSLUnitType(FType.UnitType))
        ReadLoggerClock();
}

void TLoggerSetup::ReadPCClock()
{
    Step("IDS_PCTIME");
    const QDateTime now = QDateTime::currentDateTime();
    Info.FInfoTabInfo.FPCClock = now.toString(QStringLiteral("dd/MM/yy")) + QStringLiteral("   ") +
                                 now.toString(QStringLiteral("hh:mm"));
}

// --- Write and end -------------------------------------------------------------------------

bool TLoggerSetup::WriteSetup()
{
    const char savedSeparator = DecimalSeparator();
    SetDecimalSeparator('.');
    if (FHost.SourceLabel && FHost.PortName)
        FHost.SourceLabel(QStringLiteral("COM ") + SafeText(FHost.PortName()));
    bool ok = true;
    if (!Aborted()) {
        FComms.ShowProgress();
        if (FType.LoggerFamily != 8) {
            for (int slot = 1; slot <= TDAXO_Info::ModuleSlots && !Aborted(); ++slot) {
                // Slots are numbered from 1. Only guarded module types are sent the guard, and
                // modules taken from the log list or unsupported are skipped.
                const THalvernModule &module = *Info.Module(slot);
                if (!IsGuardedModuleType(module.FModuleType) || module.FFromLogList ||
                    module.FUnsupported)
                    continue;
                const uint8_t type = module.FModuleType;
                // These types have their EEPROM saved before the guard is sent.
                if (type == 36 || type == 40 || type == 41 || type == 58)
                    FRelay.SaveModuleEEPROM(slot);
                TModuleData8 guard = FRelay.CommandWord(0);
                // A module that does not take the guard ends the module loop.
                if (!FRelay.SendModuleMessage(slot, 1, ModuleKinds::ParamLong | ModuleKinds::Write,
                                              8, guard, 2))
                    break;
            }
            // Every byte goes, but one the logger did not take leaves the guard unset whatever
            // the bytes after it.
            const uint32_t guard = FHost.WriteGuard;
            // Least significant byte first: a guard of 0x12345678 writes 78, 56, 34 and 12 at
            // addresses 241 to 244.
            for (int i = 0; i < 4 && !Aborted(); ++i) {
                const bool taken =
                    FLink.WriteMemory(WriteGuardAddress + uint32_t(i),
                                      QByteArray(1, char((guard >> (8 * i)) & 0xFF)));
                ok = ok && taken;
            }
            Progress(64);
        }
        // The settings go only when every guard byte was taken.
        if (ok && !Aborted())
            Transfers().TransferSettings(false);
    }
    // Freed on every path, including a failed or aborted write.
    if (FHost.FreeVehicleCANWindow)
        FHost.FreeVehicleCANWindow();
    if (Aborted()) {
        // The window is gone by now: without a word the user would take the logger for set.
        if (FComms.PortLost()) {
            Notifier().ShowError(Text("IDS_PORTLOSTNOTWRITTEN"));
            FLog.WriteLine(
                QStringLiteral("Settings not written: the port closed during the set-up"));
        }
        ShowNoComms();
        SetDecimalSeparator(savedSeparator);
        Close();
        return false;
    }
    // On success the session ends without Close, and live windows are told the channel lists may
    // have changed.
    if (ok) {
        SetDecimalSeparator(savedSeparator);
        EndSetupSession(ReadSetupForWindow);
        EndCommandSession();
        TMessageHub::Instance().Send(WM_CHANNELSCHANGED);
        return true;
    }
    // The window is gone by now, with the user's changes in it: nothing else tells them that
    // the logger kept its old settings.
    Error(Text("IDS_SETUPNOTWRITTEN"));
    FLog.WriteLine(QStringLiteral("Settings not written: the write guard was not taken"));
    EndSetupSession(ReadSetupForWindow);
    SetDecimalSeparator(savedSeparator);
    FComms.HideProgress();
    Close();
    return false;
}

void TLoggerSetup::EndSetupSession(uint8_t mode)
{
    // Freed before the abort check, so the window goes on the abort path too.
    if (FHost.FreeLoggedDataWindow)
        FHost.FreeLoggedDataWindow();
    if (Aborted()) {
        FComms.HideProgress();
        Close();
        return;
    }
    const uint8_t family = FType.LoggerFamily;
    // Families 1 and 2 restart the GPS before the EEPROM reload; the others restart it after.
    if (family == 1 || family == 2)
        StopStartGPS(false);
    if (mode == ReadSetupForWindow && family != 8) {
        // The EEPROM reload and the dynamics setting run only after the set-up window, and never
        // on family 8.
        ReloadEEPROM();
        SetDyn6();
    }
    if (family != 1 && family != 2)
        StopStartGPS(false);
    Progress(270);
    // GPS settings are saved only after the set-up window.
    if (mode == ReadSetupForWindow)
        SaveGPSSettings();
    CloseOpenCFCard(false);
    Progress(310);
    SetQuietMode(false);
    Progress(330);
    if (FHost.ShowNoData)
        FHost.ShowNoData();
    FComms.HideProgress();
}

bool TLoggerSetup::ReloadEEPROM()
{
    Step("IDS_RESET_EEPROM");
    const bool ok = !FLink.Command(NumberedCommands::ReloadSettings, {}).isEmpty();
    if (!ok)
        Error(Text("IDS_EEPROM_RELOAD_FAIL") + QLatin1Char('\n') + Text("IDS_POWERCYCLE"));
    Progress(230);
    return ok;
}

void TLoggerSetup::SetDyn6()
{
    if (FType.LoggerFamily != 0 || FType.GPSEngine != 0)
        return;
    Step("IDS_SET_DYN6");
    FComms.SetGPSDynamics();
    Progress(250);
}

void TLoggerSetup::SaveGPSSettings()
{
    if (FType.GPSEngine != 1) {
        Step("IDS_SAVEGPSSETTINGS");
        // Engine 1 saves nothing; engine 3 passes 1 and other engines 0.
        FComms.SaveGPSSettings(FType.GPSEngine == 3 ? 1 : 0);
    }
    Progress(290);
}

void TLoggerSetup::ShowNoComms()
{
    EndCommandSession();
    if (FHost.ShowNoData)
        FHost.ShowNoData();
    FComms.HideProgress();
}

void TLoggerSetup::Close()
{
    // A second call does nothing until ReadSetup clears the flag, so the error paths that call
    // Close after EndSetupSession end the exchange only once.
    if (FClosed)
        return;
    FClosed = true;
    if (FHost.BlockWindows)
        FHost.BlockWindows(false);
    FLog.Close();
    EndCommandSession();
    if (FHost.Closed)
        FHost.Closed();
}
