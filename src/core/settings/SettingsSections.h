#pragma once
// The sections of the settings store, spelled one way for the whole program. Section paths are
// matched without regard to letter case (see platform/SettingsStore.h), but every writer uses
// these spellings so the file shows one.
#include <QStringView>

namespace Sections
{
inline constexpr QStringView Options = u"\\Options";
inline constexpr QStringView Internet = u"\\Options\\Internet";
inline constexpr QStringView RadiusOfTurn = u"\\Options\\Radius of Turn";
inline constexpr QStringView Departments = u"\\Options\\Departments";
inline constexpr QStringView ProductionTest = u"\\Options\\Production Test";
inline constexpr QStringView VelocityUnit = u"\\Options\\Units of Measurement\\Velocity";
inline constexpr QStringView DistanceUnit = u"\\Options\\Units of Measurement\\Distance";
inline constexpr QStringView LogFile = u"\\Options\\LogFile";
inline constexpr QStringView LapTiming = u"\\Lap Timing";
inline constexpr QStringView SplitInfo = u"\\Lap Timing\\SplitInfo";
inline constexpr QStringView WindowPositions = u"\\Window Positions";
inline constexpr QStringView MainWindowPosition = u"\\Window Positions\\Main";
inline constexpr QStringView MathsChannel = u"\\Maths Channel"; // + "\" + number
inline constexpr QStringView MemoryStores = u"\\Memory Stores"; // + "\" + number (1..10)
inline constexpr QStringView ReportGenerator = u"\\Report Generator";
inline constexpr QStringView KalmanFilter = u"\\Kalman Filter";
inline constexpr QStringView Manual = u"\\Manual";
} // namespace Sections
