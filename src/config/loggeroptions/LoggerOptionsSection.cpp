#include "config/loggeroptions/LoggerOptionsSection.h"

#include "config/ConfigFormat.h"
#include "config/ConfigTexts.h"
#include "core/model/LoggerType.h"
#include "core/model/UnitsOfMeasurement.h"
#include "setup/IntADChannels.h"
#include "setup/OutputBlocks.h"
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"
#include "setup/SetupTransfers.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

Q_LOGGING_CATEGORY(lcLoggerOptions, "config.loggeroptions")

namespace
{
const QString HeadLine = QStringLiteral("[DAXO Options]");
constexpr double KnotsPerKmh = 1.852;

struct TFamilyWord {
    uint8_t Family;
    const char *Word;
};
const TFamilyWord FamilyWords[] = {{0, "DXII"},
                                   {1, "DX3"},
                                   {2, "DX3SS"},
                                   {3, "Lite"},
                                   {4, "DadOrud"},
                                   {5, "SpeedSensor"},
                                   {6, "100HzSpeedSensor"},
                                   {9, "ZOZ-UD"}};

bool IsDX3Family(uint8_t family)
{
    return family == 1 || family == 2;
}

QString FamilyWord(uint8_t family)
{
    for (const TFamilyWord &w : FamilyWords) {
        if (w.Family == family)
            return QString::fromLatin1(w.Word);
    }
    return QString();
}

// The families a saved word may be loaded into; nothing for an unknown word.
std::optional<QList<uint8_t>> FamiliesOfWord(const QString &word)
{
    const QString w = word.toLower();
    if (w == QLatin1String("dx3") || w == QLatin1String("dx3ss"))
        return QList<uint8_t>{1, 2};
    for (const TFamilyWord &f : FamilyWords) {
        if (w == QString::fromLatin1(f.Word).toLower())
            return QList<uint8_t>{f.Family};
    }
    return std::nullopt;
}

double SpeedToKmhFor(const TSetupAccess &s, double v)
{
    return s.Units ? s.Units->SpeedToKmh(v) : v;
}

double KmhToSpeedFor(const TSetupAccess &s, double v)
{
    return s.Units ? s.Units->KmhToSpeed(v) : v;
}

bool Feet(const TSetupAccess &s)
{
    return s.Units && s.Units->DistanceUnit == DistanceFeet;
}

float SingleAt(const QByteArray &b, int at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

void PutSingle(QByteArray &b, int at, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

QString FixedText(const QByteArray &b, int at, int count)
{
    QByteArray t = b.mid(at, count);
    t.replace('\0', ' ');
    return QString::fromLatin1(t);
}

QString TrimEnd(const QString &t)
{
    qsizetype n = t.size();
    while (n > 0 && t[n - 1] == QLatin1Char(' '))
        --n;
    return t.left(n);
}

// Whether a text written in the record as `written` is read back whole by the balanced join:
// the record ends at its first "}", a "{" can make the text read as another record's key, a
// double quote opening a word runs past the text, and the join stops where the parentheses
// first balance.
bool ReadsBack(const QString &written)
{
    if (written.contains(QLatin1Char('{')) || written.contains(QLatin1Char('}')))
        return false;
    const QString key = QStringLiteral("t - {");
    const QString line = key + written + QLatin1Char('}');
    QStringList values;
    QList<TValueSpan> spans;
    SplitRecord(key, line, values, &spans);
    for (const TValueSpan &span : spans)
        if (line[span.Begin] == QLatin1Char('"'))
            return false;
    int index = 0;
    return BalancedJoin(values, index) && index == values.size();
}

// A name or units the logger holds, as its record can carry them (`written` gives the record's
// form of a text). Such texts come from the logger, set before the dialogs refused these
// characters or by another program, and one the record could not give back would stop the
// file's loading at its record. Its parentheses and braces then become square brackets and its
// double quotes single ones, so the file loads.
template <typename Form>
QString Carried(const QString &text, Form written, const char *what, int index)
{
    if (ReadsBack(written(text)))
        return text;
    qCWarning(lcLoggerOptions) << what << index + 1 << "text" << TrimEnd(text)
                               << "saved with square brackets and single quotes: the record"
                                  " could not give it back";
    QString carried = text;
    for (QChar &c : carried) {
        if (c == QLatin1Char('(') || c == QLatin1Char('{'))
            c = QLatin1Char('[');
        else if (c == QLatin1Char(')') || c == QLatin1Char('}'))
            c = QLatin1Char(']');
        else if (c == QLatin1Char('"'))
            c = QLatin1Char('\'');
    }
    return carried;
}

QString Parenthesised(const QString &text)
{
    return QLatin1Char('(') + text + QLatin1Char(')');
}

// The vehicle-CAN module's names and units, padded, with their closing parenthesis apart.
QString PaddedName(const QString &text)
{
    return QLatin1Char('(') + text.leftJustified(10) + QStringLiteral(" )");
}

QString PaddedUnits(const QString &text)
{
    return QLatin1Char('(') + text.leftJustified(9) + QStringLiteral(" )");
}

// A number the record's reader refuses ("NAN", "INF") would stop the file's loading at its
// record, and the records after it would never apply; erased logger memory reads as NaN. It
// is saved as the model holds a number that did not read: `instead`.
double Saveable(double value, double instead, const char *what, int index)
{
    if (std::isfinite(value))
        return value;
    qCWarning(lcLoggerOptions) << what << index + 1 << "value" << value << "saved as" << instead;
    return instead;
}

// An analogue output's two ends (value at 0 V, value at 5 V) make its gain together, so one
// that is no number makes both meaningless: they are saved as 0 and 1, as the model holds
// them when the logger's gain does not read.
std::pair<float, float> SaveableEnds(const TOP_ConfigDX3Analogue &a, int index)
{
    if (std::isfinite(a.FValueAt0V) && std::isfinite(a.FValueAt5V))
        return {a.FValueAt0V, a.FValueAt5V};
    qCWarning(lcLoggerOptions) << "analogue output" << index + 1 << "ends" << a.FValueAt0V
                               << a.FValueAt5V << "saved as 0 and 1";
    return {0.0f, 1.0f};
}

QString DX3AnalogueValue(const TSetupAccess &s, const TOP_ConfigDX3Analogue &a, float value)
{
    double v = value;
    if (a.FSource == 0)
        v = SpeedToKmhFor(s, v) / KnotsPerKmh;
    else if (a.FSource == 2 && Feet(s))
        v = v * 0.3048;
    return ConfigReal(v);
}
} // namespace

void WriteLoggerOptions(const TSetupAccess &s, QStringList &lines)
{
    if (!s.Info || !s.Type)
        return;
    const TDAXO_Info &info = *s.Info;
    const TDAXOType &type = *s.Type;
    const uint8_t family = type.LoggerFamily;
    const TSetupTabInfo &tab = info.FSetupTabInfo;
    const bool dx3 = IsDX3Family(family);

    TRecordLine daxo(QStringLiteral("DAXO"));
    const QString word = FamilyWord(family);
    if (!word.isEmpty())
        daxo.Raw(word);
    daxo.Int(type.FirmwareRevision).Int(type.HardwareRevision);
    daxo.Text(type.FirmwareVersion).Text(type.GPSFirmware).Text(type.SerialNumber);
    lines << daxo.Line();

    TRecordLine can(QStringLiteral("CAN"));
    can.Int(tab.FCAN.FBaudRate).Int(tab.FCAN.FBusMode).Int(tab.FCAN.FBusSwitch);
    for (int i = 0; i < 6; ++i)
        can.Text(tab.FCAN.FTxIdent[size_t(i)]).Bool(tab.FCAN.FTxExtended[size_t(i)] != 0);
    can.Int(tab.FCAN.FBTR[0]).Int(tab.FCAN.FBTR[1]);
    lines << can.Line();
    // The seventh identifier has a record of its own: readers of the record above take the
    // BTR values only when exactly two values remain after the sixth identifier, and skip a
    // record whose key they do not know.
    lines << TRecordLine(QStringLiteral("CAN Tx 7"))
                 .Text(tab.FCAN.FTxIdent[6])
                 .Bool(tab.FCAN.FTxExtended[6] != 0)
                 .Line();

    // The internal inputs' bits travel in their own record, where loading also writes them.
    const uint32_t internalBits = dx3 ? 0xF000u : 0u;
    TRecordLine logging(QStringLiteral("Logging"));
    logging.Int(info.FLogChannels & ~internalBits).Int(info.FSerialChannels & ~internalBits);
    logging.Int(tab.FLog.FLogRate)
        .Int(tab.FLog.FSerialRate)
        .Int(tab.FLog.FStopDelay)
        .Int(tab.FLog.FLogMode);
    for (const TDAXO3LogSettings &c : info.FLogOptions.FSettings)
        logging.Int(c.FChannel)
            .Int(int(c.FCondition) - 1)
            .Real(Saveable(c.FValue, 0, "log condition",
                           int(&c - info.FLogOptions.FSettings.data())));
    lines << logging.Line();

    lines << TRecordLine(QStringLiteral("GPS"))
                 .Int(tab.FGPS.FKalmanVelocityLevel)
                 .Int(tab.FGPS.FKalmanPositionLevel)
                 .Int(tab.FGPS.FOptimisation)
                 .Line();

    if (family != 3 && family != 4) {
        TRecordLine op(QStringLiteral("OP Config"));
        // Frequency and speed output values that do not read are held as 0, as the model
        // holds erased ones.
        if (IsSXSLUnitType(type.UnitType)) {
            int k = 0;
            for (const TOP_ConfigFrequency *f : {&tab.FFrequencyOutput1, &tab.FFrequencyOutput2}) {
                for (double v : {f->FPulsesPerMetre, f->FMaxFrequency, f->FDivisor, f->FScale,
                                 f->FMaxSpeed, f->FMinSpeed})
                    op.Real(Saveable(v, 0, "frequency output", k));
                op.Int(f->FSource);
                ++k;
            }
            k = 0;
            for (const TOP_ConfigDX3Analogue *a : {&tab.FAnalogueOutput1, &tab.FAnalogueOutput2}) {
                const auto [at0V, at5V] = SaveableEnds(*a, k++);
                op.Real(at5V).Real(at0V).Int(a->FSource);
            }
        } else {
            int k = 0;
            for (const TOP_Config *o : {static_cast<const TOP_Config *>(&tab.FAnalogueOutput),
                                        static_cast<const TOP_Config *>(&tab.FFrequencyOutput1)}) {
                for (double v : {o->FDivisor, o->FScale, o->FMinSpeed / KnotsPerKmh,
                                 o->FMaxSpeed / KnotsPerKmh})
                    op.Real(Saveable(v, 0, "speed output", k));
                ++k;
            }
            if (dx3) {
                k = 0;
                for (const TOP_ConfigDX3Analogue *a :
                     {&tab.FAnalogueOutput1, &tab.FAnalogueOutput2}) {
                    const auto [at0V, at5V] = SaveableEnds(*a, k++);
                    op.Int(a->FSource)
                        .Raw(DX3AnalogueValue(s, *a, at5V))
                        .Raw(DX3AnalogueValue(s, *a, at0V));
                }
            }
        }
        lines << op.Line();
        // The SX/SL layout keeps a speed output's ends in the user's speed unit, which its
        // record does not say; read under another unit they would set another gain.
        if (IsSXSLUnitType(type.UnitType) && s.Units)
            lines << TRecordLine(QStringLiteral("OP Speed Unit")).Int(s.Units->SpeedUnit).Line();
    }

    if (!dx3)
        return;
    TRecordLine ad(QStringLiteral("Internal AD"));
    for (int j = 0; j < 4; ++j) {
        const QByteArray block =
            s.Link ? s.Link->ReadMemory(InternalInputAddress + InternalInputStride * j,
                                        InternalInputBytes)
                   : QByteArray();
        if (block.size() >= InternalInputBytes) {
            ad.Text(Carried(FixedText(block, 8, 10), Parenthesised, "internal input", j))
                .Text(Carried(FixedText(block, 18, 9), Parenthesised, "internal input", j));
            // As an input whose memory does not read is saved: scale 1, offset 0.
            ad.Real(Saveable(SingleAt(block, 0), 1, "internal input scale", j))
                .Real(Saveable(SingleAt(block, 4), 0, "internal input offset", j));
        } else {
            ad.Raw(QStringLiteral("()")).Raw(QStringLiteral("()")).Int(1).Int(0);
        }
        ad.Bool(info.FLogChannels & (1u << (12 + j))).Bool(info.FSerialChannels & (1u << (12 + j)));
    }
    lines << ad.Line();

    for (int slot = 1; slot <= TDAXO_Info::ModuleSlots; ++slot) {
        const THalvernModule &m = *info.Module(slot);
        if (m.FModuleType != 11 ||
            QStringLiteral("%1").arg(m.FSerial, 6, 10, QLatin1Char('0')) != type.SerialNumber)
            continue;
        TRecordLine vci(QStringLiteral("Internal VCI"));
        for (uint8_t b : m.FInfoBytes)
            vci.Int(b);
        for (uint8_t b : m.FConfigBytes)
            vci.Int(b);
        for (const TModuleChannel &c : m.FChannels) {
            const int channel = int(&c - m.FChannels.data());
            vci.Raw(PaddedName(Carried(c.Name(), PaddedName, "internal module channel", channel)));
            vci.Raw(
                PaddedUnits(Carried(c.Units(), PaddedUnits, "internal module channel", channel)));
            // The channel holds a scale or offset that is no number as 0.
            vci.Real(Saveable(c.GetScale(), 0, "internal module channel scale", channel))
                .Real(Saveable(c.GetOffset(), 0, "internal module channel offset", channel))
                .Int(c.FOption);
            for (int16_t p : c.FParams)
                vci.Int(p);
            vci.Int(c.FParamLong).Int(c.FFlags);
            vci.Bool(s.ChannelSerialTicked && s.ChannelSerialTicked(slot, channel));
        }
        lines << vci.Line();
        break;
    }
}

namespace
{
class TReader
{
public:
    explicit TReader(const QStringList &values) : V(values) {}

    bool Remains() const { return I < V.size(); }
    int Left() const { return int(V.size()) - I; }
    std::optional<qint64> Int()
    {
        if (!Remains())
            return Fail();
        const std::optional<qint64> v = RecordInt(V[I]);
        if (!v)
            return Fail();
        ++I;
        return v;
    }
    std::optional<double> Real()
    {
        if (!Remains())
            return Fail<double>();
        const std::optional<double> v = RecordReal(V[I]);
        if (!v)
            return Fail<double>();
        ++I;
        return v;
    }
    std::optional<bool> Bool()
    {
        if (!Remains())
            return Fail<bool>();
        const std::optional<bool> v = RecordBool(V[I]);
        if (!v)
            return Fail<bool>();
        ++I;
        return v;
    }
    std::optional<QString> Balanced()
    {
        std::optional<QString> t = BalancedJoin(V, I);
        if (!t)
            return Fail<QString>();
        return TrimEnd(*t);
    }
    std::optional<QString> Closing()
    {
        std::optional<QString> t = ClosingJoin(V, I);
        if (!t)
            return Fail<QString>();
        return t;
    }
    // The first value that did not convert, or "}" when the record ended first.
    QString Bad;
    bool Failed = false;

private:
    template <typename T = qint64> std::optional<T> Fail()
    {
        if (!Failed) {
            Failed = true;
            Bad = I < V.size() ? V[I] : QStringLiteral("}");
        }
        return std::nullopt;
    }

    const QStringList &V;
    int I = 0;
};

QString ConversionError(const QString &record, const QString &value)
{
    return ConfigText("IDS_BADRECORD")
        .arg(record.left(record.indexOf(QLatin1String(" - {"))), value);
}

void SetBit(uint32_t &mask, int bit, bool on)
{
    if (on)
        mask |= 1u << bit;
    else
        mask &= ~(1u << bit);
}

// What a file's records may give the connected logger: a file saved from another kind of
// logger that shares its family word holds values its logger never read, or numbers that mean
// something else on the connected one.
struct TTaken {
    bool LogSettings = true; // channel masks, log rate, stop delay, mode, conditions, input flags
    bool SerialRate = true;
    bool KalmanLevels = true;
    bool BusTiming = true; // the file's BTR pair is for the connected logger's CAN clock
};

// Each Read... answers an empty text when the record loaded (or had nothing to apply) and
// the conversion message when a value did not convert.
std::optional<QString> ReadCAN(const TSetupAccess &s, const QStringList &values,
                               const TTaken &taken)
{
    TReader r(values);
    TSetupCAN &can = s.Info->FSetupTabInfo.FCAN;
    const auto baud = r.Int(), mode = r.Int(), bus = r.Int();
    if (!baud || !mode || !bus)
        return r.Bad;
    can.SetBaudRate(uint8_t(*baud));
    can.SetBusMode(uint8_t(*mode));
    // A DX3SS or ZOZ-UD is always on its serial bus, and its window offers no other: another
    // logger's switch would move it off that bus when the set-up is written.
    const uint8_t family = s.Type->LoggerFamily;
    if (family != 2 && family != 9)
        can.SetBusSwitch(uint8_t(*bus));
    for (int i = 0; i < 6 && r.Remains(); ++i) {
        const auto ident = r.Closing();
        const auto extended = r.Bool();
        if (!ident || !extended)
            return r.Bad;
        can.SetTxIdent(i, *ident);
        can.SetTxExtended(i, *extended ? 1 : 0);
    }
    if (r.Left() == 2) {
        const auto btr0 = r.Int(), btr1 = r.Int();
        if (!btr0 || !btr1)
            return r.Bad;
        const TLoggerKind kind{.Family = family, .UnitType = s.Type->UnitType};
        if (taken.BusTiming) {
            can.SetBTR(0, uint8_t(*btr0));
            can.SetBTR(1, uint8_t(*btr1));
        } else if (const std::optional<std::array<uint8_t, 2>> preset =
                       SetupCodes::PresetBusTiming(kind, int(*baud))) {
            // The same pair makes another bit rate on the other controller clock: the file's
            // bit rate is the preset, in this logger's own pair.
            can.SetBTR(0, (*preset)[0]);
            can.SetBTR(1, (*preset)[1]);
        } else {
            // Another clock's "Other" pair has no counterpart here: the logger keeps its own.
            can.SetBaudRate(SetupCodes::BaudRatePreset(kind, can.FBTR[0], can.FBTR[1]));
            qCInfo(lcLoggerOptions)
                << "CAN bit timing" << *btr0 << *btr1 << "of another controller clock not loaded";
        }
    }
    return std::nullopt;
}

std::optional<QString> ReadCANTx7(const TSetupAccess &s, const QStringList &values)
{
    TReader r(values);
    const auto ident = r.Closing();
    const auto extended = r.Bool();
    if (!ident || !extended)
        return r.Bad;
    TSetupCAN &can = s.Info->FSetupTabInfo.FCAN;
    can.SetTxIdent(6, *ident);
    can.SetTxExtended(6, *extended ? 1 : 0);
    return std::nullopt;
}

std::optional<QString> ReadLogging(const TSetupAccess &s, const QStringList &values, bool dx3,
                                   const TTaken &taken)
{
    TReader r(values);
    TDAXO_Info &info = *s.Info;
    const auto log = r.Int(), serial = r.Int();
    const auto rate = r.Int(), serialRate = r.Int(), delay = r.Int(), mode = r.Int();
    if (!log || !serial || !rate || !serialRate || !delay || !mode)
        return r.Bad;
    if (!taken.LogSettings) {
        // The serial rate alone is one the file's logger read.
        if (taken.SerialRate)
            info.FSetupTabInfo.FLog.SetSerialRate(uint8_t(*serialRate));
        return std::nullopt;
    }
    const uint32_t keep = dx3 ? 0xF000u : 0u;
    info.SetLogChannels((uint32_t(*log) & ~keep) | (info.FLogChannels & keep));
    info.SetSerialChannels((uint32_t(*serial) & ~keep) | (info.FSerialChannels & keep));
    TSetupLog &l = info.FSetupTabInfo.FLog;
    l.SetLogRate(uint8_t(*rate));
    if (taken.SerialRate)
        l.SetSerialRate(uint8_t(*serialRate));
    l.SetStopDelay(uint8_t(*delay));
    l.SetLogMode(uint8_t(*mode));
    std::optional<QString> bad;
    for (TDAXO3LogSettings &c : info.FLogOptions.FSettings) {
        const auto channel = r.Int(), condition = r.Int();
        const auto value = r.Real();
        if (!channel || !condition || !value) {
            bad = r.Bad;
            break;
        }
        c.SetChannel(uint8_t(*channel));
        c.SetCondition(uint8_t(*condition + 1));
        c.SetValue(float(*value));
    }
    // The DX3 family is told its mode by the conditions alone, and a file may hold a mode the
    // session left behind them (or stop among them): shown, it would contradict what the
    // logger is then told.
    if (dx3)
        l.SetLogMode(info.FLogOptions.LogMode());
    return bad;
}

std::optional<QString> ReadGPS(const TSetupAccess &s, const QStringList &values,
                               const TTaken &taken)
{
    TReader r(values);
    const auto velocity = r.Int(), position = r.Int(), optimisation = r.Int();
    if (!velocity || !position || !optimisation)
        return r.Bad;
    TSetupGPS &g = s.Info->FSetupTabInfo.FGPS;
    if (taken.KalmanLevels) {
        g.SetKalmanVelocityLevel(uint8_t(*velocity));
        g.SetKalmanPositionLevel(uint8_t(*position));
    }
    g.SetOptimisation(uint8_t(*optimisation));
    return std::nullopt;
}

// Whether the output record was written in the SX/SL loggers' layout. The family word cannot
// tell: those loggers and the plain DX II are one family. The record's length can: the SX/SL
// layout's two frequency and two analogue outputs, against the older speed outputs alone or
// with the DX3 family's two analogue outputs after them. Before version 2 every logger wrote
// the older layout. A record of another length is taken as the connected logger's, and stops
// where it runs short as any record does.
bool SavedInSXSLLayout(const QStringList &values, int version, bool connectedSXSL)
{
    constexpr qsizetype SXSLValues = 2 * 7 + 2 * 3, OlderValues = 2 * 4,
                        DX3Values = OlderValues + 2 * 3;
    if (version < 2)
        return false;
    if (values.size() == SXSLValues)
        return true;
    if (values.size() == OlderValues || values.size() == DX3Values)
        return false;
    return connectedSXSL;
}

// Whether the file's output record is in the layout of the other kind than the connected
// logger's, told before any record is applied: the records before it hold numbers of that
// kind too.
bool SavedFromTheOtherKind(const QString &text, int version, bool connectedSXSL)
{
    TRecordReader reader(text);
    QStringList values;
    while (std::optional<QString> record = reader.Next()) {
        if (record->trimmed().isEmpty())
            break;
        if (SplitRecord(QStringLiteral("op config - {"), *record, values))
            return SavedInSXSLLayout(values, version, connectedSXSL) != connectedSXSL;
    }
    return false;
}

// The speed unit a file's SX/SL output ends were saved in, when the file names it; a file
// that does not (older, or from another program) holds them in the unit of the day.
std::optional<uint8_t> SavedSpeedUnit(const QString &text)
{
    TRecordReader reader(text);
    QStringList values;
    while (std::optional<QString> record = reader.Next()) {
        if (record->trimmed().isEmpty())
            break;
        if (!SplitRecord(QStringLiteral("op speed unit - {"), *record, values))
            continue;
        const std::optional<qint64> unit =
            values.size() == 1 ? RecordInt(values[0]) : std::optional<qint64>();
        if (unit && *unit >= SpeedMph && *unit <= SpeedKnots)
            return uint8_t(*unit);
        qCWarning(lcLoggerOptions) << "speed unit record" << record->trimmed()
                                   << "not understood: output ends loaded as saved";
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> ReadOutputs(const TSetupAccess &s, const QStringList &values, bool sxsl,
                                   bool dx3, std::optional<uint8_t> savedSpeedUnit)
{
    TReader r(values);
    TSetupTabInfo &tab = s.Info->FSetupTabInfo;
    if (sxsl) {
        auto speed = [&](double v) {
            if (!savedSpeedUnit || !s.Units)
                return v;
            TUnitsOfMeasurement saved;
            saved.SetSpeedUnit(*savedSpeedUnit);
            return s.Units->KmhToSpeed(saved.SpeedToKmh(v));
        };
        for (TOP_ConfigFrequency *f : {&tab.FFrequencyOutput1, &tab.FFrequencyOutput2}) {
            const auto ppm = r.Real(), maxF = r.Real(), div = r.Real(), scale = r.Real(),
                       maxS = r.Real(), minS = r.Real();
            const auto source = r.Int();
            if (!ppm || !maxF || !div || !scale || !maxS || !minS || !source)
                return r.Bad;
            f->SetPulsesPerMetre(*ppm);
            f->SetMaxFrequency(*maxF);
            f->SetDivisor(*div);
            f->SetScale(*scale);
            f->SetMaxSpeed(*maxS);
            f->SetMinSpeed(*minS);
            f->SetSource(int32_t(*source));
        }
        for (TOP_ConfigDX3Analogue *a : {&tab.FAnalogueOutput1, &tab.FAnalogueOutput2}) {
            const auto v5 = r.Real(), v0 = r.Real();
            const auto source = r.Int();
            if (!v5 || !v0 || !source)
                return r.Bad;
            a->SetValueAt5V(float(*source == 0 ? speed(*v5) : *v5));
            a->SetValueAt0V(float(*source == 0 ? speed(*v0) : *v0));
            a->SetSource(uint32_t(*source));
        }
        return std::nullopt;
    }
    for (TOP_Config *o : {static_cast<TOP_Config *>(&tab.FAnalogueOutput),
                          static_cast<TOP_Config *>(&tab.FFrequencyOutput1)}) {
        const auto div = r.Real(), scale = r.Real(), minS = r.Real(), maxS = r.Real();
        if (!div || !scale || !minS || !maxS)
            return r.Bad;
        o->SetDivisor(*div);
        o->SetScale(*scale);
        // The raw speeds go with them: the logger's, left from its last read, would be
        // written back beside the file's divisor and scale.
        OutputBlocks::SetOlderSpeeds(*o, *minS * KnotsPerKmh, *maxS * KnotsPerKmh);
    }
    if (!dx3)
        return std::nullopt;
    for (TOP_ConfigDX3Analogue *a : {&tab.FAnalogueOutput1, &tab.FAnalogueOutput2}) {
        const auto source = r.Int();
        const auto v5 = r.Real(), v0 = r.Real();
        if (!source || !v5 || !v0)
            return r.Bad;
        auto convert = [&](double v) {
            if (*source == 0)
                return KmhToSpeedFor(s, v * KnotsPerKmh);
            if (*source == 2 && Feet(s))
                return v / 0.3048;
            return v;
        };
        a->SetSource(uint32_t(*source));
        a->SetValueAt5V(float(convert(*v5)));
        a->SetValueAt0V(float(convert(*v0)));
    }
    return std::nullopt;
}

std::optional<QString> ReadInternalInputs(const TSetupAccess &s, const QStringList &values,
                                          const TTaken &taken)
{
    TReader r(values);
    TDAXO_Info &info = *s.Info;
    for (int j = 0; j < 4; ++j) {
        const auto name = r.Balanced(), units = r.Balanced();
        const auto scale = r.Real(), offset = r.Real();
        const auto log = r.Bool(), serial = r.Bool();
        if (!name || !units || !scale || !offset || !log || !serial)
            return r.Bad;
        // The file ticks the input as the grid would: a logged input is one more CAN channel,
        // and one the limit has no room for stays off, its Serial flag with it.
        if (taken.LogSettings) {
            if (IntADMasks::Set(info, j, false, *log) != IntADMasks::TResult::TooManyCAN)
                SetBit(info.FSerialChannels, IntADMasks::Bit(j), *serial);
            else
                qCInfo(lcLoggerOptions) << "internal input" << j + 1 << "not logged: the"
                                        << info.FMaxCANChannels << "CAN channels are taken";
        }
        QByteArray block(InternalInputBytes, 0);
        PutSingle(block, 0, float(*scale));
        PutSingle(block, 4, float(*offset));
        // Characters the logger cannot hold are left out, as the input's dialog refuses them,
        // rather than stored as "?".
        const QString keptName = ByteFieldText(*name), keptUnits = ByteFieldText(*units);
        if (keptName != *name || keptUnits != *units)
            qCInfo(lcLoggerOptions) << "internal input" << j + 1
                                    << "name or units: characters the logger cannot hold left out";
        const QByteArray n = keptName.left(10).toLatin1(), u = keptUnits.left(9).toLatin1();
        block.replace(8, n.size(), n);
        block.replace(18, u.size(), u);
        if (s.Link && !s.Link->WriteMemory(InternalInputAddress + InternalInputStride * j, block))
            qCWarning(lcLoggerOptions) << "internal input" << j + 1 << "not written";
        else if (s.InternalInputNamed)
            s.InternalInputNamed(j, QString::fromLatin1(n));
    }
    return std::nullopt;
}

std::optional<QString> ReadInternalVCI(const TSetupAccess &s, const QStringList &values)
{
    TDAXO_Info &info = *s.Info;
    int slot = 0;
    for (int i = 1; i <= TDAXO_Info::ModuleSlots && slot == 0; ++i) {
        const THalvernModule &m = *info.Module(i);
        if (m.FModuleType == 11 &&
            QStringLiteral("%1").arg(m.FSerial, 6, 10, QLatin1Char('0')) == s.Type->SerialNumber)
            slot = i;
    }
    if (slot == 0)
        return std::nullopt;
    THalvernModule &m = *info.Module(slot);
    TReader r(values);
    std::array<uint8_t, 15> bytes{};
    for (uint8_t &b : bytes) {
        const auto v = r.Int();
        if (!v)
            return r.Bad;
        b = uint8_t(*v);
    }
    for (int i = 0; i < 7; ++i)
        m.SetInfoByte(i + 1, bytes[size_t(i)]);
    // The module runs on its configuration bytes (its vehicle bus timing among them), and the
    // windows show them as its own: the file's go to the module, and the model holds them only
    // once the module has taken them.
    std::array<uint8_t, 8> config;
    std::copy(bytes.begin() + 7, bytes.end(), config.begin());
    if (config != m.FConfigBytes && (!s.WriteModuleConfig || !s.WriteModuleConfig(slot, config)))
        qCWarning(lcLoggerOptions) << "internal module configuration not written";
    const TSelectedChannel kept = info.FSelectedChannel;
    info.FSelectedChannel.SetModuleSlot(uint8_t(slot));
    std::optional<QString> bad;
    for (size_t index = 0; index < m.FChannels.size() && r.Remains(); ++index) {
        const auto name = r.Balanced(), units = r.Balanced();
        const auto scale = r.Real(), offset = r.Real();
        const auto option = r.Int();
        std::array<std::optional<qint64>, 5> params;
        for (auto &p : params)
            p = r.Int();
        const auto paramLong = r.Int(), flags = r.Int();
        const auto serialTick = r.Bool();
        bool ok = name && units && scale && offset && option && paramLong && flags && serialTick;
        for (const auto &p : params)
            ok = ok && p.has_value();
        if (!ok) {
            bad = r.Bad;
            break;
        }
        info.FSelectedChannel.SetChannelIndex(uint8_t(index));
        TModuleChannel &c = m.FChannels[index];
        c.FName.fill(0);
        c.FUnits.fill(0);
        const QByteArray n = name->left(10).toLatin1(), u = units->left(9).toLatin1();
        std::memcpy(c.FName.data(), n.constData(), size_t(n.size()));
        std::memcpy(c.FUnits.data(), u.constData(), size_t(u.size()));
        c.SetScale(float(*scale));
        c.SetOffset(float(*offset));
        c.SetOption(uint8_t(*option));
        for (int p = 0; p < 5; ++p)
            c.SetParam(p + 1, int16_t(*params[size_t(p)]));
        c.SetParamLong(int32_t(*paramLong));
        // A channel without a name is not logged.
        uint16_t f = uint16_t(*flags);
        if (n.trimmed().isEmpty())
            f &= uint16_t(~0x80u);
        // The file ticks the channel as the grid would: a newly logged channel is one more CAN
        // channel, and one the limit has no room for stays off, so the close's checks and the
        // log slots see every channel that is ticked.
        const bool wasLogged = s.ChannelLogTicked && s.ChannelLogTicked(slot, int(index));
        if ((f & 0x80) && !wasLogged) {
            if (info.FCANLogCount >= info.FMaxCANChannels) {
                f &= uint16_t(~0x80u);
                qCInfo(lcLoggerOptions)
                    << "internal module channel" << index + 1 << "not logged: the"
                    << info.FMaxCANChannels << "CAN channels are taken";
            } else {
                info.SetCANLogCount(uint8_t(info.FCANLogCount + 1));
                info.SetLogCount(uint8_t(info.FLogCount + 1));
            }
        } else if (!(f & 0x80) && wasLogged) {
            info.SetCANLogCount(uint8_t(std::max(0, int(info.FCANLogCount) - 1)));
            info.SetLogCount(uint8_t(std::max(0, int(info.FLogCount) - 1)));
        }
        c.SetFlags(f);
        const bool logged = f & 0x80;
        if (s.SetChannelTicks)
            s.SetChannelTicks(slot, int(index), logged, logged && *serialTick);
        if (s.WriteModuleChannel &&
            !s.WriteModuleChannel(*name, *units, float(*scale), float(*offset)))
            qCWarning(lcLoggerOptions) << "internal module channel" << index + 1 << "not written";
        info.SetChannelsChanged(1);
    }
    info.FSelectedChannel = kept;
    return bad;
}
} // namespace

QString ReadLoggerOptions(const TSetupAccess &s, const QStringList &fileLines,
                          const TConfigVersions &versions)
{
    if (!s.Info || !s.Type)
        return QString();
    const int start = FindSectionStart(fileLines, HeadLine);
    if (start < 0)
        return QString();
    int end = start;
    while (end < fileLines.size() && !fileLines[end].startsWith(QLatin1Char('[')))
        ++end;
    const QString text = fileLines.mid(start, end - start).join(QStringLiteral("\r\n"));
    const uint8_t family = s.Type->LoggerFamily;
    const bool dx3 = IsDX3Family(family);
    const bool readsLogSettings =
        !TLoggerKind{.Family = family, .UnitType = s.Type->UnitType}.SkipsLogSettings();
    const bool sxsl = versions[4] >= 2 && IsSXSLUnitType(s.Type->UnitType);
    TTaken taken;
    // The SX/SL loggers number their serial rates otherwise than the plain DX II (0 is 20 Hz
    // on one and 5 Hz on the other), and the plain DX II never reads Kalman levels.
    if (SavedFromTheOtherKind(text, versions[4], sxsl))
        taken.SerialRate = taken.KalmanLevels = taken.BusTiming = false;
    TRecordReader reader(text);
    QStringList values;
    QString message;
    while (std::optional<QString> record = reader.Next()) {
        if (record->trimmed().isEmpty())
            break;
        std::optional<QString> bad;
        if (SplitRecord(QStringLiteral("daxo - {"), *record, values)) {
            const std::optional<QList<uint8_t>> families =
                values.isEmpty() ? std::nullopt : FamiliesOfWord(values[0]);
            if (!families)
                message = ConfigText("IDS_DAXOTYPE_UNKNOWN");
            else if (!families->contains(family))
                message = ConfigText("IDS_DAXOTYPE_ERR");
            if (!message.isEmpty())
                return message;
            // A DX3SS never reads its log settings: its file holds defaults for them, which
            // would untick the channels of a logger that logs.
            if (readsLogSettings && values[0].toLower() == QLatin1String("dx3ss"))
                taken.LogSettings = false;
        } else if (SplitRecord(QStringLiteral("can - {"), *record, values)) {
            bad = ReadCAN(s, values, taken);
        } else if (SplitRecord(QStringLiteral("can tx 7 - {"), *record, values)) {
            bad = ReadCANTx7(s, values);
        } else if (SplitRecord(QStringLiteral("logging - {"), *record, values)) {
            bad = ReadLogging(s, values, dx3, taken);
        } else if (SplitRecord(QStringLiteral("gps - {"), *record, values)) {
            bad = ReadGPS(s, values, taken);
        } else if (SplitRecord(QStringLiteral("op config - {"), *record, values)) {
            // Read in the other layout, one logger's outputs would land in the other's fields
            // and reach the logger from the output windows.
            if (SavedInSXSLLayout(values, versions[4], sxsl) != sxsl) {
                qCWarning(lcLoggerOptions) << "output settings of another layout not loaded into"
                                           << "unit type" << s.Type->UnitType;
                message = ConfigText("IDS_OUTPUTTYPE_ERR");
                break;
            }
            bad = ReadOutputs(s, values, sxsl, dx3, SavedSpeedUnit(text));
        } else if (dx3 && SplitRecord(QStringLiteral("internal ad - {"), *record, values)) {
            bad = ReadInternalInputs(s, values, taken);
        } else if (dx3 && SplitRecord(QStringLiteral("internal vci - {"), *record, values)) {
            bad = ReadInternalVCI(s, values);
        }
        if (bad) {
            message = ConversionError(record->trimmed(), *bad);
            break;
        }
    }
    if (s.RefreshSetupWindow)
        s.RefreshSetupWindow();
    return message;
}

TSavedSection LoggerOptionsSection(std::function<TSetupAccess()> current)
{
    TSavedSection section;
    section.ListName = QStringLiteral("DAXO Settings");
    section.HeadLine = HeadLine;
    section.VersionPosition = 5;
    section.RefusedFrom = LoggerOptionsRefusedFrom;
    section.RefusalText = [] { return ConfigText("IDS_CANTLOADDAXO"); };
    section.SetupModeOnly = true;
    section.Available = [current] { return current && current().Info != nullptr; };
    section.Save = [current](QStringList &lines) {
        if (current)
            WriteLoggerOptions(current(), lines);
    };
    section.Load = [current](const QStringList &lines, const TConfigVersions &versions,
                             const QString &) {
        return current ? ReadLoggerOptions(current(), lines, versions) : QString();
    };
    return section;
}
