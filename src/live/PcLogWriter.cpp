#include "live/PcLogWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/KvoFormat.h"
#include "core/files/KvoWriter.h"
#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

Q_LOGGING_CATEGORY(lcPcLog, "live.pclog")

namespace
{

// One sample's values, either the current ones or the previous-sample copy.
struct TSampleValues {
    uint8_t Satellites, DGPS, BrakeTrigger, StatusBit5, GlonassSats, GPSSats;
    double Time, Latitude, Longitude, Velocity, Heading, Height, VerticalVelocity, LongAcc, LatAcc,
        Distance, Spare1, CFBufferSize, EventTime, YawRate, YawLatAcc, YawRate2, YawLatAcc2;
    float SpeedQuality, PositionQuality;
    int16_t SolutionType;
    const std::array<uint32_t, 5> *RawAnalog;
    const std::array<float, 33> *Channels;
};

TSampleValues ValuesOf(const TComms &c, bool previous)
{
    if (!previous)
        return {c.Satellites,
                c.DGPS,
                c.BrakeTrigger,
                c.StatusBit5,
                c.GlonassSats,
                c.GPSSats,
                c.Time,
                c.Latitude,
                c.Longitude,
                c.Velocity,
                c.Heading,
                c.Height,
                c.VerticalVelocity,
                c.StreamLongAcc,
                c.StreamLatAcc,
                c.Distance,
                c.Spare1Value,
                double(c.CFBufferSize),
                c.ChannelValues[0],
                c.YawSensor[1],
                c.YawSensor[3],
                c.YawSensor[2],
                c.YawSensor[4],
                c.SpeedQuality,
                c.PositionQuality,
                c.SolutionType,
                &c.RawAnalogInputs,
                &c.ChannelValues};
    return {c.PrevSatellites,
            c.PrevDGPS,
            c.PrevBrakeTrigger,
            c.PrevStatusBit5,
            c.PrevGlonassSats,
            c.PrevGPSSats,
            c.PrevTime,
            c.PrevLatitude,
            c.PrevLongitude,
            c.PrevVelocity,
            c.PrevHeading,
            c.PrevHeight,
            c.PrevVerticalVelocity,
            c.PrevStreamLongAcc,
            c.PrevStreamLatAcc,
            c.PrevDistance,
            c.PrevSpare1Value,
            double(c.PrevCFBufferSize),
            c.PrevEventTime,
            c.PrevYawRate,
            c.PrevYawLatAcc,
            c.PrevYawRate2,
            c.PrevYawLatAcc2,
            c.PrevSpeedQuality,
            c.PrevPositionQuality,
            c.PrevSolutionType,
            &c.PrevRawAnalogInputs,
            &c.PrevChannelValues};
}

bool WideLatLong(uint8_t family, int32_t unitType)
{
    return family == 1 || unitType == 39 || unitType == 41 || unitType == 48 || unitType == 58 ||
           unitType == 62;
}

bool FineEventTime(uint8_t family, int32_t unitType)
{
    return family == 1 || family == 8 || unitType == 36 || unitType == 39 || unitType == 41 ||
           unitType == 48 || unitType == 58 || unitType == 62;
}

const char *SpeedWord(uint8_t unit)
{
    switch (unit) {
    case 0:
        return "mph";
    case 2:
        return "knots";
    default:
        return "kmh";
    }
}

// km/h into a speed unit and back (0 mph, 1 km/h, 2 knots), as the file readers convert.
double FromKmh(double kmh, uint8_t unit)
{
    return kvo::TUnitsSetting{unit}.KmhToSpeed(kmh);
}

double ToKmh(double speed, uint8_t unit)
{
    return kvo::TUnitsSetting{unit}.SpeedToKmh(speed);
}

struct TBitNames {
    const char *Header;
    const char *Column;
};
// Names by main-mask bit; null where the logger's channel list names the column (12-15, 18,
// 19) or there is none (27).
constexpr TBitNames kBitNames[32] = {
    {"satellites", "sats"},
    {"time", "time"},
    {"latitude", "lat"},
    {"longitude", "long"},
    {"velocity", "velocity"},
    {"heading", "heading"},
    {"height", "height"},
    {"Vertical velocity", "vert-vel"},
    {"Long accel g", "Longacc"},
    {"Lat accel g", "Latacc"},
    {"Brake Distance m", "Brake_Distance"},
    {"Distance m", "Distance"},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {"Glonass_Sats", "Glonass_Sats"},
    {"GPS_Sats", "GPS_Sats"},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {"Reserved", "Reserved"},
    {"Spare 1", "Spare_1"},
    {"Spare 2", "Spare_2"},
    {"Solution Type", "Solution_Type"},
    {"Velocity Quality", "Velocity_Quality"},
    {"Internal Temperature", "Int_Temperature"},
    {"CF_BufferSize", "CF_BufferSize"},
    {nullptr, nullptr},
    {"Event 1 time", "event-1"},
    {"Event 2 time", "event-2"},
    {"Battery 1 voltage", "batt1"},
    {"Battery 2 voltage", "batt2"},
};

// The header name of a spare field that carries the second yaw sensor on this family of
// logger, or null: bit 21 is the family-8 logger's spare value, and bit 22 the family-1
// logger's position quality and the family-8 logger's yaw count of sensor 1.
const char *SecondYawSensorHeader(int bit, uint8_t family)
{
    if (bit == 21 && family != 8)
        return "yaw rate2 deg/s";
    if (bit == 22 && family != 1 && family != 8)
        return "lateral accel (yaw sensor 2)";
    return nullptr;
}

bool LoggerNamedBit(int bit)
{
    return (bit >= 12 && bit <= 15) || bit == 18 || bit == 19;
}

// Entries of the channel list whose column a logger-named main bit gives.
template <typename F> void ForEntriesOfBit(const TComms &c, int bit, F f)
{
    for (const TAvailableCAN &e : c.AvailableCAN)
        if (e.Bit == bit)
            f(e);
}

// The CAN columns: the k-th set bit of the CAN mask pairs with the k-th CAN entry of the
// channel list (code 32 + k), in the header and in every data line alike, so a sparse mask
// shifts no value under another channel's name.
template <typename F> void ForCANColumns(const TComms &c, F f)
{
    auto entry = c.AvailableCAN.cbegin();
    const auto end = c.AvailableCAN.cend();
    auto nextCAN = [&] {
        while (entry != end && entry->Bit < 32)
            ++entry;
    };
    nextCAN();
    for (int b = 0; b < 32 && entry != end; ++b)
        if (c.CANMask & (1u << b)) {
            f(b, *entry++);
            nextCAN();
        }
}

// The channel-list entries that head columns, in the header's order.
QVector<TAvailableCAN> NamedColumns(const TComms &c)
{
    QVector<TAvailableCAN> named;
    for (int bit = 0; bit < 32; ++bit)
        if ((c.ChannelMask & (1u << bit)) && LoggerNamedBit(bit))
            ForEntriesOfBit(c, bit, [&](const TAvailableCAN &e) { named.append(e); });
    ForCANColumns(c, [&](int, const TAvailableCAN &e) { named.append(e); });
    return named;
}

// Whether lines written now have the columns, in the order and under the names, of the file's
// header.
bool SameColumns(const TComms::TLogFileFormat &file, const TComms &c)
{
    if (file.ChannelMask != c.ChannelMask || file.CANMask != c.CANMask)
        return false;
    const QVector<TAvailableCAN> now = NamedColumns(c);
    return std::equal(now.cbegin(), now.cend(), file.NamedColumns.cbegin(),
                      file.NamedColumns.cend(), [](const TAvailableCAN &a, const TAvailableCAN &b) {
                          return a.Bit == b.Bit && a.Name == b.Name && a.Units == b.Units;
                      });
}

// What the lines of the file at `path`, made now, are written in: a resume writes on in them.
TComms::TLogFileFormat FormatOf(const QString &path, const TPcLogSettings &settings,
                                const TComms &c)
{
    return {path,
            settings.SpeedUnit,
            settings.LoggerFamily,
            settings.UnitType,
            settings.DecimalSeparator,
            c.ChannelMask,
            c.CANMask,
            NamedColumns(c)};
}

} // namespace

