#include "graph/analysis/MathsChannel.h"

#include "core/files/KvoFormat.h"
#include "core/numeric/CalcExpress.h"
#include "core/numeric/MathsFunctions.h"
#include "core/numeric/SampleSteps.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "link/LiveValues.h"
#include "platform/FileRead.h"
#include "platform/SaveFile.h"
#include "platform/Translations.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

Q_LOGGING_CATEGORY(lcMathsChannel, "graph.maths")

namespace
{
const TTranslationEntry kVariableTexts[] = {
    {"A", "Satellites", "Satellites", "Satelliten", "Satelliti"},
    {"B", "UTC Time", "Heure UTC", "UTC-Zeit", "Ora UTC"},
    {"C", "Speed", "Vitesse", "Geschwindigkeit", "Velocità"},
    {"D", "Heading", "Cap", "Kurs", "Direzione"},
    {"E", "Height", "Altitude", "Höhe", "Altitudine"},
    {"F", "Vertical Velocity", "Vitesse verticale", "Vertikalgeschwindigkeit",
     "Velocità verticale"},
    {"G", "Event 1 Time", "Temps événement 1", "Zeit Ereignis 1", "Tempo evento 1"},
    {"I", "Relative Height", "Altitude relative", "Relative Höhe", "Altitudine relativa"},
    {"J", "LongAcc Calc", "AccLong calc", "LängsBeschl ber.", "AccLong calc"},
    {"K", "LatAcc Calc", "AccLat calc", "QuerBeschl ber.", "AccLat calc"},
    {"JLive", "GPS LongAcc", "Acc. long. GPS", "GPS-Längsbeschl.", "Acc. long. GPS"},
    {"KLive", "GPS LatAcc", "Acc. lat. GPS", "GPS-Querbeschl.", "Acc. lat. GPS"},
    {"L", "Elapsed Times (seconds)", "Temps écoulé (secondes)", "Verstrichene Zeit (Sekunden)",
     "Tempo trascorso (secondi)"},
    {"M", "Distance", "Distance", "Distanz", "Distanza"},
    {"N", "RunNumber", "Numéro de passage", "Laufnummer", "Numero prova"},
    {"O", "MFDD", "MFDD", "MFDD", "MFDD"},
    {"Q", "Corrected Distance", "Distance corrigée", "Korrigierte Distanz", "Distanza corretta"},
    {"R", "Radius of Turn", "Rayon de virage", "Kurvenradius", "Raggio di curva"},
    {"RX", "Maths", "Maths", "Mathe", "Mate"},
    {"S", "Slip Angle", "Angle de dérive", "Schwimmwinkel", "Angolo di deriva"},
    {"T", "Trigger Speed", "Vitesse de déclenchement", "Auslösegeschwindigkeit",
     "Velocità di trigger"},
    {"U", "Centre Line Deviation", "Écart à la ligne centrale", "Mittellinienabweichung",
     "Deviazione dalla linea centrale"},
    {"V", "Yaw Rate", "Vitesse de lacet", "Gierrate", "Velocità di imbardata"},
    {"W", "Seconds Since Midnight", "Secondes depuis minuit", "Sekunden seit Mitternacht",
     "Secondi dalla mezzanotte"},
    {"X", "Elapsed Distance", "Distance parcourue", "Zurückgelegte Distanz", "Distanza percorsa"},
    {"Y", "Speed Quality", "Qualité de vitesse", "Geschwindigkeitsqualität", "Qualità velocità"},
};
const TTranslationRegistrar kVariableRegistrar("TMathsVariables", kVariableTexts);

// What a variable code reads when a channel is generated.
enum class TSource { Channel, Zero, Pi, SecondsSinceMidnight, MemoryStore, Unknown };

struct TCodeSource {
    TSource Source = TSource::Unknown;
    int Id = 0; // channel id, or memory store 1..10
};

TCodeSource SourceOf(int code)
{
    switch (code) {
    case 0:
        return {TSource::Channel, ChSatellites};
    case 1:
        return {TSource::Channel, ChTime};
    case 2:
        return {TSource::Channel, ChSpeed};
    case 3:
        return {TSource::Channel, ChHeading};
    case 4:
        return {TSource::Channel, ChHeight};
    case 5:
        return {TSource::Channel, ChVerticalVelocity};
    case 6:
        return {TSource::Channel, 28};
    case 7:
        return {TSource::Channel, 102};
    case 8:
        return {TSource::Channel, 103};
    case 9:
        return {TSource::Channel, 104};
    case 10:
        return {TSource::Channel, 107};
    case 11:
        return {TSource::Channel, 106};
    case 21:
        return {TSource::Pi, 0};
    case 22:
        return {TSource::Channel, 112};
    case 23:
        return {TSource::Channel, 110};
    case 24:
        return {TSource::Channel, 18};
    case 25:
        return {TSource::SecondsSinceMidnight, ChTime};
    case 26:
        return {TSource::Channel, 106};
    case 27:
        return {TSource::Channel, 24};
    case 28:
        return {TSource::Channel, 111};
    default:
        break;
    }
    if (code >= 12 && code <= 20)
        return {TSource::Zero, 0};
    if (code >= 101 && code <= 132)
        return {TSource::Channel, 300 + (code - 100)};
    if (code >= 201 && code <= 210)
        return {TSource::MemoryStore, code - 200};
    return {};
}

// A code that stands for a quantity: a letter or pair of the table, or a store that exists.
bool NamesAQuantity(int code)
{
    const TCodeSource source = SourceOf(code);
    return source.Source != TSource::Unknown && (source.Source != TSource::MemoryStore ||
                                                 source.Id <= TGlobalVariables::MemoryStoreCount);
}

// A channel the run does not hold reads 0 at every sample, which makes a channel that looks worked
// out: "C+V" on a file without yaw rate would be the speed under the new channel's name.
bool HeldBy(const TGlobalVariables &model, int code, int slot)
{
    const TCodeSource source = SourceOf(code);
    if (source.Source != TSource::Channel && source.Source != TSource::SecondsSinceMidnight)
        return true;
    return model.GetChannelSampleCount(source.Id, slot) > 0;
}

bool IsDelimiter(QChar c, bool inside, QChar separator)
{
    switch (c.unicode()) {
    case u'\b':
    case u' ':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u'-':
    case u'/':
    case u'^':
        return true;
    default:
        break;
    }
    if (c == separator)
        return true;
    return !inside && c >= u'0' && c <= u'9';
}

bool IsQuotedStore(const QString &token)
{
    return token.size() >= 3 && token.startsWith(u'"') && token.endsWith(u'"') && token[1] == u'M';
}

// A token that names a variable; empty when it is none (function names, parts of numbers).
QString VariableOf(const QString &token)
{
    if (token.size() == 1 || token.startsWith(u'Y') || token.startsWith(u'Z') ||
        token == QLatin1String("PI") ||
        (token.size() == 2 && token[0] == u'R' && token[1] >= u'A' && token[1] <= u'E'))
        return token;
    if (IsQuotedStore(token))
        return token.mid(1, token.size() - 2);
    return {};
}

QString MathsSection(int n)
{
    return Sections::MathsChannel.toString() + QStringLiteral("\\") + QString::number(n);
}
// RA.. for the maths channels, which every source offers.
void AddMathsChannelLines(std::vector<TMathsVariableLine> &lines)
{
    for (int m = 1; m <= MathsChannelCount; ++m)
        lines.push_back({QStringLiteral("R") + QChar(u'A' + (m - 1)),
                         QStringLiteral("R") + QChar(u'A' + (m - 1)) + QStringLiteral(" - ") +
                             Tr("TMathsVariables", "RX") + QLatin1Char(' ') + QString::number(m)});
}
} // namespace

