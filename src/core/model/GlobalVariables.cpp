/*
 * Builds and tears down the shared data model and carries its few behaviours beyond plain fields.
 * The constructor reads settings first and then derives the edition from the title, because both
 * the split count and the formula names depend on it. Later setters write their changes back to
 * the settings store. Channel access sends an id in the extra-channel range to its TCANChannelData
 * and every other id to StandardChannel, so callers never branch on the kind of channel.
 */
#include "core/model/GlobalVariables.h"

#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"

#include <QCoreApplication>
#include <QLoggingCategory>

// Warnings from this file are logged under the category core.model, so Qt logging rules can turn
// them on or off by that name.
Q_LOGGING_CATEGORY(lcModel, "core.model")

TGlobalVariables *GlobalVariables = nullptr;

namespace
{

constexpr int DefaultNumberOfSplits = 20;

} // namespace

TGlobalVariables::TGlobalVariables(const TGlobalVariablesSetup &setup)
{
    ReadStartupSettings();

    // Each array index gets one owned channel, with index i getting id FirstCANChannelId + i; with
    // a first id of 301, index 4 is id 305.
    for (int i = 0; i < CANChannelCount; ++i)
        CANChannelData[static_cast<size_t>(i)] =
            std::make_unique<TCANChannelData>(static_cast<uint16_t>(FirstCANChannelId + i));

    // Pending events are handled before the timed measurement below, and only when an application
    // object exists, as in tests built without one.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    VersionInfo.Fill(setup.CPUMeasureMilliseconds);

    SplitInfo.GateWidth =
        TRegistryRoutines::ReadWriteFloat(Sections::LapTiming, u"Gate Width", true, RegRead, 25.0);

    // An empty setup title falls back to the application name, so a plain build still finds its
    // edition.
    const QString title = setup.ApplicationTitle.isEmpty() ? QCoreApplication::applicationName()
                                                           : setup.ApplicationTitle;
    // The edition must be set here, before the split count and the formula names below, because
    // both of them read it.
    Constants.SetEdition(TConstants::EditionFromTitle(title));
    int splits = 6;
    // Fixed editions keep six splits and never read the store. Any other edition reads it, and a
    // stored value such as 300 or -1 logs a warning and becomes 20.
    if (!TConstants::FixedSplitCount(Constants.Edition)) {
        splits = TRegistryRoutines::ReadWriteInteger(Sections::LapTiming, u"Number of Splits", true,
                                                     RegRead, DefaultNumberOfSplits);
        // The count is one byte; a stored value that cannot be one is not trusted.
        if (splits < 0 || splits > 255) {
            qCWarning(lcModel) << "stored number of splits out of range:" << splits;
            splits = DefaultNumberOfSplits;
        }
    }
    Constants.NumberOfSplits = static_cast<uint8_t>(splits);
    // With the word "Split" and six splits this gives seven records: entry 0 unnamed and entries
    // 1..6 named "Split 1" to "Split 6".
    SetSplitCount(splits, setup.SplitWord);

    if (setup.Monitors)
        Constants.Monitors = setup.Monitors();

    MathsData.FormulaIdentifiers = BuildFormulaIdentifiers(Constants.Edition);

    InternetDetails.Active = 0;
    const int32_t type =
        TRegistryRoutines::ReadWriteInteger(Sections::Internet, u"Type", true, RegRead, 0);
    // A stored type outside 0..2, for example 5, falls back to 0.
    InternetDetails.ConnectionType = type >= 0 && type <= 2 ? static_cast<uint8_t>(type) : 0;
    TRegistryRoutines::ReadWriteString(Sections::Internet, u"Address", true, RegRead,
                                       InternetDetails.Address);
    InternetDetails.Port =
        TRegistryRoutines::ReadWriteInteger(Sections::Internet, u"Port", true, RegRead, 0);
    InternetDetails.SkipCount =
        TRegistryRoutines::ReadWriteInteger(Sections::Internet, u"Skip Count", true, RegRead, 0);
    InternetDetails.RelayText.clear();
}

TGlobalVariables::~TGlobalVariables() = default;

void TGlobalVariables::ReadStartupSettings()
{
    DeviationHeading = TRegistryRoutines::ReadWriteFloat(Sections::Options, u"Deviation Heading",
                                                         true, RegRead, 0.0);
    MaxTurnRadius = TRegistryRoutines::ReadWriteFloat(Sections::RadiusOfTurn, u"Max Turn Radius",
                                                      true, RegRead, 1000.0);
    TurnRadiusSmoothBy =
        TRegistryRoutines::ReadWriteInteger(Sections::RadiusOfTurn, u"Smooth By", true, RegRead, 1);
    // A width below 1 would divide by zero in the smoothing; 0 is what the old default meant.
    if (TurnRadiusSmoothBy < 1)
        TurnRadiusSmoothBy = 1;
    IMUDebug =
        TRegistryRoutines::ReadWriteBool(Sections::Options, u"IMU Debug", true, RegRead, false) ? 1
                                                                                                : 0;
}

void TGlobalVariables::SetSplitCount(int count, const QString &splitWord)
{
    // Entry 0 is a placeholder so that split n sits at index n; assign discards any gates set
    // before.
    SplitInfo.Splits.assign(static_cast<size_t>(count) + 1, TSplitRecord{});
    for (int i = 1; i <= count; ++i)
        SplitInfo.Splits[static_cast<size_t>(i)].Name =
            splitWord + QLatin1Char(' ') + QString::number(i);
}

