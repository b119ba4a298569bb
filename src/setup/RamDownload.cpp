#include "setup/RamDownload.h"

#include "core/files/FileRoutines.h"
#include "core/files/KvoReader.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/YawSensor.h"

#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcRamDownload, "setup.ram")

namespace
{
// Bytes of each standard log bit's field; bits without a field take none.
constexpr int kFieldBytes[32] = {
    1, 3, 4, 4, 2, 2, 3, 2, 2, 2, // 0-9
    4, 4, 2, 2, 2, 2,             // 10-15
    1, 1, 2, 2, 2, 2,             // 16-21
    0, 0, 0, 0, 0, 0,             // 22-27
    2,                            // 28
    0, 0, 0,                      // 29-31
};
constexpr int kCANFieldBytes = 4;

inline uint32_t Unsigned(const uint8_t *p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

inline int32_t Signed16(const uint8_t *p)
{
    return int16_t(uint16_t((p[0] << 8) | p[1]));
}

// dddmm.mmmmm x 100000 with the sign in bit 31, as minutes of arc.
inline double PositionMinutes(const uint8_t *p)
{
    const uint32_t raw = Unsigned(p, 4);
    const uint32_t magnitude = raw & 0x7FFFFFFFu;
    const double minutes =
        double(magnitude / 10000000u) * 60.0 + double(magnitude % 10000000u) / 100000.0;
    return (raw & 0x80000000u) ? -minutes : minutes;
}

// The logger's packed decimal: a signed exponent byte and a signed 24-bit mantissa whose
// first digit stands before the point (the mantissa "12345" with exponent 2 is 123.45).
double PackedDecimal(const uint8_t *p)
{
    const int exponent = int8_t(p[0]);
    int32_t mantissa = int32_t(Unsigned(p + 1, 3));
    if (mantissa & 0x800000)
        mantissa -= 0x1000000;
    if (mantissa == 0)
        return 0.0;
    int digits = 0;
    for (int32_t m = std::abs(mantissa); m > 0; m /= 10)
        ++digits;
    const int scale = exponent - (digits - 1);
    // Powers of ten up to 1e22 are exact doubles, so one multiplication or division rounds
    // the same way reading the decimal text would.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (scale >= 0 && scale <= 22)
        return double(mantissa) * kPowers[scale];
    if (scale < 0 && scale >= -22)
        return double(mantissa) / kPowers[-scale];
    return double(mantissa) * std::pow(10.0, scale);
}

// The run time of each sample, which a load counts as it reads the lines; the channels it
// computes from speed and heading follow from the samples themselves.
void DeriveChannels(kvo::TRunData &run, int count, const kvo::TVar_To_Load &map, double rate,
                    const kvo::TDerivedSettings &settings)
{
    if (count <= 0 || rate <= 0.0)
        return;
    if (run.D[ChRunTime].size() >= size_t(count)) {
        const double period = 1.0 / rate;
        double runTime = 0.0;
        std::vector<double> &runTimes = run.D[ChRunTime].Mutable();
        for (size_t i = 0; i < size_t(count); ++i) {
            runTime = i == 0 ? 0.0 : runTime + period;
            runTimes[i] = runTime;
        }
    }
    kvo::DeriveFromSamples(run, size_t(count), rate, map, settings);
}

} // namespace

namespace RamRecords
{

int RecordBytes(uint32_t logMask, uint32_t canMask)
{
    int bytes = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (logMask & (1u << bit))
            bytes += kFieldBytes[bit];
    for (int slot = 0; slot < 32; ++slot)
        if (canMask & (1u << slot))
            bytes += kCANFieldBytes;
    return bytes;
}

int CompleteRecords(int64_t length, uint32_t logMask, uint32_t canMask)
{
    const int bytes = RecordBytes(logMask, canMask);
    if (bytes == 0 || length <= 0)
        return 0;
    return int(length / bytes);
}

int RunRecords(const QByteArray &image, uint32_t length, uint32_t logMask, uint32_t canMask)
{
    return std::min(CompleteRecords(length, logMask, canMask),
                    CompleteRecords(image.size(), logMask, canMask));
}

kvo::TVar_To_Load ColumnMap(uint32_t logMask, uint32_t canMask)
{
    kvo::TVar_To_Load map;
    map.Reset();
    int column = 0;
    for (int bit : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 18, 19, 28})
        if (logMask & (1u << bit))
            map.Column[size_t(bit)] = column++;
    for (int slot = 1; slot <= 32; ++slot)
        if (canMask & (1u << (slot - 1)))
            map.ExtraColumn[size_t(slot)] = column++;
    return map;
}

void Decode(const char *data, int count, uint32_t logMask, uint32_t canMask,
            const kvo::TUnitsSetting &units, kvo::TRunData &run)
{
    const auto *p = reinterpret_cast<const uint8_t *>(data);
    auto has = [logMask](int bit) { return (logMask & (1u << bit)) != 0; };
    // The run's own arrays (a shared one is copied once here, not per sample).
    auto bytes = [](TSampleArray<uint8_t> &a) { return a.empty() ? nullptr : a.Mutable().data(); };
    auto doubles = [](TSampleArray<double> &a) { return a.empty() ? nullptr : a.Mutable().data(); };
    auto singles = [](TSampleArray<float> &a) { return a.empty() ? nullptr : a.Mutable().data(); };
    uint8_t *sats = bytes(run.B[ChSatellites]);
    uint8_t *dgps = bytes(run.B[ChBit7Flag]);
    double *time = doubles(run.D[ChTime]);
    double *lat = doubles(run.D[ChLatitude]);
    double *lon = doubles(run.D[ChLongitude]);
    double *speed = doubles(run.D[ChSpeed]);
    double *heading = doubles(run.D[ChHeading]);
    double *height = doubles(run.D[ChHeight]);
    float *zvel = singles(run.F[ChVerticalVelocity]);
    float *longacc = singles(run.F[ChGPSLongAcc]);
    float *latacc = singles(run.F[ChGPSLatAcc]);
    // Without a speed (heading) to compute it from, the logged acceleration is the run's
    // longitudinal (lateral) g, as when a file is loaded.
    double *longG = has(4) ? nullptr : doubles(run.D[ChLongAcc]);
    double *latG = has(5) ? nullptr : doubles(run.D[ChLatAcc]);
    uint8_t *glonass = bytes(run.B[ChGlonassSats]);
    uint8_t *gpsSats = bytes(run.B[ChGPSSats]);
    float *yaw = singles(run.F[ChYawRate]);
    float *latYaw = singles(run.F[ChLatAccYaw]);
    double *event = doubles(run.D[ChEventTime]);
    std::array<float *, 33> extra{};
    for (int slot = 1; slot <= 32; ++slot)
        extra[size_t(slot)] = singles(run.Extra[size_t(slot)]);

    for (int r = 0; r < count; ++r) {
        const auto i = size_t(r);
        for (int bit = 0; bit < 32; ++bit) {
            if (!has(bit))
                continue;
            switch (bit) {
            case 0:
                if (sats)
                    sats[i] = p[0] & 0x7F;
                if (dgps)
                    dgps[i] = p[0] >> 7;
                break;
            case 1:
                if (time) {
                    const uint32_t hundredths = Unsigned(p, 3);
                    const uint32_t seconds = hundredths / 100;
                    time[i] = double(seconds / 3600) * 10000.0 +
                              double((seconds / 60) % 60) * 100.0 + double(seconds % 60) +
                              double(hundredths % 100) / 100.0;
                }
                break;
            case 2:
                if (lat)
                    lat[i] = PositionMinutes(p);
                break;
            case 3:
                if (lon)
                    lon[i] = PositionMinutes(p);
                break;
            case 4:
                if (speed)
                    speed[i] = units.KmhToSpeed(double(Unsigned(p, 2)) / 100.0 * 1.852);
                break;
            case 5:
                if (heading)
                    heading[i] = double(Unsigned(p, 2)) / 100.0;
                break;
            case 6:
                if (height) {
                    int32_t raw = int32_t(Unsigned(p, 3));
                    if (raw > 8388607)
                        raw -= 16777216;
                    height[i] = units.MetresToDistance(double(raw) / 100.0);
                }
                break;
            case 7:
                if (zvel)
                    zvel[i] = float(units.KmhToSpeed(double(Signed16(p)) / 100.0 * 3.6));
                break;
            case 8:
                if (longacc)
                    longacc[i] = float(double(Signed16(p)) / 100.0);
                if (longG)
                    longG[i] = double(Signed16(p)) / 100.0;
                break;
            case 9:
                if (latacc)
                    latacc[i] = float(double(Signed16(p)) / 100.0);
                if (latG)
                    latG[i] = double(Signed16(p)) / 100.0;
                break;
            case 16:
                if (glonass)
                    glonass[i] = p[0];
                break;
            case 17:
                if (gpsSats)
                    gpsSats[i] = p[0];
                break;
            case 18:
                if (yaw)
                    yaw[i] = float(RawYawDegrees(Signed16(p)));
                break;
            case 19:
                if (latYaw)
                    latYaw[i] = float(RawLatAccG(Signed16(p)));
                break;
            case 28:
                if (event)
                    event[i] = double(Unsigned(p, 2));
                break;
            default:
                break;
            }
            p += kFieldBytes[bit];
        }
        for (int slot = 1; slot <= 32; ++slot) {
            if (!(canMask & (1u << (slot - 1))))
                continue;
            if (float *values = extra[size_t(slot)])
                values[i] = float(PackedDecimal(p));
            p += kCANFieldBytes;
        }
    }
}

double LogRateFromTimes(const char *data, int count, uint32_t logMask, uint32_t canMask)
{
    // Log bit 1 is the time, bit 0 the satellites.
    if (count <= 0 || !(logMask & (1u << 1)))
        return 0.0;
    // Only the two channels the rule looks at are given arrays: Decode skips the others.
    kvo::TRunData run;
    run.Resize(ChTime, size_t(count));
    const bool satellites = logMask & (1u << 0);
    if (satellites)
        run.Resize(ChSatellites, size_t(count));
    Decode(data, count, logMask, canMask, kvo::TUnitsSetting(), run);
    kvo::TTimeStepRate steps;
    for (size_t i = 0; i < size_t(count); ++i)
        if (steps.Add(run.D[ChTime][i], satellites ? int(run.B[ChSatellites][i]) : 5))
            return steps.Rate();
    return 0.0;
}

} // namespace RamRecords