int MathsVariableCode(const QString &name)
{
    if (name.isEmpty())
        return -1;
    const char16_t first = name[0].unicode();
    if (name.size() == 1) {
        switch (first) {
        case u'A':
            return 0;
        case u'B':
            return 1;
        case u'C':
            return 2;
        case u'D':
            return 3;
        case u'E':
            return 4;
        case u'F':
            return 5;
        case u'G':
            return 6;
        case u'I':
            return 7;
        case u'J':
            return 8;
        case u'K':
            return 9;
        case u'L':
            return 10;
        case u'M':
            return 11;
        case u'N':
            return 12;
        case u'O':
            return 13;
        case u'Q':
            return 14;
        case u'R':
            return 28;
        case u'S':
            return 23;
        case u'T':
            return 20;
        case u'U':
            return 22;
        case u'V':
            return 24;
        case u'W':
            return 25;
        case u'X':
            return 26;
        case u'Y':
            return 27;
        default:
            return -1;
        }
    }
    if (name == QLatin1String("PI"))
        return 21;
    const char16_t second = name[1].unicode();
    if (name.size() == 2 && second >= u'A' && second <= u'Z') {
        if (first == u'R' && second <= u'E')
            return 15 + (second - u'A');
        if (first == u'Y')
            return 101 + (second - u'A');
        if (first == u'Z')
            return 127 + (second - u'A');
    }
    if (first == u'M') {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        if (ok && n > 0)
            return 200 + n;
    }
    return -1;
}

