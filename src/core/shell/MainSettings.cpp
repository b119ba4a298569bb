/*
 * Reads the main window's settings at start in two phases. ReadMainStartupSettings covers
 * language, decimal separator, units and options. ReadLaterStartupSettings covers maths channels,
 * memory stores and split lines. Most values go straight into the data model. The remaining
 * functions read and write window placements, memory stores and split lines under subsections
 * built as section name, backslash, item. The edition layout decides whether maths channels, disk
 * logging and the stored start mode are read at all.
 */
#include "core/shell/MainSettings.h"

#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "core/shell/EditionLayout.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"

namespace
{
QString MathsSection(int n)
{
    return Sections::MathsChannel.toString() + QStringLiteral("\\") + QString::number(n);
}

// "\Memory Stores\1" to "\Memory Stores\10": the memory-store window reads the same keys.
QString MemoryStoreSection(int n)
{
    return Sections::MemoryStores.toString() + QStringLiteral("\\") + QString::number(n);
}

QString SplitSection(const QString &name)
{
    return Sections::SplitInfo.toString() + QStringLiteral("\\") + name;
}

// One path serves load and save. On load each key is read with 0.0 as its default; on save the
// current value is written and the returned value assigned back. Keys x, y, x - 10 and y - 10 hold
// Long1, Lat1, Long2 and Lat2.
void LoadSaveLine(TSplitRecord &line, const QString &name, bool load)
{
    const QString section = SplitSection(name);
    const uint8_t mode = load ? RegRead : RegWrite;
    line.Long1 =
        TRegistryRoutines::ReadWriteFloat(section, u"x", true, mode, load ? 0.0 : line.Long1);
    line.Lat1 =
        TRegistryRoutines::ReadWriteFloat(section, u"y", true, mode, load ? 0.0 : line.Lat1);
    line.Long2 =
        TRegistryRoutines::ReadWriteFloat(section, u"x - 10", true, mode, load ? 0.0 : line.Long2);
    line.Lat2 =
        TRegistryRoutines::ReadWriteFloat(section, u"y - 10", true, mode, load ? 0.0 : line.Lat2);
}
} // namespace

TMainStartupSettings ReadMainStartupSettings(TGlobalVariables &model, const TEditionLayout &layout,
                                             QChar systemDecimal)
{
    TMainStartupSettings s;

    s.Language =
        TRegistryRoutines::ReadWriteInteger(Sections::Options, u"Language", true, RegRead, 1);
    // An unknown language runs the interface in English and stores 0 in the model, whose languages
    // count from 0. The returned value keeps what was read.
    const bool known = s.Language >= 1 && s.Language <= 4;
    SetLanguage(known ? s.Language : 1);
    model.Options.SetLanguage(uint8_t(known ? s.Language - 1 : 0));

    // The locale's separator stands where the program once read the system's; a character
    // that cannot separate decimals (SetDecimalSeparator refuses it) leaves ".".
    s.DecimalSeparator = '.';
    // Only a non-zero ASCII character is offered. A refused one, or any other, sets "."
    // explicitly, so the formatter and the returned value agree.
    if (systemDecimal.unicode() > 0 && systemDecimal.unicode() < 0x80 &&
        SetDecimalSeparator(char(systemDecimal.unicode())))
        s.DecimalSeparator = char(systemDecimal.unicode());
    else
        SetDecimalSeparator('.');

    TRegistryRoutines::ReadWriteInteger(Sections::Options, u"Version", true, RegRead, 1);

    // The menu ticks knots for any unknown unit while the conversions treat it as km/h and the
    // labels show none, so a damaged value starts in km/h like a first start.
    const int speedUnit =
        TRegistryRoutines::ReadWriteInteger(Sections::VelocityUnit, u"Kmh", true, RegRead, 1);
    const bool knownSpeed = speedUnit >= SpeedMph && speedUnit <= SpeedKnots;
    model.UnitsOfMeasurement.SetSpeedUnit(uint8_t(knownSpeed ? speedUnit : SpeedKmh));

    QString fileType = QStringLiteral(".KVO");
    TRegistryRoutines::ReadWriteString(Sections::Options, u"File Type", true, RegRead, fileType);
    model.Options.SetFileType(fileType);

    const bool metres =
        TRegistryRoutines::ReadWriteBool(Sections::DistanceUnit, u"Metres", true, RegRead, true);
    // A missing key starts in metres.
    model.UnitsOfMeasurement.SetDistanceUnit(metres ? DistanceMetres : DistanceFeet);

    // When the maths channels are not read, the key is not read either, and disk logging is off.
    model.Options.SetDiskLogging(
        layout.ReadsMathsChannels &&
        TRegistryRoutines::ReadWriteBool(Sections::Options, u"Disk Logging", true, RegRead, true));

    model.Options.SetWideScreen(
        TRegistryRoutines::ReadWriteBool(Sections::Options, u"WideScreen", true, RegRead, false));
    model.Options.SetAutoGenerateBodyAngle(TRegistryRoutines::ReadWriteBool(
        Sections::Options, u"Auto Generate BodyAngle Channels", true, RegRead, false));
    // Telemetry mode goes back to the caller rather than into the model.
    s.TelemetryMode = TRegistryRoutines::ReadWriteBool(Sections::Options, u"Telemetry Mode", true,
                                                       RegRead, false);

    return s;
}