void TakeModelFacts(TPcLogSettings &settings, const TGlobalVariables &model)
{
    settings.SpeedUnit = model.UnitsOfMeasurement.SpeedUnit;
    settings.HeightInFeet = model.UnitsOfMeasurement.DistanceUnit == DistanceFeet;
    const TDAXOType &type = model.DAXOType;
    settings.LoggerFamily = type.LoggerFamily;
    settings.UnitType = type.UnitType;
    settings.UnitNameText = type.FirmwareVersion;
    settings.FirmwareRevision = type.FirmwareRevision;
    settings.GPSEngine = type.GPSEngine;
    settings.GPSFirmware = type.GPSFirmware;
    settings.SerialNumber = type.SerialNumber;
}

TPcLogWriter::TPcLogWriter(TComms &comms, TPcLogSettings settings)
    : FComms(comms), FSettings(std::move(settings))
{
    FLine.reserve(1024);
}

TPcLogWriter::~TPcLogWriter()
{
    // The live values outlive the writer: leave them saying that nothing is being logged. The
    // owner's hooks are not called any more, it is going away.
    Hooks = {};
    if (FComms.LoggingOn || FComms.LogFileOpen)
        Stop();
}

QString TPcLogWriter::DayFolder(const QDate &day) const
{
    return FSettings.LogFolder + QLatin1Char('/') + day.toString(QStringLiteral("yyyy_MM_dd"));
}