TParsedFormula ParseMathsFormula(const QString &text, TCalcExpress &evaluator,
                                 char decimalSeparator)
{
    TParsedFormula p;
    p.Display = text.toUpper();
    if (p.Display.trimmed().isEmpty()) {
        p.Error.Kind = TMathsFormulaError::Empty;
        return p;
    }
    auto add = [&p](const QString &name) -> bool {
        if (p.Variables.contains(name))
            return true;
        if (name.startsWith(u'M') && name.size() > 1 && MathsVariableCode(name) < 0) {
            p.Error = {TMathsFormulaError::MemoryStore, QLatin1Char('"') + name + QLatin1Char('"')};
            return false;
        }
        p.Variables.append(name);
        p.Codes.push_back(MathsVariableCode(name));
        return true;
    };

    if (p.Display.contains(QLatin1String("ROC"))) {
        p.RateOfChange = true;
        const QString token = p.Display.mid(4).trimmed();
        QString variable;
        if (token.size() == 1 || token.startsWith(u'Y') || token.startsWith(u'Z') ||
            token == QLatin1String("PI") ||
            (token.size() == 2 && token[0] == u'R' && token[1] >= u'A' && token[1] <= u'E'))
            variable = token;
        else if (IsQuotedStore(token))
            variable = token.mid(1, token.size() - 2);
        if (variable.isEmpty()) {
            p.Error.Kind = TMathsFormulaError::RateOfChange;
            return p;
        }
        if (!add(variable))
            return p;
        // No test parse sees this token, and it is stored as typed: a name that stands for
        // nothing would give no value, and stray characters after a name ("Y}") would end the
        // record of a test file the formula is saved into.
        if (!NamesAQuantity(p.Codes.back())) {
            p.Error.Kind = TMathsFormulaError::RateOfChange;
            return p;
        }
        p.Formula = p.Display;
        return p;
    }

    const QChar separator = QLatin1Char(decimalSeparator);
    const QString &t = p.Display;
    const qsizetype n = t.size();
    qsizetype pos = 0;
    bool inside = false;
    while (pos < n) {
        QString token;
        while (pos < n) {
            const QChar c = t[pos];
            if (c == u'"') {
                token += c;
                inside = !inside;
                ++pos;
                continue;
            }
            if (IsDelimiter(c, inside, separator))
                break;
            token += c;
            ++pos;
        }
        if (!token.isEmpty()) {
            const QString variable = VariableOf(token);
            if (!variable.isEmpty() && !add(variable))
                return p;
        }
        if (pos < n && (IsDelimiter(t[pos], inside, separator) || t[pos] == u'"'))
            ++pos;
    }
    if (p.Variables.size() > MaxMathsVariables) {
        p.Error.Kind = TMathsFormulaError::TooManyVariables;
        return p;
    }
    p.Formula = p.Display;
    p.Formula.replace(u'"', u' ');
    bool refused = false;
    evaluator.SetErrorHandler([&refused](const QString &) { refused = true; });
    // The names first, so the test parse binds them rather than warning of unknown names.
    evaluator.SetVariables(p.Variables);
    refused = false;
    const bool parsed = evaluator.SetFormula(p.Formula);
    evaluator.SetErrorHandler({});
    // The evaluator reads a name it was not given as 0, and keeps digits in a name where the
    // cutting above ends it: "M1" (a store without its quotes), "YA2" or a word would make a
    // channel of zeros. Every name of the formula was given, so any other is a mistake.
    if (!parsed || refused || evaluator.NamesUndeclared() ||
        p.Formula.trimmed() == QLatin1String("0"))
        p.Error.Kind = TMathsFormulaError::DoesNotParse;
    return p;
}