QStringList TGlobalVariables::BuildFormulaIdentifiers(uint8_t edition)
{
    QStringList names;
    // H is missing: h is a function of the formula language.
    for (char c = 'A'; c <= 'T'; ++c) {
        if (c == 'H' || c == 'P' || c == 'S')
            continue;
        // The order of this list is the order of FormulaValues. A is index 0, R is 15, RA..RE are
        // 16..20, PI is 22, S is 24 and M10 is 70, so inserting a name shifts every value after
        // it.
        names.append(QString(QLatin1Char(c)));
        if (c == 'R') {
            for (char d = 'A'; d <= 'E'; ++d)
                names.append(QStringLiteral("R") + QLatin1Char(d));
        }
    }
    for (const char *name : {"PI", "U", "S", "V", "W", "X", "Y"})
        names.append(QString::fromLatin1(name));
    for (char c = 'A'; c <= 'Z'; ++c)
        names.append(QStringLiteral("Y") + QLatin1Char(c));
    for (char c = 'A'; c <= 'F'; ++c)
        names.append(QStringLiteral("Z") + QLatin1Char(c));
    // Without the memory stores the list stops at ZF, with 61 names.
    if (TConstants::HasMemoryStoreIdentifiers(edition)) {
        for (int n = 1; n <= 10; ++n)
            names.append(QStringLiteral("M") + QString::number(n));
    }
    return names;
}

void TGlobalVariables::SetRealTimeMode(uint8_t value)
{
    // Setting the current value again writes nothing to the settings store.
    if (value == RealTimeMode)
        return;
    RealTimeMode = value;
    TRegistryRoutines::ReadWriteBool(Sections::Options, u"Real Time Mode", false, RegWrite,
                                     value != 0);
}

void TGlobalVariables::SetNumberOfSplits(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // Any other text, for example "abc" or "300", leaves the splits, the setting and the displays
    // untouched.
    if (!ok || n < 0 || n > 255)
        return;
    const int current = static_cast<int>(SplitInfo.Splits.size()) - 1;
    // When shrinking, say from 6 to 4, splits 5 and 6 are unset and the displays refreshed while
    // those records still exist. The vector is then cut to entries 0..4 and the displays are
    // refreshed again. Growing refreshes only once.
    if (n < current) {
        for (int i = n + 1; i <= current; ++i) {
            TSplitRecord &split = SplitInfo.Splits[static_cast<size_t>(i)];
            split.Long1 = split.Lat1 = split.Long2 = split.Lat2 = 0.0;
        }
        if (OnRefreshSplitDisplays)
            OnRefreshSplitDisplays();
    }
    Constants.NumberOfSplits = static_cast<uint8_t>(n);
    TRegistryRoutines::ReadWriteInteger(Sections::LapTiming, u"Number of Splits", true, RegWrite,
                                        n);
    SplitInfo.Splits.resize(static_cast<size_t>(n) + 1);
    if (OnRefreshSplitDisplays)
        OnRefreshSplitDisplays();
}

TCANChannelData *TGlobalVariables::CANChannel(int id)
{
    if (id < FirstCANChannelId || id > LastCANChannelId)
        return nullptr;
    return CANChannelData[static_cast<size_t>(id - FirstCANChannelId)].get();
}

const TCANChannelData *TGlobalVariables::CANChannel(int id) const
{
    // The lookup changes nothing, so the const overload reuses the non-const one.
    return const_cast<TGlobalVariables *>(this)->CANChannel(id);
}

TGlobalVariables::TExtraLabel TGlobalVariables::MainRunExtraLabel(int id) const
{
    const TCANChannelData *c = CANChannel(id);
    if (!c)
        return {};
    if (!FileData.MainRunExtrasApart)
        return {c->Name, c->Units};
    const qsizetype k = id - FirstCANChannelId;
    // k is the channel's offset from FirstCANChannelId, so it selects entry e - 1 of the kept
    // lists. QList::value gives an empty string when a list holds fewer than k + 1 entries.
    return {FileData.CompareExtraNames[1].value(k), FileData.CompareExtraUnits[1].value(k)};
}

double TGlobalVariables::GetChannelValue(int id, int slot, long long index) const
{
    if (const TCANChannelData *can = CANChannel(id))
        return can->GetValue(slot, index);
    return StandardChannel.GetValue(id, slot, index);
}

void TGlobalVariables::SetChannelValue(int id, int slot, long long index, double value)
{
    // Extra channels store float, so a double loses precision here; for example, 0.1 comes back as
    // 0.100000001490116.
    if (TCANChannelData *can = CANChannel(id))
        can->SetValue(slot, index, static_cast<float>(value));
    else
        StandardChannel.SetValue(id, slot, index, value);
}

int32_t TGlobalVariables::GetChannelSampleCount(int id, int slot) const
{
    if (const TCANChannelData *can = CANChannel(id))
        return can->GetSampleCount(slot);
    return StandardChannel.GetSampleCount(id, slot);
}

bool TGlobalVariables::SetChannelSampleCount(int id, int slot, long long count)
{
    if (TCANChannelData *can = CANChannel(id))
        return can->SetSampleCount(slot, count);
    return StandardChannel.SetSampleCount(id, slot, count);
}

TGlobalVariables *CreateGlobalVariables(const TGlobalVariablesSetup &setup)
{
    // A second call returns the existing model and ignores its setup.
    if (!GlobalVariables)
        GlobalVariables = new TGlobalVariables(setup);
    return GlobalVariables;
}

void DestroyGlobalVariables()
{
    delete GlobalVariables;
    // Resetting the pointer lets a later CreateGlobalVariables build a fresh model. Deleting a
    // null pointer does nothing, so calling destroy twice does no harm.
    GlobalVariables = nullptr;
}