QString TPcLogWriter::CurrentPath() const
{
    return FComms.LogFilePath;
}

void TPcLogWriter::Start()
{
    TComms &c = FComms;
    if (c.LoggingOn || c.CommandSession || !c.StreamReady)
        return;
    c.LoggingOn = 1;
    c.WaitingForMove = 1;
    c.LogFileOpen = 0;
    c.LogFileKept = 0;
    FError = TPcLogError::None;
}

bool TPcLogWriter::Stop()
{
    TComms &c = FComms;
    c.LoggingOn = 0;
    QString failedPath, reason;
    if (c.LogFileOpen) {
        if (FFile && !FlushLines(&reason)) {
            failedPath = FFile->fileName();
            c.LogFileKept = 1;
        }
        CloseFile();
        c.LogFileOpen = 0;
        if (!c.LogFileKept && FCreatedHere) {
            // Its number is given back: the next file, when it takes that number, replaces it.
            FShortFile = c.LogFilePath;
            c.LogIndex = std::max(0, c.LogIndex - 1);
        }
    }
    c.LinesToKeep = LinesToKeep;
    c.LogFileKept = 0;
    if (Hooks.Status)
        Hooks.Status(TPcLogHooks::TStatus::Stopped);
    if (Hooks.FileChanged)
        Hooks.FileChanged(QString());
    if (failedPath.isEmpty())
        return true;
    Fail(TPcLogError::CannotWrite, failedPath, 0, reason);
    return false;
}

void TPcLogWriter::Append()
{
    TComms &c = FComms;
    if (c.LoggingOn || c.CommandSession || !c.StreamReady)
        return;
    if (c.LogFilePath.isEmpty()) {
        Start();
        return;
    }
    if (c.LogFileFormat.Path == c.LogFilePath && !SameColumns(c.LogFileFormat, c)) {
        // Append writes no header, so these lines would load as bad lines or under other
        // channels' names: they start a file of their own, and the one asked for stays as it
        // is, kept even when it is short.
        if (FShortFile == c.LogFilePath)
            FShortFile.clear();
        FAppendSeparator.reset();
        Start();
        return;
    }
    if (c.LogFileFormat.Path == c.LogFilePath) {
        FSettings.SpeedUnit = c.LogFileFormat.SpeedUnit;
        FSettings.LoggerFamily = c.LogFileFormat.LoggerFamily;
        FSettings.UnitType = c.LogFileFormat.UnitType;
        // Not into the settings: a new file this window makes later takes the window's own.
        FAppendSeparator = c.LogFileFormat.DecimalSeparator;
    } else {
        FAppendSeparator.reset();
    }
    auto file = std::make_unique<QFile>(c.LogFilePath);
    const auto cannotAppend = [&](const QString &reason) {
        Fail(TPcLogError::CannotAppend, QFileInfo(c.LogFilePath).fileName(), 0, reason);
        c.LogFileOpen = 0;
        c.LogIndex += 1;
        if (Hooks.FileChanged)
            Hooks.FileChanged(QString());
    };
    struct stat st;
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
        ::fstat(file->handle(), &st) != 0) {
        cannotAppend(file->errorString());
        return;
    }
    FFile = std::move(file);
    FGoodSize = st.st_size;
    if (FGoodSize == 0) {
        // The file was removed or emptied since it was logged: lines alone would make a file
        // that no reader takes. It starts again with the header of the columns it gets now,
        // in the units of the file it replaces when that one was made here.
        const bool known = c.LogFileFormat.Path == c.LogFilePath;
        if (!known) {
            if (const TGlobalVariables *model = c.Model())
                TakeModelFacts(FSettings, *model);
        }
        const std::string header = HeaderText(Clock());
        QString reason;
        size_t written = 0;
        if (!WriteAll(header.data(), header.size(), &written, &reason)) {
            if (::ftruncate(FFile->handle(), 0) != 0)
                qCWarning(lcPcLog) << "could not empty" << c.LogFilePath << std::strerror(errno);
            CloseFile();
            cannotAppend(reason);
            return;
        }
        FGoodSize = qint64(header.size());
        if (!known)
            c.LogFileFormat = FormatOf(c.LogFilePath, FSettings, c);
    }
    FFlushClock.start();
    // Appending makes the file the user's: it is no longer one to drop as short.
    FCreatedHere = false;
    if (FShortFile == c.LogFilePath)
        FShortFile.clear();
    c.LogFileOpen = 1;
    c.LoggingOn = 1;
    c.WaitingForMove = 1;
    if (Hooks.FileChanged)
        Hooks.FileChanged(c.LogFilePath);
}