void StoreMathsFormula(TMathsData &maths, int number, const TParsedFormula &parsed,
                       bool accumulative, int smoothing)
{
    if (number < 1 || number > MathsChannelCount)
        return;
    const size_t i = size_t(number - 1);
    if (parsed.Error.Kind == TMathsFormulaError::Empty) {
        maths.Formula[i].clear();
        maths.DisplayFormula[i].clear();
        maths.RateOfChange[i] = 0;
        return;
    }
    if (!parsed.Ok())
        return;
    maths.Formula[i] = parsed.Formula;
    maths.DisplayFormula[i] = parsed.Display;
    maths.RateOfChange[i] = parsed.RateOfChange ? 1 : 0;
    maths.Accumulative[i] = parsed.RateOfChange ? 0 : (accumulative ? 1 : 0);
    maths.Smoothing[i] = parsed.RateOfChange ? 0 : std::clamp(smoothing, 0, 50);
}

void WriteMathsSettings(const TMathsData &maths)
{
    for (int n = 1; n <= MathsChannelCount; ++n) {
        const size_t i = size_t(n - 1);
        const QString section = MathsSection(n);
        QString formula = maths.Formula[i];
        QString display = maths.DisplayFormula[i];
        TRegistryRoutines::ReadWriteString(section, u"Formula", false, RegWrite, formula);
        TRegistryRoutines::ReadWriteBool(section, u"Accumulative", false, RegWrite,
                                         maths.Accumulative[i] != 0);
        TRegistryRoutines::ReadWriteInteger(section, u"Smooth", false, RegWrite,
                                            maths.Smoothing[i]);
        TRegistryRoutines::ReadWriteString(section, u"Formula Display", false, RegWrite, display);
    }
}

QString MangleChannelName(const QString &name)
{
    QString out = name;
    out.replace(u' ', u'_');
    out.replace(u'[', u'{');
    out.replace(u']', u'}');
    return out;
}

QString StoredChannelName(const QString &typed)
{
    return MangleChannelName(typed).left(TCANChannelData::MaxNameLength);
}

bool ChannelNameReadsBack(const QString &typed)
{
    return kvo::ReadsBackAsExtraChannel(StoredChannelName(typed));
}

QString ExtraChannelVariable(int k)
{
    if (k >= 1 && k <= 26)
        return QStringLiteral("Y") + QChar(u'A' + (k - 1));
    if (k >= 27 && k <= MaxExtraChannels)
        return QStringLiteral("Z") + QChar(u'A' + (k - 27));
    return {};
}

std::vector<TMathsVariableLine> MathsVariableLines(const TGlobalVariables &model)
{
    std::vector<TMathsVariableLine> lines;
    auto line = [&lines](const QString &name, const char *textId) {
        lines.push_back({name, name + QStringLiteral(" - ") + Tr("TMathsVariables", textId)});
    };
    auto present = [&model](int id) { return model.GetChannelSampleCount(id, 0) > 0; };
    const struct {
        const char *Name;
        int Id; // 0: always offered
    } fixed[] = {
        {"A", ChSatellites}, {"B", ChTime},   {"C", ChSpeed},
        {"D", ChHeading},    {"E", ChHeight}, {"F", ChVerticalVelocity},
        {"G", 28},           {"I", 102},      {"J", -1},
        {"K", -1},           {"L", -1},       {"M", -1},
        {"N", -1},           {"O", -1},       {"Q", -1},
        {"R", -1},           {"RX", -1},      {"S", 110},
        {"T", -1},           {"U", 112},      {"V", 18},
        {"W", -1},           {"X", -1},       {"Y", 24},
    };
    for (const auto &f : fixed) {
        if (f.Id >= 0 && !present(f.Id))
            continue;
        if (QByteArray(f.Name) == "RX") {
            AddMathsChannelLines(lines);
            continue;
        }
        line(QString::fromLatin1(f.Name), f.Name);
    }
    for (int k = 1; k <= MaxExtraChannels; ++k) {
        const TCANChannelData *channel = model.CANChannel(300 + k);
        if (!channel || channel->GetSampleCount(0) == 0)
            continue;
        const QString name = ExtraChannelVariable(k);
        lines.push_back({name, name + QStringLiteral(" - ") + channel->Name + QStringLiteral(" (") +
                                   channel->Units + QLatin1Char(')')});
    }
    return lines;
}