void ReadLaterStartupSettings(TGlobalVariables &model, const TEditionLayout &layout,
                              TMainStartupSettings &)
{
    // Editions that do not read maths channels keep whatever the model holds.
    if (layout.ReadsMathsChannels) {
        TMathsData &maths = model.MathsData;
        for (int n = 1; n <= MathsChannelCount; ++n) {
            const QString section = MathsSection(n);
            const size_t i = size_t(n - 1);
            TRegistryRoutines::ReadWriteString(section, u"Formula", true, RegRead,
                                               maths.Formula[i]);
            maths.Accumulative[i] =
                TRegistryRoutines::ReadWriteBool(section, u"Accumulative", true, RegRead, false);
            maths.Smoothing[i] =
                TRegistryRoutines::ReadWriteInteger(section, u"Smooth", true, RegRead, 0);
            TRegistryRoutines::ReadWriteString(section, u"Formula Display", true, RegRead,
                                               maths.DisplayFormula[i]);
            // Rate of change is derived from the formula, not stored itself; the match is
            // case-sensitive.
            maths.RateOfChange[i] = maths.Formula[i].contains(QLatin1String("ROC"));
        }
    }

    for (int n = 1; n <= TGlobalVariables::MemoryStoreCount; ++n) {
        TMemoryStores &store = model.MemoryStores[size_t(n - 1)];
        const QString section = MemoryStoreSection(n);
        // The name is set before the read as its default, so a store without a stored name is
        // called M1, M2 and so on.
        store.Name = QStringLiteral("M") + QString::number(n);
        TRegistryRoutines::ReadWriteString(section, u"Name", true, RegRead, store.Name);
        store.Value = TRegistryRoutines::ReadWriteFloat(section, u"Value", true, RegRead, 0.0);
        // Capture state is not read and starts cleared: column -1, no flags.
        store.CapturedColumn = -1;
        store.CaptureFlags = 0;
    }

    LoadSaveSplitInfo(model, true);
}

bool ReadStartInLiveMode(const TEditionLayout &layout, bool haveArguments)
{
    // A command line, which hands over a file, or an edition that ignores the stored mode, always
    // starts with files.
    if (!layout.StartModeFromSettings || haveArguments)
        return false;
    return TRegistryRoutines::ReadWriteBool(Sections::Options, u"Real Time Mode", true, RegRead,
                                            false);
}