void TPcLogWriter::LogSample()
{
    TComms &c = FComms;
    if (!c.LoggingOn)
        return;
    if (c.LogFileOpen && c.LogFileFormat.Path == c.LogFilePath &&
        !SameColumns(c.LogFileFormat, c)) {
        // The logger's channel set changed under an open file (a set-up written, another
        // logger): lines under its header would load as bad lines or under other channels'
        // names. The file keeps what it has, even when short, and logging goes on in a new one,
        // unless its last lines could not be written: logging then stays stopped, as after any
        // failed write, so that the failure is what the window shows.
        c.LogFileKept = 1;
        if (!Stop())
            return;
        Start();
        if (!c.LoggingOn)
            return;
    }
    if (c.SpeedKnots >= FSettings.MoveThreshold) {
        c.Moving = 1;
        if (c.WaitingForMove) {
            WritePreviousSampleLine();
            c.WaitingForMove = 0;
        }
        WriteSampleLine();
        return;
    }
    c.WaitingForMove = 1;
    if (c.Moving) {
        WriteSampleLine(); // the first stationary sample ends the stretch
        if (!c.LoggingOn)
            return; // the line could not be written: the failure is what the window shows
    }
    c.Moving = 0;
    if (Hooks.Status)
        Hooks.Status(TPcLogHooks::TStatus::WaitingForMovement);
    if (c.LogFileOpen && FSettings.AutoFilter &&
        !(Hooks.AutoFilterHeld && Hooks.AutoFilterHeld())) {
        if (c.LogFileKept) {
            const QString path = c.LogFilePath;
            Stop();
            if (Hooks.FilterAndRescan)
                Hooks.FilterAndRescan(path);
        } else if (Stop()) {
            // The short file is given back and logging armed again; a stop whose lines could
            // not be written leaves logging stopped instead, for the failure to be seen.
            Start();
        }
    }
}

void TPcLogWriter::WritePreviousSampleLine()
{
    TComms &c = FComms;
    if (!c.LogFileOpen && !CreateFile())
        return;
    // A sample whose CAN values belong to another was never announced: it is not logged.
    if (c.PrevTime == c.LastLoggedTime || c.PrevSampleIncomplete)
        return;
    c.LastLoggedTime = c.PrevTime;
    FLine.clear();
    AppendDataLine(FLine, true, false);
    if (!WriteLine(FLine))
        return;
}

void TPcLogWriter::WriteSampleLine()
{
    TComms &c = FComms;
    if (!c.LogFileOpen)
        return;
    const bool voice = VoiceTagRequested;
    FLine.clear();
    AppendDataLine(FLine, false, voice);
    if (c.ChannelMask & (1u << 1))
        c.LastLoggedTime = c.Time;
    if (!WriteLine(FLine))
        return;
    if (Hooks.Status)
        Hooks.Status(TPcLogHooks::TStatus::Logging);
    if (voice) {
        VoiceTagRequested = false;
        QString timeText;
        if (c.ChannelMask & (1u << 1)) {
            std::string t;
            const long long h = std::llround(std::max(0.0, c.Time) * 100.0);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%02lld%02lld%02lld%c%02lld", h / 360000, h / 6000 % 60,
                          h / 100 % 60, LineSeparator(), h % 100);
            timeText = QString::fromLatin1(buf);
        }
        if (Hooks.StartVoiceTag)
            Hooks.StartVoiceTag(FBaseName + QLatin1Char('_') + timeText);
    }
    if (!c.LogFileKept && --c.LinesToKeep <= 0)
        c.LogFileKept = 1;
}

bool TPcLogWriter::WriteAll(const char *data, size_t size, size_t *written, QString *reason)
{
    // Straight to the descriptor (the file is unbuffered): a short write tells exactly how
    // much reached the file, and errno why the rest did not.
    const int fd = FFile ? FFile->handle() : -1;
    *written = 0;
    while (*written < size) {
        const ssize_t n =
            fd >= 0 ? ::write(fd, data + *written, size - *written) : (errno = EBADF, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *reason = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            return false;
        }
        *written += size_t(n);
    }
    return true;
}