std::vector<TMathsVariableLine> LiveMathsVariableLines(const TComms &comms)
{
    std::vector<TMathsVariableLine> lines;
    auto line = [&lines](const QString &name, const char *textId) {
        lines.push_back({name, name + QStringLiteral(" - ") + Tr("TMathsVariables", textId)});
    };
    // The stream's main mask: bit 8 the GPS longitudinal, bit 9 the lateral acceleration.
    const auto streamed = [&comms](int bit) { return (comms.ChannelMask >> bit) & 1u; };
    // Relative height and slip angle are worked out from a file only.
    const struct {
        const char *Name;
        const char *TextId;
        int Bit; // -1: every stream has it
    } fixed[] = {
        {"A", "A", -1},   {"B", "B", -1}, {"C", "C", -1},    {"D", "D", -1},    {"E", "E", -1},
        {"F", "F", -1},   {"G", "G", -1}, {"J", "JLive", 8}, {"K", "KLive", 9}, {"L", "L", -1},
        {"M", "M", -1},   {"N", "N", -1}, {"O", "O", -1},    {"Q", "Q", -1},    {"R", "R", -1},
        {"RX", "RX", -1}, {"T", "T", -1}, {"U", "U", -1},    {"V", "V", -1},    {"W", "W", -1},
        {"X", "X", -1},   {"Y", "Y", -1},
    };
    for (const auto &f : fixed) {
        if (f.Bit >= 0 && !streamed(f.Bit))
            continue;
        if (QByteArray(f.Name) == "RX") {
            AddMathsChannelLines(lines);
            continue;
        }
        line(QString::fromLatin1(f.Name), f.TextId);
    }
    const int count = std::min<int>(int(comms.AvailableCAN.size()), MaxExtraChannels);
    for (int k = 1; k <= count; ++k) {
        const TAvailableCAN &channel = comms.AvailableCAN[k - 1];
        const QString name = ExtraChannelVariable(k);
        lines.push_back({name, name + QStringLiteral(" - ") + channel.Name + QStringLiteral(" (") +
                                   channel.Units + QLatin1Char(')')});
    }
    return lines;
}

std::vector<TMathsVariableLine> MathsPickList(const TGlobalVariables &model, const TComms *comms)
{
    if (!model.RealTimeMode)
        return MathsVariableLines(model);
    if (comms)
        return LiveMathsVariableLines(*comms);
    const TComms none;
    return LiveMathsVariableLines(none);
}

// ---- Generation ----

struct TMathsChannelGenerator::TColumn {
    // Writes `count` values from sample `from` on, `stride` apart.
    std::function<void(int from, int count, long double *out, size_t stride)> Fill;
};

struct TMathsChannelGenerator::TPass {
    int Slot = 0;
    int Count = 0;
    int Next = 0;
    double Previous = 0.0; // rate of change: the variable at the previous sample
    double Sum = 0.0;      // accumulative: the sum up to the last sample worked out
    std::vector<std::unique_ptr<TColumn>> Columns;
    std::vector<long double> Chunk; // the variables' values of one block, sample-major
    std::vector<float> Values;      // a section's results; the working copy's go to the channel
};

TMathsChannelGenerator::TMathsChannelGenerator(TGlobalVariables &model, TParsedFormula formula,
                                               bool accumulative, TCalcExpress &evaluator)
    : FModel(model), FFormula(std::move(formula)), FAccumulative(accumulative),
      FEvaluator(evaluator)
{
    const TCodeSource source =
        FFormula.Codes.empty() ? TCodeSource{} : SourceOf(FFormula.Codes.front());
    FRateOfHeading =
        FFormula.RateOfChange && source.Source == TSource::Channel && source.Id == ChHeading;
}

TMathsChannelGenerator::~TMathsChannelGenerator() = default;

namespace
{
template <class T>
void CopyColumn(const TSampleArray<T> &array, int from, int count, long double *out, size_t stride)
{
    const int size = int(array.size());
    const T *data = array.data();
    for (int i = 0; i < count; ++i) {
        const int k = from + i;
        out[size_t(i) * stride] = k < size ? static_cast<long double>(data[k]) : 0.0L;
    }
}

void FillConstant(long double *out, int count, size_t stride, long double value)
{
    for (int i = 0; i < count; ++i)
        out[size_t(i) * stride] = value;
}

// The channel holds floats, so a result that is finite as a double can still be out of reach
// (90^20 is 1.2e39): it is stored as 0 like any other failed evaluation, and an accumulative
// sum starts again from there rather than staying infinite to the end of the run. Tested before
// the conversion, which is undefined for a value out of the float's range.
bool FitsAFloat(double value)
{
    return std::isfinite(value) && std::abs(value) <= double(std::numeric_limits<float>::max());
}

float StoredSample(double value)
{
    return FitsAFloat(value) ? float(value) : 0.0f;
}
} // namespace