double RamRunLogRate(double readRate, const QByteArray &image, uint32_t length, uint32_t logMask,
                     uint32_t canMask, const std::function<double()> &ask)
{
    // A rate written after the records were logged leaves them in the RAM: their own times
    // tell their rate, as they will when the saved file is loaded.
    const double timed = RamRecords::LogRateFromTimes(
        image.constData(), RamRecords::RunRecords(image, length, logMask, canMask), logMask,
        canMask);
    if (timed > 0.0 && readRate > 0.0 && std::fabs(timed - readRate) <= 1e-9 * readRate)
        return readRate;
    if (timed > 0.0) {
        if (readRate > 0.0)
            qCInfo(lcRamDownload) << "log rate read" << readRate << "Hz; the sample times give"
                                  << timed << "Hz";
        else
            qCInfo(lcRamDownload) << "log rate not read; the sample times give" << timed << "Hz";
        return timed;
    }
    if (readRate > 0.0)
        return readRate;
    const double asked = ask ? ask() : 0.0;
    return asked > 0.0 && std::isfinite(asked) ? asked : 0.0;
}

std::optional<uint32_t> TRamTransfer::ReadLength()
{
    const QByteArray bytes = FLink.ReadMemory(RamRecords::LengthAddress, 3);
    if (bytes.size() != 3)
        return std::nullopt;
    return (uint32_t(uint8_t(bytes[0])) << 16) | (uint32_t(uint8_t(bytes[1])) << 8) |
           uint8_t(bytes[2]);
}