bool TPcLogWriter::FlushLines(QString *reason)
{
    if (FPending.empty())
        return true;
    size_t written = 0;
    const bool ok = WriteAll(FPending.data(), FPending.size(), &written, reason);
    FFlushClock.start();
    if (ok) {
        FGoodSize += qint64(FPending.size());
        FPending.clear();
        // A file removed while open: its lines have not reached the disk any more than on a
        // full one.
        *reason = RemovedWhileOpen(*FFile);
        return reason->isEmpty();
    }
    // The file ends on the last line that got there whole; the part of a line after it goes.
    // Shrinking needs no space, so this works on a full disk too.
    const size_t lastEnd = written == 0 ? std::string::npos : FPending.rfind('\n', written - 1);
    FGoodSize += qint64(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    FPending.clear();
    if (::ftruncate(FFile->handle(), FGoodSize) != 0)
        qCWarning(lcPcLog) << "could not cut" << FFile->fileName()
                           << "back to its last line:" << std::strerror(errno);
    return false;
}

bool TPcLogWriter::WriteLine(const std::string &line)
{
    if (!FFile)
        return false;
    // Lines go out in batches, as a buffered file would, but always whole ones, so a failed
    // write is known line by line.
    FPending += line;
    if (FPending.size() < FlushBytes && FFlushClock.isValid() && FFlushClock.elapsed() < FlushMs)
        return true;
    return Flush();
}

bool TPcLogWriter::Flush()
{
    QString reason;
    if (!FFile || FlushLines(&reason))
        return true;
    const QString path = FFile->fileName();
    // Its lines are the user's now: the file is never dropped as a short one.
    FComms.LogFileKept = 1;
    Stop();
    Fail(TPcLogError::CannotWrite, path, 0, reason);
    return false;
}

void TPcLogWriter::AppendDataLine(std::string &out, bool previous, bool voiceMark) const
{
    const TComms &c = FComms;
    const TSampleValues v = ValuesOf(c, previous);
    const char sep = LineSeparator();
    const uint8_t family = FSettings.LoggerFamily;
    const int32_t unitType = FSettings.UnitType;
    auto fixed = [&](int i, int d, double value, bool s) {
        kvo::AppendFormatFixed(out, i, d, value, s, false, sep, ' ');
    };
    auto expo = [&](double value) { kvo::AppendFormatExponent(out, value, false, sep, ' '); };
    // The live values come in the units their sample was decoded in, and the previous sample's
    // may be older ones than the current sample's; the file keeps the speed unit its header
    // names and heights and distances in metres, also when the units change while it is
    // written.
    const bool decodedUnits = c.Model() != nullptr;
    const TComms::TSampleUnits held = previous ? c.PrevSampleUnits : c.SampleUnits;
    auto fileSpeed = [&](double shown) {
        return decodedUnits && held.Speed != FSettings.SpeedUnit
                   ? FromKmh(ToKmh(shown, held.Speed), FSettings.SpeedUnit)
                   : shown;
    };
    const bool liveInFeet = decodedUnits ? held.Distance == DistanceFeet : FSettings.HeightInFeet;
    const uint32_t mask = c.ChannelMask;
    for (int bit = 0; bit < 32; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        switch (bit) {
        case 0: {
            int status = v.Satellites;
            if (voiceMark) {
                // The mark stands in for the DGPS and bit-5 flags.
                status += 160 + (v.BrakeTrigger ? 64 : 0);
            } else {
                status += (v.DGPS ? 128 : 0) + (v.BrakeTrigger ? 64 : 0) + (v.StatusBit5 ? 32 : 0);
            }
            fixed(3, 0, status, false);
            break;
        }
        case 1: {
            const long long h = std::llround(std::max(0.0, v.Time) * 100.0);
            char buf[24];
            const int n = std::snprintf(buf, sizeof buf, "%02lld%02lld%02lld%c%02lld ", h / 360000,
                                        h / 6000 % 60, h / 100 % 60, sep, h % 100);
            out.append(buf, size_t(n));
            break;
        }
        case 2:
        case 3:
            fixed(5, WideLatLong(family, unitType) ? 6 : 5, bit == 2 ? v.Latitude : v.Longitude,
                  true);
            break;
        case 4:
            fixed(3, 3, fileSpeed(v.Velocity), false);
            break;
        case 5:
            fixed(3, 2, v.Heading, false);
            break;
        case 6:
            fixed(5, 2, liveInFeet ? v.Height * 0.3048 : v.Height, true);
            break;
        case 7:
            fixed(3, 3, FromKmh(v.VerticalVelocity * 3.6, FSettings.SpeedUnit), true);
            break;
        case 8:
            fixed(2, 2, v.LongAcc, true);
            break;
        case 9:
            fixed(2, 2, v.LatAcc, true);
            break;
        case 10:
            fixed(12, 2, 0, false);
            break;
        case 11:
            fixed(12, 2, liveInFeet ? v.Distance * 0.3048 : v.Distance, false);
            break;
        case 12:
        case 13:
        case 14:
        case 15:
            // The field's bits are the input's single-precision value, as the live values hold it.
            ForEntriesOfBit(c, bit, [&](const TAvailableCAN &) {
                expo(std::bit_cast<float>((*v.RawAnalog)[bit - 11]));
            });
            break;
        case 16:
            fixed(3, 0, v.GlonassSats, false);
            break;
        case 17:
            fixed(3, 0, v.GPSSats, false);
            break;
        case 18:
            ForEntriesOfBit(c, bit, [&](const TAvailableCAN &) { fixed(3, 1, v.YawRate, true); });
            break;
        case 19:
            ForEntriesOfBit(c, bit, [&](const TAvailableCAN &) { fixed(1, 3, v.YawLatAcc, true); });
            break;
        case 20:
            fixed(4, 0, 0, false);
            break;
        case 21:
            expo(family == 8 ? v.Spare1 : v.YawRate2);
            break;
        case 22:
            if (family == 1)
                fixed(3, 3, v.PositionQuality, false);
            else if (family == 8)
                expo(v.YawRate); // the count that stands in for bit 18's
            else
                expo(v.YawLatAcc2);
            break;
        case 23:
            // The column is unsigned and read back as a byte channel, so "no data" (-1) and
            // anything past a byte are written as the reader would take them, in the same width.
            fixed(3, 0, std::clamp<int>(v.SolutionType, 0, 255), false);
            break;
        case 24:
            fixed(3, 3, v.SpeedQuality, false);
            break;
        case 25:
            fixed(3, 3, 0, false);
            break;
        case 26:
            fixed(3, 2, v.CFBufferSize, false);
            break;
        case 27:
            break;
        case 28:
            if (FineEventTime(family, unitType))
                fixed(1, 5, v.EventTime, false);
            else
                fixed(5, 0, v.EventTime, false);
            break;
        default: // 29-31
            fixed(3, 3, 0, false);
            break;
        }
    }
    ForCANColumns(c, [&](int b, const TAvailableCAN &) { expo((*v.Channels)[size_t(b) + 1]); });
    out += "\r\n";
}

QStringList TPcLogWriter::CommentLines(const QDateTime &created) const
{
    const TPcLogSettings &s = FSettings;
    QStringList lines;
    const QString logger = LoggerCommentLine(s.LoggerFamily, s.UnitType, s.UnitNameText);
    if (!logger.isEmpty())
        lines << logger;
    lines << kvo::FirmwareRevisionComment(s.FirmwareRevision);
    if (s.LoggerFamily == 1) {
        lines << QStringLiteral("GPS Firmware : ") + s.GPSFirmware;
    } else {
        const char *engine = nullptr;
        switch (s.GPSEngine) {
        case 0:
            engine = "GPS : A-";
            break;
        case 1:
            engine = "GPS : J-";
            break;
        case 3:
            engine = "GPS : U-";
            break;
        case 2:
        case 4:
        case 5:
        case 6:
            engine = "GPS : S-";
            break;
        default:
            break;
        }
        if (engine)
            lines << QLatin1String(engine) + s.GPSFirmware;
    }
    lines << QStringLiteral("Serial Number : ") + s.SerialNumber;
    lines << QStringLiteral("Software Version : ") + s.SoftwareVersion;
    lines << QStringLiteral("Disk Logging Version : ") + s.DiskLoggingVersion;
    lines << QStringLiteral("Security Code : ") +
                 kvo::SecurityStamp(created, s.StampIdentification, s.StampPolynomial);
    return lines;
}

std::string TPcLogWriter::HeaderText(const QDateTime &created) const
{
    const TComms &c = FComms;
    QStringList lines;
    lines << QStringLiteral("File created on ") +
                 created.date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" at ") +
                 created.time().toString(QStringLiteral("hh:mm:ss"))
          << QString() << QStringLiteral("[header]");
    // One entry per header line: its name and the unit its column carries (empty for the
    // fixed names, which the reader either maps to a standard channel or leaves unitless).
    QStringList header, headerUnits;
    QString columns;
    for (int bit = 0; bit < 32; ++bit) {
        if (!(c.ChannelMask & (1u << bit)))
            continue;
        if (LoggerNamedBit(bit)) {
            ForEntriesOfBit(c, bit, [&](const TAvailableCAN &e) {
                // The yaw sensor's values are written in degrees per second and g. The
                // logger's own name ("Yaw Rate" in English) would read back as raw sensor
                // counts, and as a plain extra channel in other languages, so the header
                // names the columns as the file writer does; the column names keep the
                // logger's.
                header << (bit == 18   ? QStringLiteral("yaw rate deg/s")
                           : bit == 19 ? QStringLiteral("lateral accel (yaw sensor)")
                                       : kvo::UserLine(e.Name));
                headerUnits << (bit == 18 || bit == 19 ? QString() : kvo::UserLine(e.Units));
                columns += kvo::UserLine(e.Name) + QLatin1Char(' ');
            });
            continue;
        }
        const TBitNames &n = kBitNames[bit];
        if (!n.Header)
            continue;
        QString name = QLatin1String(n.Header);
        if (bit == 4 || bit == 7)
            name += QLatin1Char(' ') + QLatin1String(SpeedWord(FSettings.SpeedUnit));
        // Where the spare fields carry the second yaw sensor, in degrees per second and g,
        // the header names them as the reader's channels of that sensor.
        if (const char *second = SecondYawSensorHeader(bit, FSettings.LoggerFamily))
            name = QLatin1String(second);
        header << name;
        headerUnits << QString();
        columns += QLatin1String(n.Column) + QLatin1Char(' ');
    }
    ForCANColumns(c, [&](int, const TAvailableCAN &e) {
        header << kvo::UserLine(e.Name);
        headerUnits << kvo::UserLine(e.Units);
        columns += kvo::UserLine(e.Name) + QLatin1Char(' ');
    });
    lines << header;
    lines << QString() << QStringLiteral("[channel units]") << UnitLines(header, headerUnits);
    lines << QString() << QStringLiteral("[comments]");
    for (const QString &comment : CommentLines(created))
        lines << kvo::UserLine(comment);
    lines << QString() << QStringLiteral("[column names]") << columns << QStringLiteral("[data]");
    // Single-byte text, as every logged-data file is read: a unit of "°C" is one byte.
    return ToWin1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toStdString();
}