std::unique_ptr<TMathsChannelGenerator::TPass> TMathsChannelGenerator::MakePass(int slot,
                                                                                int count) const
{
    auto pass = std::make_unique<TPass>();
    pass->Slot = slot;
    pass->Count = count;
    for (const int code : FFormula.Codes) {
        const TCodeSource source = SourceOf(code);
        auto column = std::make_unique<TColumn>();
        switch (source.Source) {
        case TSource::Channel: {
            const int id = source.Id;
            TGlobalVariables &model = FModel;
            column->Fill = [&model, id, slot](int from, int count, long double *out,
                                              size_t stride) {
                if (TCANChannelData *can = model.CANChannel(id)) {
                    CopyColumn(std::as_const(*can).GetData(slot), from, count, out, stride);
                    return;
                }
                const TStandardChannelRef ref = model.StandardChannel.Find(id);
                if (auto *d = std::get_if<TStandardChannelInfo_Double *>(&ref))
                    CopyColumn(std::as_const(**d).GetData(slot), from, count, out, stride);
                else if (auto *f = std::get_if<TStandardChannelInfo_Single *>(&ref))
                    CopyColumn(std::as_const(**f).GetData(slot), from, count, out, stride);
                else if (auto *b = std::get_if<TStandardChannelInfo_Byte *>(&ref))
                    CopyColumn(std::as_const(**b).GetData(slot), from, count, out, stride);
                else
                    FillConstant(out, count, stride, 0.0L);
            };
            break;
        }
        case TSource::SecondsSinceMidnight: {
            TGlobalVariables &model = FModel;
            column->Fill = [&model, slot](int from, int count, long double *out, size_t stride) {
                for (int i = 0; i < count; ++i)
                    out[size_t(i) * stride] = TMathsFunctions::HHMMSSToSeconds(
                        model.GetChannelValue(ChTime, slot, from + i));
            };
            break;
        }
        case TSource::MemoryStore: {
            const long double value = FModel.MemoryStores[size_t(source.Id - 1)].Value;
            column->Fill = [value](int, int count, long double *out, size_t stride) {
                FillConstant(out, count, stride, value);
            };
            break;
        }
        case TSource::Pi:
            column->Fill = [](int, int count, long double *out, size_t stride) {
                FillConstant(out, count, stride, std::numbers::pi_v<long double>);
            };
            break;
        default:
            column->Fill = [](int, int count, long double *out, size_t stride) {
                FillConstant(out, count, stride, 0.0L);
            };
            break;
        }
        pass->Columns.push_back(std::move(column));
    }
    return pass;
}

TMathsGenerationError TMathsChannelGenerator::Begin(bool mainRunIsSection)
{
    TFileData &file = FModel.FileData;
    // The channel is worked out from the working copy and given to the main run. Worked out
    // from the main run instead, it could not be sound: the extra channels' names and count
    // are the file read last, whose variables the formula was written with.
    if (!file.WorkingCopyHoldsMainRun)
        return TMathsGenerationError::WorkingCopyIsAnotherFile;
    if (!(file.GetLogRate(0) > 0.0))
        return TMathsGenerationError::NoLogRate;
    if (file.ExtraChannelCount >= MaxExtraChannels)
        return TMathsGenerationError::NoSpareChannel;
    // Every variable needs a value before the file is touched.
    for (const int code : FFormula.Codes)
        if (!NamesAQuantity(code) || !HeldBy(FModel, code, 0))
            return TMathsGenerationError::UnknownVariable;

    const int count = file.GetSampleCount(0);
    FWorkingCopy = MakePass(0, count);
    // A section's distance and run time count from its own start, and its first sample is
    // where a sum or a rate starts: its samples are not the working copy's from the section's
    // start on, so it is worked out from what the main run holds.
    FSection.reset();
    if (mainRunIsSection)
        FSection = MakePass(1, std::max(file.GetSampleCount(1), 0));
    FChannel = file.ExtraChannelCount + 1;
    TCANChannelData *channel = FModel.CANChannel(300 + FChannel);
    if (!channel || !channel->SetSampleCount(0, count)) {
        if (channel)
            channel->SetSampleCount(0, 0);
        return TMathsGenerationError::OutOfMemory;
    }
    // A channel number used before may still hold the previous run's samples.
    channel->GetData(0).Mutable().assign(size_t(count), 0.0f);
    channel->SetSampleCount(1, 0);
    if (FSection)
        FSection->Values.assign(size_t(FSection->Count), 0.0f);
    file.SetExtraChannelCount(uint8_t(FChannel));
    FBegun = true;
    // Per second of the samples read: the working copy may hold a file of another rate than
    // the main run's (the report generator's), or the main run may be empty. A section has
    // the working copy's rate.
    FRate = file.GetLogRate(0);
    if (!FFormula.RateOfChange) {
        FEvaluator.SetVariables(FFormula.Variables);
        FEvaluator.SetFormula(FFormula.Formula);
    }
    // The first sample of each, for the user to check.
    for (TPass *pass : {FWorkingCopy.get(), FSection.get()})
        if (pass && pass->Count > 0)
            StepBlock(*pass, 1);
    return TMathsGenerationError::None;
}

