/*
 * Reads "Production Test.ini" and turns it into what the calibration test needs, then judges
 * readings and writes the calibration sheet. LoadIni reads the file within a size bound and hands
 * its text to ParseIni. ParseIni cuts the text into four marked sections and keeps the two meter
 * lists as raw lines. For each requirement section it splits entries with SplitEntry and picks one
 * row by part code, collecting every problem into one error text. ForcedValue, Passes and
 * ParseMeterLine serve the running test, while SheetLines, IdealText, SheetFileName and WriteSheet
 * produce the sheet for a unit that passed.
 */
#include "modules/outputs/ProductionTest.h"

#include "platform/FileRead.h"
#include "platform/NumberFormat.h"
#include "platform/SaveFile.h"
#include "platform/Translations.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Each entry is an id followed by its text in four languages; the registrar below adds the table
// under ProductionTestTextTable, which ProductionTestText and Text look up.
const TTranslationEntry kProductionTestTexts[] = {
    {"IDS_INVALIDINI", "Invalid Production Test.ini file", "Fichier Production Test.ini non valide",
     "Ungültige Datei Production Test.ini", "File Production Test.ini non valido"},
    {"IDS_NOINIFILE", "Unable to locate Production Test.ini file",
     "Impossible de trouver le fichier Production Test.ini",
     "Die Datei Production Test.ini wurde nicht gefunden",
     "Impossibile trovare il file Production Test.ini"},
    {"IDS_NOSECTION", "Unable to locate %1 section", "Impossible de trouver la section %1",
     "Der Abschnitt %1 wurde nicht gefunden", "Impossibile trovare la sezione %1"},
    {"IDS_SECTIONEMPTY", "%1 section contains no data", "La section %1 ne contient aucune donnée",
     "Der Abschnitt %1 enthält keine Daten", "La sezione %1 non contiene dati"},
    {"IDS_SECTIONNOUNIT", "%1 section contains no data for %2",
     "La section %1 ne contient aucune donnée pour %2",
     "Der Abschnitt %1 enthält keine Daten für %2", "La sezione %1 non contiene dati per %2"},
    {"IDS_NOINDEX", "%1 contains no index for %2", "%1 ne contient aucun index pour %2",
     "%1 enthält keinen Index für %2", "%1 non contiene alcun indice per %2"},
    {"IDS_BADTOLERANCE", "%1 has no number as TOLERANCE for %2",
     "%1 n'a pas de nombre comme TOLERANCE pour %2", "%1 hat keine Zahl als TOLERANCE für %2",
     "%1 non ha un numero come TOLERANCE per %2"},
    {"IDS_SHEETWRITE", "Cannot save calibration data: %1",
     "Impossible d'enregistrer les données d'étalonnage : %1",
     "Die Kalibrierdaten können nicht gespeichert werden: %1",
     "Impossibile salvare i dati di calibrazione: %1"},
};
const TTranslationRegistrar kProductionTestRegistrar(ProductionTestTextTable, kProductionTestTexts);

// Multipliers used by ForcedValue; for example, an ideal 2.5 V on an analogue output gives 200
// here, or 90 with the SX/SL factor.
constexpr double AnalogueFactor = 80.0;
constexpr double SensorAnalogueFactor = 36.0;
constexpr double DigitalFactor = 0.00900009;
// Floor applied only to the older loggers' forced speed.
constexpr double LowestOlderSpeed = 0.5;
// Layout checked by ParseMeterLine: 18 bytes including the final line feed, with the number in the
// first 11 and a blank at index 11.
constexpr int MeterLineLength = 18;
constexpr int MeterNumberLength = 11;
// Highest decimal count IdealText tries in fixed notation before it turns to exponent form.
constexpr int MaxFixedDecimals = 30;

// The enumerators double as indexes into kSections and into ParseIni's section array, so both must
// keep the same order.
enum TSection { AnalogueMeters, DigitalMeters, AnalogueRequirements, DigitalRequirements };
const std::array<const char *, 4> kSections = {"[Analogue meters]", "[Digital meters]",
                                               "[Analogue Test Requirements]",
                                               "[Digital Test Requirements]"};

QString Text(const char *id)
{
    return ProductionTestText(id);
}

// Surrounding blanks are trimmed and "." is the decimal separator whatever the locale; text that
// is not a number gives nothing.
std::optional<double> Number(const QString &text)
{
    return ParseDouble(QStringView(text).trimmed(), '.');
}

