#pragma once
// The multi-function display module: everything it holds (TMFDInfo), read from its memory in
// one sequence and written back group by group, only what differs from the as-read copies,
// closed by the commit. The editor window changes the current values; this moves them.
//
// Memory map (addresses of the module): 0-2 version, 200-232 screens, target code, lap codes
// and display options, 234-345 seven gate lines, 367 second language, 368-378 target buzzer
// and numbers as text, 379 + 26k CAN entry names, 381-397 acceleration and deceleration tests
// as digits, 400 CAN entry count, 1328-1407 lap times, 1425-1431 parameter list bounds,
// 1752-1941 preset tests and beep velocity.
#include "modules/ModuleMemory.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Module type codes of the display modules.
bool IsDisplayModuleType(uint8_t type);

// One main screen: four (code, CAN flag) pairs, top left, top right, bottom left, bottom right.
struct TMFDDisp {
    std::array<uint8_t, 8> Bytes{};
    std::array<uint8_t, 8> Read{};
};

struct TTargetDisp {
    uint8_t Code = 0, CodeRead = 0;
    uint8_t Flag = 0, FlagRead = 0;
    uint8_t Buzzer = 0, BuzzerRead = 0; // 0 off, 255 on
    float Min = 0, MinRead = 0;
    float Value = 0, ValueRead = 0;
};

struct TMFDAccelDecel {
    int32_t StartRead = 0, EndRead = 0, DistanceRead = 0;
    int32_t Start = 0, End = 0, Distance = 0; // km/h or mph as the module shows; metres or feet
};

// A gate line as the module holds it: two end points in minutes of arc.
struct TSplitPositions {
    std::array<double, 4> Coords{};
    bool operator==(const TSplitPositions &) const = default;
};

struct TMFDConfigByte {
    uint8_t Value = 0;
    uint8_t Read = 0;
    bool Changed() const { return Value != Read; }
};

enum TSplitSync : uint8_t { SplitSyncNone = 0, SplitSyncUpload = 1, SplitSyncDownload = 2 };

class TMFDInfo
{
public:
    static constexpr int MaxCANEntries = 32;
    static constexpr int LapCount = 20;
    static constexpr int GateLines = 7;
    static constexpr int PresetBlockBytes = 190;
    static constexpr int PresetTestBytes = 23;
    static constexpr int PresetTestCount = 8;
    // Older firmware has neither preset tests nor a beep speed at the preset addresses.
    static constexpr uint8_t PresetFirmware = 17;

    // General first (0), General last, Accel first, Accel last, Brake first, Brake last, Lap
    // first, Lap last.
    std::array<int32_t, 8> ListBounds{};
    uint16_t Challenge = 0;
    bool PresetsChanged = false;
    TMFDDisp Main1, Main2;
    std::array<QByteArray, MaxCANEntries> CANNames{}; // 11 characters each
    std::array<uint8_t, 4> LapCodes{}, LapCodesRead{};
    TTargetDisp Target;
    TMFDConfigByte Brightness, Contrast, SpeedUnit, DistanceUnit, ParamsPerScreen, Language,
        SplitTime, DigitalOutput;
    uint8_t Spare = 0; // read and kept in the settings file, never written
    uint8_t CANCount = 0;
    uint8_t Firmware = 0;
    uint8_t SecondLanguage = 0; // firmware 18 or later
    std::array<TMFDAccelDecel, 5> Accel{};
    std::array<TMFDAccelDecel, 4> Decel{};
    int32_t ParamCount = 0;
    std::array<float, LapCount> LapTimes{};
    std::array<TSplitPositions, 8> Splits{};
    std::array<uint8_t, PresetBlockBytes> PresetBlock{};
    std::array<uint8_t, 184> PresetTests{};
    std::array<char, 3> BeepVelocity{'0', '0', '0'};
    bool BeepVelocityChanged = false;
    uint32_t Serial = 0;
    uint8_t Slot = 0;
    // Entry c is the name of parameter code c; ParamCount + 1 entries after a read.
    std::vector<QByteArray> ParamNames;

    // The name an indicator shows for a code and CAN flag.
    QString IndicatorName(uint8_t code, uint8_t canFlag) const;
    // Every as-read copy takes the current value; the beep-velocity flag is cleared.
    void AcceptSettings();
    bool HasPresets() const { return Firmware >= PresetFirmware; }
    // Preset working copies out of the block and back.
    void PresetsFromBlock();
    void PresetsToBlock();
};

// "-1.5" with 5 gives "-01.5": zeros after any minus sign until the text is `width` long.
QString PadNumber(const QString &text, int width);

// A target number as the module and the settings file hold it: five characters of fixed
// notation, zero-padded after any sign and cut, never rounded ("000.5", "12.34", "0.000");
// a float that fits reads back from them as the same float (1.9 as "001.9").
QString TargetNumberText(float value);
// The number the module makes of those five characters, which its target graph compares
// against: 12.345 is held as 12.34.
float TargetNumberHeld(float value);

// The gate line bytes: coordinate x 100000 rounded half away from zero, 32-bit, least
// significant byte first (negative coordinates keep their magnitude through a round trip).
QByteArray GateCoordinateBytes(double minutes);
double GateCoordinateFromBytes(const QByteArray &bytes, int at);

// The read and write sequences over the module in MFDInfo.Slot.
class TDisplayModule
{
public:
    struct TFeedback {
        std::function<void(const QString &text)> StepText;
        // The gate lines the program holds (start/finish, splits 1-6): what an upload sends,
        // and where a download puts what it read.
        std::function<std::array<TSplitPositions, 7>()> GateLines;
        std::function<void(const std::array<TSplitPositions, 7> &)> SetGateLines;
    };

    TDisplayModule(TMFDInfo &info, TModuleMessenger &messenger, TFeedback feedback = {});

    // The whole read: access, version, parameter names, settings, tests, presets; the as-read
    // copies reset. False at the first failed step (a step with a message of its own has shown
    // it: the firmware warning).
    bool ReadModule();
    // The whole write of what changed, then the commit. False at the first failed step, after
    // the error message (nothing committed; the copies of the groups written are up to date,
    // so the next write sends only what is still pending).
    bool WriteChanges();

    // What the next write does besides the changed groups.
    bool ClearLapTimes = false;
    bool ClearSplits = false;
    TSplitSync SplitSync = SplitSyncNone;

    TModuleMemory &Memory() { return FMemory; }

private:
    void Step(const char *id, const QString &suffix = QString());
    bool ReadVersion();
    bool ReadParameterNames();
    bool ReadDisplaySettings();
    bool ReadAccelDecel();
    bool ReadPresetTests();
    bool WriteScreen(TMFDDisp &screen, uint32_t address, const char *id);
    bool WriteTarget();
    bool WriteLapTiming();
    bool WriteConfig();
    bool WriteAccelDecel();
    bool WritePresetTests();
    bool DownloadSplits();
    bool UploadSplits();

    TMFDInfo &FInfo;
    TModuleMemory FMemory;
    TFeedback FFeedback;
};
