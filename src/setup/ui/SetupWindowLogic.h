#pragma once
// What the set-up windows decide from the set-up model, kept apart from the widgets so that it
// is tested without a window: the standard-channel rows and their mask bits, ticking channels
// within the logger's CAN-channel limit, the log-capacity figure, the close checks, the rate
// lists of the unit types, the firmware-age test and the Tx-identifier fields.
//
// Every routine changes only the model (and, for a module channel's logged flag, sends that
// one block to the module); the windows show what it decided.
#include "setup/ModuleRelay.h"
#include "setup/ModuleScan.h"
#include "setup/SetupModel.h"
#include "setup/SetupTransfers.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace StandardGrid
{
// Grid layout: row 0 headers, rows 1..16 channels, then Check All and UnCheck All.
inline constexpr int ChannelRows = 16;
inline constexpr int CheckAllRow = ChannelRows + 1;
inline constexpr int UnCheckAllRow = ChannelRows + 2;
inline constexpr int RowCount = ChannelRows + 3;
inline constexpr int ColumnCount = 6;
inline constexpr int LogColumn = 3;
inline constexpr int SerialColumn = 5;
inline constexpr int EngineeringBit = 26;

// The mask bit of a channel row of the DX II and Lite grids; -1 for a row without a channel.
int RowBit(int row);
// The text id of a row's caption; null for a row without a caption.
const char *RowTextId(int row);
// Whether the row has boxes: rows 14 and 15 never, row 16 only with the engineering flag.
bool RowShown(int row, bool engineering);
// Serial boxes of rows 1 to 8 are fixed unless the serial debug flag is set.
bool CellEditable(int row, int column, bool debugSerial);

// The DX3's grid has one channel row more: rows 14 to 16 carry the channels its receiver and
// firmware may provide (speed quality, solution type, RMS position error), row 17 the
// engineering row.
inline constexpr int DX3ChannelRows = 17;
inline constexpr int SpeedQualityBit = 24;
inline constexpr int SolutionTypeBit = 23;
inline constexpr int RMSErrorBit = 22;
} // namespace StandardGrid

// The rows of a standard grid: the DX II and Lite layout, or the DX3's with the rows its
// receiver and firmware allow.
struct TStandardRows {
    bool DX3 = false;
    // The Lite window shares the DX II layout but, like the DX3 window, words the GPS
    // longitudinal acceleration row its own way.
    bool Lite = false;
    bool Engineering = false;
    bool SpeedQuality = false;
    bool SolutionType = false;
    bool RMSError = false;

    int ChannelRows() const;
    // The mask bit of a channel row; -1 for a row without a channel.
    int Bit(int row) const;
    const char *TextId(int row) const;
    // Whether the row has boxes now.
    bool Shown(int row) const;
};

// The DX3 family's firmware build test: the version text's build against 02.09.0007. False
// for other families and for texts that do not give three numbers.
bool CheckDAXO3Build(const QString &versionText, uint8_t family);

// What the DX3 window offers for the firmware its version label names.
struct TDX3Firmware {
    uint8_t Family = 1;   // 2 when the label names a DX3SS
    double Version = 0.0; // as read; 0 when it does not read
    bool Old = false;     // the old-firmware message is due
    bool SerialOutput = false;
    bool GPSOptimisation = false;
    bool KalmanFilter = false;
    bool SpeedQuality = false;
    bool ExtendedIds = false; // the "Xtd ID" boxes of identifiers 1 to 6
    bool Identifier7 = false; // identifier 7 with its boxes
};
TDX3Firmware DX3Firmware(const QString &versionLabel, uint8_t family);

// The help text of the CAN bus operation in a language (1..4), in the wording of the
// edition's loggers.
QString CANBusOperationHelp(const QString &caption, const QString &internal,
                            const QString &external, int language, uint8_t edition);

// The log-capacity figure: "12.345%     Log Channel Usage".
QString ChannelLoadingText(int position, int maximum);
// The number before the first "%" of a loading text; 0 when there is none.
double LoadingPercent(const QString &text);
// The gauge maximum for a log-rate item number.
int GaugeMaximum(int logRateNumber, const TDAXO_Info &info);

// The CAN-channel limit and standard channel count the Kalman levels leave.
struct TKalmanLimits {
    uint8_t MaxCANChannels;
    uint8_t StandardChannelCount;
};
TKalmanLimits KalmanLimits(int32_t unitType, uint8_t velocityLevel, uint8_t positionLevel);

// One item of a rate list: the text shown and the number the model stores.
struct TRateItem {
    QString Text;
    uint8_t Number;
};
// Log rates of the DX II family ("20" .. "0.5", fewer on the SX/SL types) and the serial
// rates of the SX/SL types.
std::vector<TRateItem> LogRateItems(int32_t unitType);
std::vector<TRateItem> SerialRateItems(int32_t unitType);
// The list position of a stored rate number.
int RateItemIndex(uint8_t number, int32_t unitType);