// The reader gives the unit lines to the extra channels in their order, and many fixed
// names (bits 10 and 20 to 31, say) become extra channels too. So the lines follow the
// header's extra channels as the reader's own rules make them, an empty line for each one
// without a unit; otherwise the units of the CAN channels would land on the channels before.
QStringList TPcLogWriter::UnitLines(const QStringList &header, const QStringList &units)
{
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(header.size()));
    for (const QString &name : header)
        bytes.push_back(ToWin1252(name));
    std::vector<std::string_view> views;
    for (const QByteArray &b : bytes)
        views.emplace_back(b.constData(), size_t(b.size()));
    kvo::THeaderInfo info;
    kvo::MapHeaderLines(views, info);

    QStringList lines;
    const int count = std::min(info.ExtraCount, kvo::ExtraChannels);
    for (int extra = 1; extra <= count; ++extra)
        lines << units.value(info.Map.ExtraColumn[size_t(extra)]);
    // A channel named like a slip angle becomes the slip angle; its unit line stands where
    // the reader looks for it.
    const int slip = info.Map.Column[size_t(ChSlipAngle)];
    if (slip >= 0 && info.Map.SlipUnitsPosition > 0)
        lines.insert(std::min<qsizetype>(info.Map.SlipUnitsPosition - 1, lines.size()),
                     units.value(slip));
    // Trailing empty lines carry nothing.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int TPcLogWriter::NextNumber(const QString &dayFolder, const QString &ignoredName) const
{
    int highest = std::max(0, FComms.LogIndex);
    const QRegularExpression re(
        QStringLiteral("^%1(\\d+)\\.kvo$").arg(QRegularExpression::escape(FComms.LogFilePrefix)),
        QRegularExpression::CaseInsensitiveOption);
    // Every name counts, dangling links and folders too: a file can never be created over any.
    const QStringList names = QDir(dayFolder).entryList(QDir::AllEntries | QDir::System |
                                                        QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!ignoredName.isEmpty() && name == ignoredName)
            continue;
        const auto m = re.match(name);
        if (m.hasMatch())
            highest = std::max(highest, m.captured(1).toInt());
    }
    return highest + 1;
}