int TMathsChannelGenerator::SampleCount() const
{
    return (FWorkingCopy ? FWorkingCopy->Count : 0) + (FSection ? FSection->Count : 0);
}

int TMathsChannelGenerator::Done() const
{
    return (FWorkingCopy ? FWorkingCopy->Next : 0) + (FSection ? FSection->Next : 0);
}

bool TMathsChannelGenerator::Step(int samples)
{
    // Blocks small enough that the variables' values stay in the cache.
    constexpr int Block = 4096;
    for (TPass *pass : {FWorkingCopy.get(), FSection.get()}) {
        while (FBegun && pass && samples > 0 && pass->Next < pass->Count) {
            const int count = std::min({samples, Block, pass->Count - pass->Next});
            StepBlock(*pass, count);
            samples -= count;
        }
    }
    return !FBegun || Done() >= SampleCount();
}

std::vector<float> &TMathsChannelGenerator::Output(TPass &pass)
{
    if (pass.Slot == 0)
        return FModel.CANChannel(300 + FChannel)->GetData(0).Mutable();
    return pass.Values;
}

void TMathsChannelGenerator::StepBlock(TPass &pass, int count)
{
    const int from = pass.Next;
    // Sample-major, so each sample's values are the evaluator's argument array as they stand.
    const size_t variables = pass.Columns.size();
    const size_t stride = std::max<size_t>(variables, 1);
    pass.Chunk.resize(stride * size_t(count));
    for (size_t k = 0; k < variables; ++k)
        pass.Columns[k]->Fill(from, count, pass.Chunk.data() + k, stride);
    std::vector<float> &out = Output(pass);
    if (FFormula.RateOfChange) {
        const long double *x = pass.Chunk.data();
        for (int j = 0; j < count; ++j) {
            const int i = from + j;
            const double value = double(x[size_t(j) * stride]);
            // A heading from 359 to 1 has turned 2 degrees, not -358.
            const double step =
                FRateOfHeading ? HeadingStep(pass.Previous, value) : value - pass.Previous;
            const double rate = i == 0 ? 0.0 : step * FRate;
            out[size_t(i)] = StoredSample(rate);
            pass.Previous = value;
        }
    } else {
        for (int j = 0; j < count; ++j) {
            const int i = from + j;
            const long double v = FEvaluator.Calc(
                std::span<const long double>(pass.Chunk.data() + size_t(j) * stride, variables));
            float stored = 0.0f;
            if (!FEvaluator.LastCalcFailed() && std::isfinite(double(v))) {
                double sum = double(v);
                // Added up in the stored float, a long run's small steps lost their last
                // digits one by one: an hour's distance at 10 Hz came out 34 m long.
                if (FAccumulative && i > 0)
                    sum += pass.Sum;
                // A sum the float cannot hold is stored as 0 and counts on from there.
                pass.Sum = FitsAFloat(sum) ? sum : 0.0;
                stored = float(pass.Sum);
            } else {
                pass.Sum = 0.0;
            }
            out[size_t(i)] = stored;
        }
    }
    pass.Next = from + count;
}

const TMathsChannelGenerator::TPass &TMathsChannelGenerator::Shown() const
{
    // The main run is what the user graphs: its first sample is the one to check.
    return FSection && FSection->Count > 0 ? *FSection : *FWorkingCopy;
}

QString TMathsChannelGenerator::FirstSampleText() const
{
    if (!FWorkingCopy || FWorkingCopy->Count == 0)
        return {};
    const TPass &pass = Shown();
    QString text;
    std::vector<long double> first(pass.Columns.size());
    for (size_t k = 0; k < pass.Columns.size(); ++k)
        pass.Columns[k]->Fill(0, 1, &first[k], 1);
    for (qsizetype k = 0; k < FFormula.Variables.size(); ++k)
        text += FFormula.Variables[k] + QStringLiteral(" = ") +
                QString::number(double(first[size_t(k)]), 'g', 15) + QLatin1Char('\n');
    const double result =
        pass.Slot == 0 ? FModel.CANChannel(300 + FChannel)->GetValue(0, 0) : double(pass.Values[0]);
    text += QLatin1Char('\n') + FFormula.Display + QStringLiteral(" = ") +
            QString::number(result, 'g', 15);
    return text;
}