TRamTransfer::TOutcome TRamTransfer::ReadImage(uint32_t length, QByteArray &image,
                                               const std::function<void(int)> &progress)
{
    const int blocks = int(length / RamRecords::BlockSize) + 1;
    image.clear();
    image.reserve(blocks * RamRecords::BlockSize);
    for (int n = 0; n < blocks; ++n) {
        if (FLink.Aborted()) {
            image.clear();
            return TOutcome::Aborted;
        }
        if (progress)
            progress(n);
        const QByteArray block = FLink.ReadMemory(
            RamRecords::DataAddress + uint32_t(n) * RamRecords::BlockSize, RamRecords::BlockSize);
        if (block.size() != RamRecords::BlockSize) {
            qCInfo(lcRamDownload) << "RAM block" << n << "of" << blocks << "not read";
            image.clear();
            return TOutcome::NoReply;
        }
        image.append(block);
    }
    return TOutcome::Done;
}

bool TRamTransfer::Clear()
{
    return !FLink.Command(7, QByteArray()).isEmpty();
}

TCANSlotLabel TRamTransfer::CANSlotLabel(int slot)
{
    constexpr int nameBytes = TModuleChannel::NameLength;
    constexpr int unitsBytes = TModuleChannel::UnitsLength;
    const QByteArray bytes = FLink.ReadMemory(
        RamRecords::CANSlotAddress + uint32_t(RamRecords::CANSlotRecordSize * (slot - 1)),
        nameBytes + unitsBytes);
    auto text = [&bytes](int from, int length) {
        QByteArray field = bytes.mid(from, length);
        const qsizetype end = field.indexOf('\0');
        if (end >= 0)
            field.truncate(end);
        return QString::fromLatin1(field);
    };
    return {text(0, nameBytes), text(nameBytes, unitsBytes)};
}