void TPcLogWriter::Fail(TPcLogError error, const QString &detail, int step, const QString &reason)
{
    FError = error;
    FErrorDetail = detail;
    FErrorStep = step;
    FErrorReason = reason;
    qCWarning(lcPcLog) << "PC logging failed:" << int(error) << detail << step << reason;
    if (Hooks.Failed)
        Hooks.Failed();
}

bool TPcLogWriter::CreateFile()
{
    TComms &c = FComms;
    const QDateTime now = Clock();
    if (!QDir().mkpath(FSettings.LogFolder)) {
        Fail(TPcLogError::CannotCreateFolder, FSettings.LogFolder, 1);
        c.LoggingOn = 0;
        return false;
    }
    const QString day = DayFolder(now.date());
    if (!QFileInfo::exists(day)) {
        if (!QDir().mkpath(day)) {
            Fail(TPcLogError::CannotCreateFolder, day, 3);
            c.LoggingOn = 0;
            return false;
        }
        c.LogIndex = 0;
    }
    // The short file left by the last stop gives its number back, but it goes only when the
    // new file takes that number in its series: after a rename the new prefix starts at 001,
    // and its lines must not vanish with nothing in their place.
    QString shortName;
    if (!FShortFile.isEmpty() &&
        QFileInfo(FShortFile).absolutePath() == QFileInfo(day).absoluteFilePath())
        shortName = QFileInfo(FShortFile).fileName();
    FShortFile.clear();
    const int number = NextNumber(day, shortName);
    c.LogIndex = number;
    const QString name =
        c.LogFilePrefix + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
    const QString path = day + QLatin1Char('/') + name + QStringLiteral(".kvo");
    // Numbers are counted whatever the case of the prefix, so a short file differing only in
    // case is replaced too: one number is never held by two files.
    if (!shortName.isEmpty() &&
        shortName.compare(name + QStringLiteral(".kvo"), Qt::CaseInsensitive) == 0)
        QFile::remove(day + QLatin1Char('/') + shortName);
    FBaseName = day + QLatin1Char('/') + name;
    auto file = std::make_unique<QFile>(path);
    // NewOnly: a file that appeared meanwhile is never replaced; it costs this number only.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        Fail(TPcLogError::CannotCreateFile, name + QStringLiteral(".kvo"), 5);
        if (Hooks.FileChanged)
            Hooks.FileChanged(QString());
        return false;
    }
    if (const TGlobalVariables *model = c.Model())
        TakeModelFacts(FSettings, *model);
    const std::string header = HeaderText(now);
    FFile = std::move(file);
    QString reason;
    size_t written = 0;
    if (!WriteAll(header.data(), header.size(), &written, &reason)) {
        Fail(TPcLogError::CannotCreateFile, name + QStringLiteral(".kvo"), 11, reason);
        FFile->close();
        FFile->remove();
        FFile.reset();
        if (Hooks.FileChanged)
            Hooks.FileChanged(QString());
        return false;
    }
    FGoodSize = qint64(header.size());
    FPending.clear();
    FFlushClock.start();
    FCreatedHere = true;
    // "Graph Last File" and the file-information report take the new log from here.
    if (TGlobalVariables *model = c.Model()) {
        TFileData &files = model->FileData;
        files.SetLastFileName(path);
        files.SetFileDate(0, now.date().toString(QStringLiteral("dd/MM/yyyy")));
        files.SetFileTime(0, now.time().toString(QStringLiteral("hh:mm:ss")));
    }
    c.LogFilePath = path;
    FAppendSeparator.reset();
    c.LogFileFormat = FormatOf(path, FSettings, c);
    c.LogFileOpen = 1;
    c.LogFileKept = 0;
    c.LinesToKeep = LinesToKeep;
    FError = TPcLogError::None;
    if (Hooks.FileChanged)
        Hooks.FileChanged(path);
    return true;
}