void TMathsChannelGenerator::Finish(const QString &name, const QString &units)
{
    TCANChannelData *channel = FModel.CANChannel(300 + FChannel);
    if (!channel)
        return;
    channel->SetName(MangleChannelName(name));
    channel->SetUnits(units);
    if (FSection) {
        channel->Values[1] = std::move(FSection->Values);
    } else {
        // The main run shares the working copy's samples until either changes.
        channel->Values[1] = channel->Values[0];
    }
    FBegun = false;
}

void TMathsChannelGenerator::Remove()
{
    if (!FBegun)
        return;
    TCANChannelData *channel = FModel.CANChannel(300 + FChannel);
    channel->SetSampleCount(0, 0);
    channel->SetSampleCount(1, 0);
    FModel.FileData.SetExtraChannelCount(uint8_t(FChannel - 1));
    FBegun = false;
}

// ---- The formula library ----

QString FormulaLibraryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/Default Settings/MathsChannel.kmf");
}

std::vector<TLibraryFormula> ReadFormulaLibrary(const QByteArray &bytes)
{
    std::vector<TLibraryFormula> formulas;
    if (bytes.size() > MaxFormulaLibraryBytes)
        return formulas;
    for (QString line : FromWin1252(bytes).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (!line.contains(u'[') || !line.contains(u']')) {
            // The older "name - expression" form.
            if (line.count(u'-') != 1)
                continue;
            line.replace(u'[', u'(');
            line.replace(u']', u')');
            const qsizetype dash = line.indexOf(u'-');
            line = line.left(dash) + QLatin1Char('[') + line.mid(dash + 2) + QLatin1Char(']');
        }
        formulas.push_back(ParseLibraryCaption(line));
    }
    return formulas;
}

TLibraryFormula ParseLibraryCaption(const QString &caption)
{
    TLibraryFormula f;
    f.Caption = caption;
    const qsizetype open = caption.indexOf(u'[');
    const qsizetype close = caption.indexOf(u']');
    if (open < 0 || close < open)
        return f;
    f.Expression = caption.mid(open + 1, close - open - 1);
    const QString rest = caption.mid(close + 1);
    const qsizetype restOpen = rest.indexOf(u'[');
    const qsizetype restClose = rest.indexOf(u']');
    if (restOpen < 0 || restClose < restOpen)
        return f;
    const QStringList parts = rest.mid(restOpen + 1, restClose - restOpen - 1).split(u',');
    if (!parts.isEmpty()) {
        bool ok = false;
        const int mode = parts[0].trimmed().toInt(&ok);
        if (ok && (mode == 0 || mode == 1))
            f.Degrees = mode == 1;
    }
    if (parts.size() > 1) {
        const QString a = parts[1].trimmed();
        if (a == QLatin1String("-1") || a.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            f.Accumulative = true;
        else if (a == QLatin1String("0") ||
                 a.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            f.Accumulative = false;
    }
    return f;
}

std::optional<QString> LibraryLine(const QString &name, const QString &expression, bool degrees,
                                   bool accumulative)
{
    if (name.contains(u'[') || name.contains(u']'))
        return std::nullopt;
    return name + QStringLiteral(" [") + expression + QStringLiteral("][") +
           (degrees ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char(',') +
           (accumulative ? QStringLiteral("-1") : QStringLiteral("0")) + QLatin1Char(']');
}

bool AppendToFormulaLibrary(const QString &path, const QString &line)
{
    QByteArray bytes;
    {
        // What the library holds is kept: a library that cannot be read is not replaced.
        TFileBytes existing = ReadFileBounded(path, MaxFormulaLibraryBytes);
        if (!existing.Ok() && !existing.Missing()) {
            qCWarning(lcMathsChannel).noquote()
                << "formula library not written:" << existing.Message(path);
            return false;
        }
        bytes = std::move(existing.Bytes);
    }
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += "\r\n";
    bytes += ToWin1252(line);
    bytes += "\r\n";
    QDir().mkpath(QFileInfo(path).absolutePath());
    TSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcMathsChannel).noquote()
            << "formula library not written:" << path << file.errorString();
        return false;
    }
    return true;
}