// The column of a header name, letter case ignored; -1 when missing.
int Column(const QStringList &header, const char *name)
{
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (header[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// Reads the matched row of a requirement section; problems are appended.
void ReadRequirements(const QStringList &entries, const char *section, const QString &partCode,
                      TProductionRequirements &out, QStringList &problems, bool &matched)
{
    matched = false;
    // Only the first row after the header whose key occurs within the upper-cased part code is
    // read, and later rows are ignored; for example, key "B12" matches part code "ab12x".
    const QString upper = partCode.toUpper();
    // The header names columns, never a unit: it is not a row to match.
    for (qsizetype i = 1; i < entries.size(); ++i) {
        const QStringList fields = ProductionTest::SplitEntry(entries[i]);
        // An empty key is skipped because it would be contained in every part code.
        if (fields.isEmpty() || fields[0].isEmpty() || !upper.contains(fields[0]))
            continue;
        matched = true;
        out.Key = fields[0];
        const QStringList header = ProductionTest::SplitEntry(entries[0]);
        const int values = Column(header, "VALUES");
        const int tolerance = Column(header, "TOLERANCE");
        // A missing VALUES column leaves Values empty here, and ParseIni reports the missing
        // column later.
        if (values >= 0 && values < fields.size()) {
            // The cell is a comma list, possibly in braces: "{0.5, 1,2}" splits into "{0.5", " 1",
            // "2}", the braces are dropped, and 0.5, 1 and 2 are kept. Items that are not numbers
            // are dropped without a problem.
            for (QString item : fields[values].split(QLatin1Char(','))) {
                for (QLatin1Char brace : {QLatin1Char('{'), QLatin1Char('}')}) {
                    if (const qsizetype at = item.indexOf(brace); at >= 0)
                        item.remove(at, 1);
                }
                if (const auto value = Number(item))
                    out.Values.append(*value);
            }
        }
        // A TOLERANCE column whose cell is missing or not a number is a problem, while an absent
        // column leaves Tolerance at 0.0 and is reported by ParseIni.
        if (tolerance >= 0) {
            const auto value = tolerance < fields.size() ? Number(fields[tolerance]) : std::nullopt;
            if (value)
                out.Tolerance = *value;
            else
                problems << Text("IDS_BADTOLERANCE").arg(QLatin1String(section), out.Key);
        }
        return;
    }
}
} // namespace

QString ProductionTestText(const char *id)
{
    return Tr(ProductionTestTextTable, id);
}

QStringList ProductionTest::SplitEntry(const QString &entry)
{
    QStringList fields;
    const qsizetype n = entry.size();
    // Any character at or below a space counts as blank, so tabs and control characters separate
    // fields too.
    auto blank = [&entry](qsizetype i) { return entry[i].unicode() <= ' '; };
    qsizetype i = 0;
    while (i < n && blank(i))
        ++i;
    while (i < n) {
        QString field;
        // Inside quotes, a doubled quote gives one literal quote, and a quote with no closing
        // partner takes the rest of the entry; for example, `A; "x ""y"""; 3` gives A, x "y" and
        // 3.
        if (entry[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (entry[i] == QLatin1Char('"')) {
                    if (i + 1 < n && entry[i + 1] == QLatin1Char('"')) {
                        field.append(QLatin1Char('"'));
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(entry[i++]);
            }
        } else {
            const qsizetype start = i;
            while (i < n && !blank(i) && entry[i] != QLatin1Char(';'))
                ++i;
            // An unquoted field stops at a blank or ";", so "a;;b" gives a, an empty field and b.
            field = entry.mid(start, i - start);
        }
        fields << field;
        while (i < n && blank(i))
            ++i;
        if (i < n && entry[i] == QLatin1Char(';')) {
            ++i;
            // A ";" at the very end adds one empty last field, so "a;" gives two fields.
            if (i == n)
                fields << QString();
            while (i < n && blank(i))
                ++i;
        }
    }
    return fields;
}

TProductionTestIniResult ProductionTest::ParseIni(const QByteArray &text, const QString &partCode)
{
    // An empty optional means the section's marker was never seen, while an empty list means the
    // marker was seen but no lines followed; the two cases give different problems.
    std::array<std::optional<QStringList>, 4> sections;
    std::optional<size_t> current;
    for (QString line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        bool marker = false;
        for (size_t s = 0; s < kSections.size(); ++s) {
            // The marker may stand anywhere in the line; a marker seen again starts its section
            // afresh, discarding earlier lines.
            if (line.contains(QLatin1String(kSections[s]))) {
                sections[s] = QStringList();
                current = s;
                marker = true;
            }
        }
        if (marker)
            continue;
        // A blank line closes the current section, and lines outside any section are ignored.
        if (line.trimmed().isEmpty())
            current.reset();
        else if (current)
            sections[*current]->append(line);
    }

    TProductionTestIni ini;
    QStringList problems;
    for (size_t s = 0; s < kSections.size(); ++s) {
        const QString name = QLatin1String(kSections[s]);
        if (!sections[s]) {
            problems << Text("IDS_NOSECTION").arg(name);
            continue;
        }
        if (sections[s]->isEmpty()) {
            problems << Text("IDS_SECTIONEMPTY").arg(name);
            continue;
        }
        if (s == AnalogueMeters || s == DigitalMeters) {
            (s == AnalogueMeters ? ini.AnalogueMeters : ini.DigitalMeters) = *sections[s];
            continue;
        }
        TProductionRequirements &requirements =
            s == AnalogueRequirements ? ini.Analogue : ini.Digital;
        // Each matched requirement sets UnitType, so the digital section, read last, decides it.
        bool matched = false;
        ReadRequirements(*sections[s], kSections[s], partCode, requirements, problems, matched);
        if (!matched)
            problems << Text("IDS_SECTIONNOUNIT").arg(name, partCode);
        else
            ini.UnitType = requirements.Key;
    }
    // Run only without earlier problems, because only then does every requirement section exist
    // and have a first line to read as its header.
    if (problems.isEmpty()) {
        for (size_t s : {size_t(AnalogueRequirements), size_t(DigitalRequirements)}) {
            const QStringList header = SplitEntry(sections[s]->first());
            for (const char *column : {"UNIT", "VALUES", "TOLERANCE"}) {
                if (Column(header, column) < 0)
                    problems << Text("IDS_NOINDEX")
                                    .arg(QLatin1String(kSections[s]), QLatin1String(column));
            }
        }
    }
    // A unit without one kind of output may leave that row's values empty, but with neither the
    // test would measure nothing and still pass.
    if (problems.isEmpty() && ini.Analogue.Values.isEmpty() && ini.Digital.Values.isEmpty()) {
        for (size_t s : {size_t(AnalogueRequirements), size_t(DigitalRequirements)})
            problems << Text("IDS_SECTIONNOUNIT").arg(QLatin1String(kSections[s]), partCode);
    }
    // The error is the invalid-file line followed by one problem per line, separated by CRLF.
    if (!problems.isEmpty())
        return {std::nullopt, Text("IDS_INVALIDINI") + QStringLiteral("\r\n") +
                                  problems.join(QStringLiteral("\r\n"))};
    return {ini, QString()};
}

TProductionTestIniResult ProductionTest::LoadIni(const QString &path, const QString &partCode)
{
    // A missing file gets its own message, and any other failure, such as an oversized file, gets
    // the reader's message for this path.
    const TFileBytes read = ReadFileBounded(path, MaxIniBytes);
    if (read.Missing())
        return {std::nullopt, Text("IDS_NOINIFILE")};
    if (!read.Ok())
        return {std::nullopt, read.Message(path)};
    const QByteArray &text = read.Bytes;
    return ParseIni(text, partCode);
}

double ProductionTest::ForcedValue(TWindow window, bool analogue, double ideal)
{
    // For example, a digital ideal of 1000 Hz gives 9.00009, and an analogue ideal of 2.5 V gives
    // 200, or 90 in the SpeedSensor window.
    double value = ideal * DigitalFactor;
    if (analogue)
        value = ideal * (window == TWindow::SpeedSensor ? SensorAnalogueFactor : AnalogueFactor);
    // For the older loggers, an ideal of 0 V or 50 Hz (giving 0.45) is raised to 0.5.
    if (window == TWindow::Older && value < LowestOlderSpeed)
        value = LowestOlderSpeed;
    return value;
}

bool ProductionTest::Passes(double ideal, double tolerance, double reading)
{
    // The limits are themselves sums of decimal numbers held in binary: a reading exactly at a
    // limit must not fail by the last bit of that sum.
    const double slack = 1e-12 * std::max({1.0, std::fabs(ideal), std::fabs(tolerance)});
    // For ideal 5 and tolerance 0.1, the slack is 5e-12, so a reading that lands on 4.9 or 5.1 by
    // binary rounding still passes.
    return reading >= ideal - tolerance - slack && reading <= ideal + tolerance + slack;
}

std::optional<double> ProductionTest::ParseMeterLine(const QByteArray &line)
{
    // Only the first 11 bytes are parsed, and whatever follows the blank before the line feed is
    // not examined.
    if (line.size() != MeterLineLength || !line.endsWith('\n') || line[MeterNumberLength] != ' ')
        return std::nullopt;
    return ParseDouble(std::string_view(line.constData(), MeterNumberLength), '.');
}

QStringList ProductionTest::SheetLines(const TSheet &sheet)
{
    // The default locale formats the test time and date, time first, so the sheet follows the
    // machine's settings.
    const QLocale locale;
    QStringList lines{
        QStringLiteral("[INFO]"),
        QStringLiteral("Unit Type:       ") + sheet.UnitType,
        QStringLiteral("Serial Number:   ") + sheet.SerialNumber,
        QStringLiteral("Firmware:        ") + sheet.Firmware,
        QStringLiteral("GPS Revision:   ") + sheet.GPSRevision,
        QStringLiteral("Date Tested:     ") +
            locale.toString(sheet.Tested.time(), QLocale::ShortFormat) + QLatin1Char(' ') +
            locale.toString(sheet.Tested.date(), QLocale::ShortFormat),
        QStringLiteral("Volt Meter:      ") + sheet.VoltMeter,
        QStringLiteral("Freq Meter:      ") + sheet.FreqMeter,
        QString(),
    };
    auto results = [&lines](const QList<TSheetResults> &tabs, const char *title) {
        for (const TSheetResults &tab : tabs) {
            lines << QStringLiteral("[%1 %2]").arg(QLatin1String(title)).arg(tab.Output);
            lines << QStringLiteral("Ideal         Actual");
            for (qsizetype row = 0; row < tab.Ideal.size(); ++row)
                lines << tab.Ideal[row].leftJustified(14) + tab.Actual.value(row);
            lines << QString();
        }
    };
    results(sheet.Analogue, "CALIBRATED VOLTAGES");
    results(sheet.Digital, "CALIBRATED FREQUENCIES");
    return lines;
}

QString ProductionTest::IdealText(double ideal, int decimals)
{
    // A negative decimal count starts at 0, and the first width that parses back to exactly the
    // same double wins; for example, 0.25 asked for one decimal fails at one and gives "0.25" at
    // two.
    for (int d = std::max(decimals, 0); d <= MaxFixedDecimals; ++d) {
        QString text = FormatFixed(ideal, d);
        if (ParseDouble(QStringView(text)) == ideal)
            return text;
    }
    // Too small for fixed notation: the shortest exponent form that reads back.
    for (int precision = 1; precision < 17; ++precision) {
        QString text = FormatGeneral(ideal, precision);
        if (ParseDouble(QStringView(text)) == ideal)
            return text;
    }
    // Seventeen significant digits read back as the same finite double, so this is the last
    // resort.
    return FormatGeneral(ideal, 17);
}

QString ProductionTest::SafeFileName(const QString &text)
{
    QString name = text;
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
            c.unicode() == 0x7F)
            c = QLatin1Char('_');
    }
    // Runs after the character replacements, so "..." becomes "__." here and then "___" below.
    name.replace(QStringLiteral(".."), QStringLiteral("__"));
    // A dot left at the end would make ".." with an extension's.
    if (name.endsWith(QLatin1Char('.')))
        name.back() = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("_") : name;
}

QString ProductionTest::SheetFileName(const QString &unitType, const QString &serialNumber)
{
    // For example, unit type "SX" and serial "12/34" give "SX_12_34.txt".
    return SafeFileName(unitType + QLatin1Char('_') + serialNumber) + QStringLiteral(".txt");
}

QString ProductionTest::WriteSheet(const QString &path, const TSheet &sheet)
{
    // Lines are joined by CRLF and end with one, written as UTF-8.
    const QByteArray bytes = SheetLines(sheet).join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    TSaveFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
    } else if (file.write(bytes) != bytes.size()) {
        error = file.errorString();
        // A short write is cancelled before returning, so no commit is attempted.
        file.cancelWriting();
    } else if (!file.commit()) {
        error = file.errorString();
    }
    // Any failure's reason is wrapped in the translated "Cannot save calibration data" text.
    return error.isEmpty() ? QString() : Text("IDS_SHEETWRITE").arg(error);
}