void TPcLogWriter::CloseFile()
{
    FPending.clear();
    if (!FFile)
        return;
    FFile->close();
    FFile.reset();
}

bool ValidLogFilePrefix(const QString &prefix)
{
    static const QString refused = QStringLiteral("*./:<>?\\|\"");
    for (const QChar c : prefix)
        if (refused.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F ||
            c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.isSurrogate())
            return false;
    return true;
}

QString DefaultLogFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/Log Files");
}

QString FormatLogFileSize(qint64 size, char decimalSeparator, const QString &bytesWord)
{
    QString text;
    if (size < 1024) {
        text = QString::number(size) + QLatin1Char(' ');
    } else {
        const bool mega = size >= 1048576;
        text = QString::number(double(size) / (mega ? 1048576.0 : 1024.0), 'f', 2);
        text.replace(QLatin1Char('.'), QLatin1Char(decimalSeparator));
        text += mega ? QStringLiteral(" M") : QStringLiteral(" K");
    }
    return text + bytesWord;
}

QString LoggerCommentLine(uint8_t family, int32_t unitType, const QString &unitName)
{
    switch (family) {
    case 0:
        if (unitType == 39 || unitType == 41 || unitType == 48 || unitType == 58)
            return unitName;
        return QStringLiteral("DAxoII ") + unitName;
    case 1:
        return unitName;
    case 3:
        return QStringLiteral("DXLite ") + unitName;
    case 4:
        return QStringLiteral("DXDadOrud ") + unitName;
    case 8:
        return QStringLiteral("DAxo Mini ") + unitName;
    default:
        return QString();
    }
}