// Stop delay in 50 ms units and its list position.
int StopDelayIndex(uint8_t stopDelay);
uint8_t StopDelayOfIndex(int index);

// The last word of a firmware version text as a number and a letter: from its first digit up
// to its last character, and that character. One word only reads as 0 "a"; a number that
// does not read as 0 with letter code 0.
struct TFirmwareWord {
    double Version;
    ushort Letter;
};
TFirmwareWord ReadFirmwareWord(const QString &versionText);
bool FirmwareOlder(const TFirmwareWord &firmware, double minimum, ushort minimumLetter);
// The firmware-age test of the DX II family. unknownFamily is set for a family the test has
// no minimum for.
bool DXIIFirmwareOld(const QString &versionText, uint8_t family, bool &unknownFamily);
// The Lite family's: 2.0 "j" at least; its GPS message format needs 999 "z" or more.
bool LiteFirmwareOld(const QString &versionText);
bool LiteGPSFormatAvailable(const QString &versionText);

// A Tx-identifier edit (hexadecimal, at most 8 digits): the text to store, or nothing when
// the text does not read. A value above the identifier's maximum comes back as the maximum.
struct TTxIdentField {
    QString Stored;
    bool Limited = false;
};
std::optional<TTxIdentField> ParseTxIdent(const QString &text, bool extended);

// The bus-timing registers of the Tx identifiers' own bit-rate menu, which goes by the logger
// family alone: the ZOZ-UD's controller clock, or the others' pairs.
std::optional<std::array<uint8_t, 2>> TxFrameBusTiming(uint8_t family, int index);

// The information line of an SX/SL unit from its GPS engine's "$JI" reply: "Serial number :"
// and the third comma-separated field (or "---" when the reply is shorter), then "," and the
// fifth when there is one.
QString GPSEngineSerialText(const QString &reply);

// The dual-antenna units' firmware version "01.02.0188": the five characters after the last
// "V" (either case), ".", and the last four of the text once trailing non-digits are gone;
// nothing without a "V".
std::optional<QString> DualAntennaVersion(const QString &firmware);
// Three dot-separated numbers compared in order; a part that is not a number never counts as
// new enough.
bool VersionAtLeast(const QString &version, const QString &reference);
// A GPS engine's reply as fields: commas and blanks separate, double quotes group.
QStringList EngineReplyFields(const QString &reply);
// A single-precision number stored least significant byte first; 0 when the bytes are short.
float SingleAt(const QByteArray &bytes, int offset);

// Why a close is refused, or what it warns about before the write.
struct TCloseCheck {
    bool Refuse = false;
    QString Warning; // refused: shown as a warning
    QString Error;   // allowed: shown as an error before the write
};
TCloseCheck CheckClose(const TDAXO_Info &info, const TLoggerKind &kind, const QString &loadingText);

// Ticks of the standard grid and the module grids, with their counts and limits.
class TChannelTicks
{
public:
    enum class TResult { Changed, TooManyCAN, NoName, NotEditable };

    TChannelTicks(TDAXO_Info &info, TModuleScan &modules, TModuleRelay *relay)
        : FInfo(info), FModules(modules), FRelay(relay)
    {
    }

    // The standard grid's rows (the DX II and Lite layout until a window says otherwise).
    const TStandardRows &StandardRows() const { return FRows; }
    void SetStandardRows(const TStandardRows &rows) { FRows = rows; }

    // Log or serial box of a standard row.
    void SetStandard(int row, bool serial, bool ticked);
    bool StandardTicked(int row, bool serial) const;

    // The yaw-rate sensor's rows (1 yaw rate, 2 lateral acceleration): a Serial box only
    // beside a ticked Log box, and the Log box takes the Serial box with it.
    void SetYaw(int row, bool serial, bool ticked);
    bool YawTicked(int row, bool serial) const;

    // A module channel's Log box (row 0-based); clearing it clears its Serial box too. A
    // present module is told the channel's new logged flag. On the DX3 the advanced log
    // conditions keep naming the channels they named: those on an unticked channel are
    // cleared, and those on later logged channels follow their channel's new number.
    TResult SetModuleLog(int slot, int row, bool ticked);
    // The log conditions the last SetModuleLog cleared.
    int ClearedConditions() const { return FClearedConditions; }
    // The last SetModuleLog changed the model but left the module's own logged flag as it
    // was: the rest of the message that carries it was never read from the module.
    bool ModuleNotTold() const { return FModuleNotTold; }
    TResult SetModuleSerial(int slot, int row, bool ticked);
    bool ModuleCellEditable(int slot, int row, bool serial) const;

private:
    void SendFlags(int slot, int row);
    int RenumberConditions(int slot, int row, bool ticked);

    TDAXO_Info &FInfo;
    TModuleScan &FModules;
    TModuleRelay *FRelay;
    TStandardRows FRows;
    int FClearedConditions = 0;
    bool FModuleNotTold = false;
};