TStoredPlacement ReadMainWindowPlacement(const QRect &workArea, int height, bool *stored)
{
    // Only the Top key tells the caller whether a placement was stored. The height is the caller's
    // and is neither read nor written here.
    TRegistryResult read = TRegistryResult::Defaulted;
    const int top = TRegistryRoutines::ReadWriteInteger(Sections::MainWindowPosition, u"Top", true,
                                                        RegRead, workArea.y(), &read);
    if (stored)
        *stored = read == TRegistryResult::Done;
    const int left = TRegistryRoutines::ReadWriteInteger(Sections::MainWindowPosition, u"Left",
                                                         true, RegRead, workArea.x());
    const int width = TRegistryRoutines::ReadWriteInteger(Sections::MainWindowPosition, u"Width",
                                                          true, RegRead, workArea.width());
    return {left, top, width, height};
}

void WriteMainWindowPlacement(const QRect &geometry)
{
    TRegistryRoutines::ReadWriteInteger(Sections::MainWindowPosition, u"Top", true, RegWrite,
                                        geometry.y());
    TRegistryRoutines::ReadWriteInteger(Sections::MainWindowPosition, u"Left", true, RegWrite,
                                        geometry.x());
    TRegistryRoutines::ReadWriteInteger(Sections::MainWindowPosition, u"Width", true, RegWrite,
                                        geometry.width());
}

namespace
{
QString PlacementSection(const QString &name)
{
    return Sections::WindowPositions.toString() + QLatin1Char('\\') + name;
}
} // namespace

QRect ReadWindowPlacement(const QString &name, const QRect &defaults, const TScreenAreas &screens)
{
    const QString section = PlacementSection(name);
    auto read = [&](QStringView key, int value) {
        return TRegistryRoutines::ReadWriteInteger(section, key, true, RegRead, value);
    };
    const int top = read(u"Top", defaults.y());
    const int left = read(u"Left", defaults.x());
    const int width = read(u"Width", defaults.width());
    const int height = read(u"Height", defaults.height());
    // The stored rectangle, with the defaults standing in for missing keys, goes to PlaceOnScreens
    // with the screen areas.
    return PlaceOnScreens({left, top, width, height}, screens);
}

void WriteWindowPlacement(const QString &name, const QRect &geometry)
{
    const QString section = PlacementSection(name);
    for (const auto &[key, value] :
         {std::pair{u"Top", geometry.y()}, std::pair{u"Left", geometry.x()},
          std::pair{u"Width", geometry.width()}, std::pair{u"Height", geometry.height()}})
        TRegistryRoutines::ReadWriteInteger(section, QStringView(key), true, RegWrite, value);
}

void WriteMemoryStores(const TGlobalVariables &model)
{
    for (int n = 1; n <= TGlobalVariables::MemoryStoreCount; ++n) {
        const TMemoryStores &store = model.MemoryStores[size_t(n - 1)];
        const QString section = MemoryStoreSection(n);
        TRegistryRoutines::ReadWriteFloat(section, u"Value", true, RegWrite, store.Value);
        // The name is copied because the model is const here and the string call takes a
        // modifiable string.
        QString name = store.Name;
        TRegistryRoutines::ReadWriteString(section, u"Name", true, RegWrite, name);
    }
}

void LoadSaveSplitInfo(TGlobalVariables &model, bool load)
{
    TSplitInfo &info = model.SplitInfo;
    const int n = model.Constants.NumberOfSplits;
    // Split lines are numbered from 1, so the vector holds n + 1 entries, entry 0 is left alone,
    // and the vector only grows. With 3 splits it grows to 4 and entries 1 to 3 go under Split1 to
    // Split3.
    if (info.Splits.size() < size_t(n) + 1)
        info.Splits.resize(size_t(n) + 1);
    for (int i = 1; i <= n; ++i)
        LoadSaveLine(info.Splits[size_t(i)], QStringLiteral("Split") + QString::number(i), load);
    // StartFinish is stored under "Start".
    LoadSaveLine(info.StartFinish, QStringLiteral("Start"), load);
    LoadSaveLine(info.Finish, QStringLiteral("Finish"), load);
}
