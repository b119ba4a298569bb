#pragma once
// The internal RAM of the DX II and Lite loggers as a run: the logged length, the RAM read in
// 256-byte blocks, its clear command, and the decoding of its sample records into the data
// model, where the file routines save it like any loaded run.
//
// A record holds the fields of the logged channels (standard mask bits in ascending order,
// then the CAN log slots), most significant byte first, with nothing between records. Only
// records that end within the logged length are samples: the bytes read beyond it belong to
// no record the logger finished.
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"

#include "core/files/DerivedChannels.h"
#include "core/files/KvoFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class TGlobalVariables;
class TKVO_File_Routines;

namespace RamRecords
{
inline constexpr uint32_t LengthAddress = 0x110801;
inline constexpr uint32_t DataAddress = 0x021000;
inline constexpr int BlockSize = 256;
inline constexpr uint32_t CANSlotAddress = 1536;
inline constexpr int CANSlotRecordSize = 26;

// Bytes one record takes for the two masks (log bits 22-27 and 29-31 take none).
int RecordBytes(uint32_t logMask, uint32_t canMask);
// The records that end at or before the logged length.
int CompleteRecords(int64_t length, uint32_t logMask, uint32_t canMask);
// The records a download makes samples of: those complete within both the logged length and
// the RAM image read.
int RunRecords(const QByteArray &image, uint32_t length, uint32_t logMask, uint32_t canMask);
// The channels the masks fill, as the column map the file routines size a run by: standard
// channels of bits 0-9, 16-19 and 28, extra channel k for CAN slot k.
kvo::TVar_To_Load ColumnMap(uint32_t logMask, uint32_t canMask);
// Decodes `count` records from `data` (which holds at least count records) into the run,
// whose arrays of the map's channels hold at least count entries. Speeds and heights go in
// the chosen units, as the loader stores them, and the yaw sensor's counts in degrees per
// second and g, as the stream and a file's raw columns give them; a logged acceleration
// without the speed (heading) to compute one from is also the run's longitudinal (lateral) g,
// as in a load.
void Decode(const char *data, int count, uint32_t logMask, uint32_t canMask,
            const kvo::TUnitsSetting &units, kvo::TRunData &run);
// The rate the `count` records' own times settle on, by the rule that finds a loaded file's
// rate; 0 when they settle on none (time not logged, too few samples with a fix, uneven steps).
double LogRateFromTimes(const char *data, int count, uint32_t logMask, uint32_t canMask);
} // namespace RamRecords

// The logger side of the RAM commands, over the set-up link.
class TRamTransfer
{
public:
    explicit TRamTransfer(TSetupLink &link) : FLink(link) {}

    // Bytes of RAM in use; nothing without a reply.
    std::optional<uint32_t> ReadLength();
    enum class TOutcome { Done, NoReply, Aborted };
    // Reads length div 256 + 1 blocks from the start of the RAM into image; progress gets
    // each block's number before it is read.
    TOutcome ReadImage(uint32_t length, QByteArray &image,
                       const std::function<void(int block)> &progress = {});
    // The RAM clear command; false without a reply.
    bool Clear();
    // The name and units of CAN log slot 1..32; empty when they do not read.
    TCANSlotLabel CANSlotLabel(int slot);

private:
    TSetupLink &FLink;
};

// What a download puts beside the samples.
struct TRamRunFacts {
    uint32_t LogMask = 0;
    uint32_t CANMask = 0;
    double LogRateHz = 0;
    // The file comments: firmware, GPS revision, serial number, log rate, program version.
    QStringList Comments;
    // Names and units of the logged CAN slots, index k - 1 for slot k.
    std::array<TCANSlotLabel, 32> CANLabels;
};

// The rate a downloaded run's samples were logged at: the rate the samples' own times settle
// on, as when their saved file is loaded (the logger's rate may have been set after they were
// logged), else `readRate` when the set-up read one from the logger (above 0), else what `ask`
// gives, as for a file that states no rate. A rate read that the times agree with is returned
// as read. 0 when there is none (the user declined): the run is not to be made, since any rate
// put on it would be a guess every derived value then follows.
double RamRunLogRate(double readRate, const QByteArray &image, uint32_t length, uint32_t logMask,
                     uint32_t canMask, const std::function<double()> &ask);

// Puts the decoded records into slot 1 (the main run) and slot 0, through the file routines'
// column map and sizing as a load does, as a new run: nothing of the run these slots held
// before stays, and the channels a load computes (run time, distance, accelerations, turn)
// are computed from the new samples. With the comments, CAN labels (extra channels of slots
// not logged have none), sample count and log rate of the run. Returns the number of samples.
int PutRamRun(const QByteArray &image, uint32_t length, const TRamRunFacts &facts,
              TGlobalVariables &model, TKVO_File_Routines &routines);