int PutRamRun(const QByteArray &image, uint32_t length, const TRamRunFacts &facts,
              TGlobalVariables &model, TKVO_File_Routines &routines)
{
    const int records = RamRecords::RunRecords(image, length, facts.LogMask, facts.CANMask);
    routines.FileInfo.ColumnMap = RamRecords::ColumnMap(facts.LogMask, facts.CANMask);
    routines.SlotColumnMap[0] = routines.SlotColumnMap[1] = routines.FileInfo.ColumnMap;
    routines.AllocateRunChannels(1, true, records);

    const kvo::TDerivedSettings settings = routines.DerivedSettings();
    kvo::TRunData run = TakeRun(model, 1);
    RamRecords::Decode(image.constData(), records, facts.LogMask, facts.CANMask, settings.Units,
                       run);
    DeriveChannels(run, records, routines.FileInfo.ColumnMap, facts.LogRateHz, settings);
    PutRun(model, 1, std::move(run));
    CopyRun(model, 1, 0);

    TFileData &data = model.FileData;
    // The save panel offers extra channels 1 to the count: counting up to the last logged slot
    // (not the number of slots) keeps a slot after a gap from being left out of the file.
    // As a load labels all 32: a channel keeping the name or units of the file loaded before
    // would be saved and shown as that file's.
    uint8_t extraCount = 0;
    for (int slot = 1; slot <= 32; ++slot) {
        const bool logged = facts.CANMask & (1u << (slot - 1));
        if (logged)
            extraCount = uint8_t(slot);
        if (TCANChannelData *channel = model.CANChannel(FirstCANChannelId + slot - 1)) {
            const TCANSlotLabel label =
                logged ? facts.CANLabels[size_t(slot - 1)] : TCANSlotLabel();
            channel->SetName(label.Name);
            channel->SetUnits(label.Units);
        }
    }
    data.SetExtraChannelCount(extraCount);
    for (int slot : {0, 1}) {
        // The logger's RAM makes a new run that no file holds yet: a name or path left from
        // the file loaded before would send its save to that file (a drift-logger one past the
        // panel, into that logger's writer), and that file's date, time and track alignment
        // would be saved as this run's.
        data.SetFileName(slot, QString());
        data.SetFilePath(slot, QString());
        data.SetFileDate(slot, QString());
        data.SetFileTime(slot, QString());
        data.SetTrackOffsetX(slot, 0.0);
        data.SetTrackOffsetY(slot, 0.0);
        data.SetSampleCount(slot, records);
        data.SetLogRate(slot, facts.LogRateHz);
        data.GetComments(slot) = facts.Comments;
    }
    return records;
}
