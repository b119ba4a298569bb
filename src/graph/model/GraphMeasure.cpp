#include "graph/model/GraphMeasure.h"

#include "core/model/ChannelCatalogue.h"
#include "core/model/UnitsOfMeasurement.h"
#include "core/numeric/SampleSteps.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"

#include <algorithm>
#include <cmath>

namespace
{
const TTranslationEntry MeasureTexts[] = {
    {"IDS_CAPTION", "Measure Results", "Résultats de mesure", "Messergebnisse",
     "Risultati della misura"},
    {"IDS_CHANNEL", "Channel", "Canal", "Kanal", "Canale"},
    {"IDS_START", "Start Value", "Valeur de départ", "Startwert", "Valore iniziale"},
    {"IDS_END", "End Value", "Valeur de fin", "Endwert", "Valore finale"},
    {"IDS_DIFF", "Difference", "Différence", "Differenz", "Differenza"},
    {"IDS_MAX", "Maximum", "Maximum", "Maximum", "Massimo"},
    {"IDS_MIN", "Minimum", "Minimum", "Minimum", "Minimo"},
    {"IDS_AVERAGE", "Average", "Moyenne", "Mittelwert", "Media"},
    {"IDS_TIME", "Time", "Temps", "Zeit", "Tempo"},
    {"IDS_SECS", "secs", "s", "s", "s"},
    {"IDS_SPEED", "Speed", "Vitesse", "Geschwindigkeit", "Velocità"},
    {"IDS_DISTANCE", "Distance", "Distance", "Distanz", "Distanza"},
    {"IDS_MAINRUN", "Main Run", "Essai principal", "Hauptlauf", "Prova principale"},
    {"IDS_RUN2", "Run 2", "Essai 2", "Lauf 2", "Prova 2"},
    {"IDS_RUN3", "Run 3", "Essai 3", "Lauf 3", "Prova 3"},
    {"IDS_RUN4", "Run 4", "Essai 4", "Lauf 4", "Prova 4"},
    {"IDS_SAVE", "Save to file", "Enregistrer dans un fichier", "In Datei speichern",
     "Salva su file"},
    {"IDS_PRINT", "Print", "Imprimer", "Drucken", "Stampa"},
    {"IDS_CLOSE", "Close Measure Results", "Fermer les résultats de mesure",
     "Messergebnisse schließen", "Chiudi risultati della misura"},
    {"IDS_CSVFILTER", "CSV (comma delimited)", "CSV (séparateur virgule)", "CSV (kommagetrennt)",
     "CSV (delimitato da virgole)"},
    {"IDS_TXTFILTER", "TXT (text document)", "TXT (document texte)", "TXT (Textdokument)",
     "TXT (documento di testo)"},
    {"IDS_SAVEFAILED", "The measure results could not be saved: ",
     "Les résultats de mesure n'ont pas pu être enregistrés : ",
     "Die Messergebnisse konnten nicht gespeichert werden: ",
     "Impossibile salvare i risultati della misura: "},
};
const TTranslationRegistrar MeasureRegistrar("TGraphMeasure", MeasureTexts);

const QString Dashes = QStringLiteral("------");

double Number(const QString &text)
{
    const std::optional<double> v = ParseDouble(QStringView(text).trimmed());
    return v ? *v : NaN;
}

QString Cell(double v)
{
    return std::isfinite(v) ? FormatFixed(v, 3) : Dashes;
}

void Fill(const TGraphModel &graph, double x, TRunMeasures &measures, bool start)
{
    for (int r = 1; r <= GraphRunCount; ++r) {
        if (!graph.HasRun(r))
            continue;
        TRunMeasure &m = measures[static_cast<size_t>(r)];
        const TRunCursorCells cells = graph.CursorCells(r, x);
        (start ? m.SampleAtStart : m.SampleAtEnd) = graph.SampleIndexAt(r, x);
        auto &values = start ? m.ValuesAtStart : m.ValuesAtEnd;
        for (int j = 0; j < GraphChannelCount; ++j)
            values[static_cast<size_t>(j)] = graph.ChannelInfos[static_cast<size_t>(j)].GridRow < 0
                                                 ? NaN
                                                 : Number(cells.Values[static_cast<size_t>(j)]);
        (start ? m.SpeedAtStart : m.SpeedAtEnd) =
            graph.SpeedGridRow < 0 ? NaN : Number(cells.Speed);
        (start ? m.XAtStart : m.XAtEnd) = Number(cells.Cursor);
        (start ? m.PercentAtStart : m.PercentAtEnd) =
            cells.Outside ? 0.0 : std::clamp(cells.Percent, 0.0, 100.0);
    }
}

struct TStats {
    double Max = NaN, Min = NaN, Sum = 0.0;
    int Count = 0;
    void Bound(double v)
    {
        if (std::isnan(v))
            return;
        Max = std::isnan(Max) ? v : std::max(Max, v);
        Min = std::isnan(Min) ? v : std::min(Min, v);
    }
    void Add(double v)
    {
        if (std::isnan(v))
            return;
        Bound(v);
        Sum += v;
        ++Count;
    }
    double Average() const { return Count > 0 ? Sum / Count : NaN; }
};

// A band inside one sample step holds no sample: its average is that of its two ends.
double AverageOrEnds(const TStats &stats, double atStart, double atEnd)
{
    if (stats.Count > 0)
        return stats.Average();
    TStats ends;
    ends.Add(atStart);
    ends.Add(atEnd);
    return ends.Average();
}

TStats Between(const TTraceValues &values, int lower, int upper)
{
    TStats s;
    if (!values)
        return s;
    for (int i = std::max(lower, 0); i <= upper && i < static_cast<int>(values->size()); ++i)
        s.Add((*values)[static_cast<size_t>(i)]);
    return s;
}

// The mean heading of samples lower..upper, the short way round north: 358 and 2 average to
// north, not to south.
double HeadingAverage(const TTraceValues &values, int lower, int upper)
{
    if (!values)
        return NaN;
    const int from = std::max(lower, 0);
    const int to = std::min(upper, static_cast<int>(values->size()) - 1);
    return from > to ? NaN : MeanHeading(values->data() + from, to - from + 1);
}

double At(const TTraceValues &values, int i)
{
    return values && i >= 0 && i < static_cast<int>(values->size())
               ? (*values)[static_cast<size_t>(i)]
               : NaN;
}

// The value at a band's end, between its sample and the next as the grid's cells are: a value
// at the sample alone put a row up to a sample period away from the time or distance beside it.
double AtEnd(const TTraceValues &values, int i, double percent)
{
    const double v0 = At(values, i);
    if (!(percent > 0.0))
        return v0;
    const double v1 = At(values, i + 1);
    return std::isnan(v1) ? v0 : v0 + (v1 - v0) * percent / 100.0;
}

// The turn from one end of the band to the other, step by step the short way round north
// through the samples between them: across north a plain difference read -340 for a turn of 20.
double HeadingTurn(const TTraceValues &values, int first, int last, double from, double to)
{
    if (std::isnan(from) || std::isnan(to))
        return NaN;
    double turned = 0.0, previous = from;
    if (values)
        for (int i = std::max(first, 0); i <= last && i < static_cast<int>(values->size()); ++i) {
            const double v = (*values)[static_cast<size_t>(i)];
            if (std::isnan(v))
                continue;
            turned += HeadingStep(previous, v);
            previous = v;
        }
    return turned + HeadingStep(previous, to);
}

// Start, end and difference, the start column always the earlier sample's.
void Ends(std::array<QString, MeasureColumns> &row, double atStart, double atEnd, bool inOrder)
{
    const double first = inOrder ? atStart : atEnd;
    const double last = inOrder ? atEnd : atStart;
    row[1] = Cell(first);
    row[2] = Cell(last);
    row[3] = Cell(last - first);
}

QByteArray CsvField(const QString &text)
{
    QByteArray f = text.toUtf8();
    if (f.contains(',') || f.contains('"') || f.contains('\n')) {
        f.replace("\"", "\"\"");
        f = '"' + f + '"';
    }
    return f;
}

// The table as the saved grid holds it: row 0 the name in column 3, row 1 the headings.
std::vector<std::array<QString, MeasureColumns>> SavedRows(const TMeasureTable &table)
{
    std::vector<std::array<QString, MeasureColumns>> rows(2);
    rows[0][3] = table.RunName;
    const QStringList headings = MeasureHeadings();
    for (int c = 0; c < MeasureColumns && c < headings.size(); ++c)
        rows[1][static_cast<size_t>(c)] = headings[c];
    rows.insert(rows.end(), table.Rows.begin(), table.Rows.end());
    return rows;
}
} // namespace

QString MeasureText(const char *id)
{
    return Tr("TGraphMeasure", id);
}

QStringList MeasureHeadings()
{
    QStringList h;
    for (const char *id :
         {"IDS_CHANNEL", "IDS_START", "IDS_END", "IDS_DIFF", "IDS_MAX", "IDS_MIN", "IDS_AVERAGE"})
        h << MeasureText(id);
    return h;
}

void StartMeasure(const TGraphModel &graph, double x, TRunMeasures &measures)
{
    Fill(graph, x, measures, true);
    // The band starts and ends at the same place until the end is set.
    Fill(graph, x, measures, false);
}

bool EndMeasure(const TGraphModel &graph, double x, TRunMeasures &measures)
{
    Fill(graph, x, measures, false);
    for (int r = 1; r <= GraphRunCount; ++r) {
        const TRunData *run = graph.Run(r);
        if (!run)
            continue;
        const TRunMeasure &m = measures[static_cast<size_t>(r)];
        for (int sample : {m.SampleAtStart, m.SampleAtEnd})
            if (sample < 0 || sample >= run->SampleCount)
                return false;
    }
    return true;
}

TMeasureTable BuildMeasureTable(const TGraphModel &graph, int run, TRunMeasure &m,
                                const QString &runName)
{
    TMeasureTable table;
    table.RunName = runName;
    const TRunData *r = graph.Run(run);
    if (!r)
        return table;
    const int lower = std::min(m.SampleAtStart, m.SampleAtEnd);
    const int upper = std::max(m.SampleAtStart, m.SampleAtEnd);
    // Two ends between the same two samples are told apart by where they lie, not by the sample.
    const bool inOrder = m.SampleAtStart < m.SampleAtEnd ||
                         (m.SampleAtStart == m.SampleAtEnd && !(m.XAtStart > m.XAtEnd));
    const int type = graph.GraphType;

    // A speed the grid did not show comes from the samples (distance for type 2), read where
    // the band's end lies as the grid would have: the sample alone put the row up to a sample
    // period from the time and distance beside it (125.000 for 127.500 at 5 Hz).
    const TTraceValues &speedSource = type == 2 ? r->DistanceValues : r->SpeedValues;
    if (std::isnan(m.SpeedAtStart))
        m.SpeedAtStart = AtEnd(speedSource, m.SampleAtStart, m.PercentAtStart);
    if (std::isnan(m.SpeedAtEnd))
        m.SpeedAtEnd = AtEnd(speedSource, m.SampleAtEnd, m.PercentAtEnd);

    double timeS = m.XAtStart, timeE = m.XAtEnd;
    double speedS = m.SpeedAtStart, speedE = m.SpeedAtEnd;
    double distS = AtEnd(r->DistanceValues, m.SampleAtStart, m.PercentAtStart);
    double distE = AtEnd(r->DistanceValues, m.SampleAtEnd, m.PercentAtEnd);
    if (type == 1) {
        timeS = AtEnd(r->TimeValues, m.SampleAtStart, m.PercentAtStart);
        timeE = AtEnd(r->TimeValues, m.SampleAtEnd, m.PercentAtEnd);
        distS = m.XAtStart;
        distE = m.XAtEnd;
    } else if (type == 2) {
        speedS = AtEnd(r->SpeedValues, m.SampleAtStart, m.PercentAtStart);
        speedE = AtEnd(r->SpeedValues, m.SampleAtEnd, m.PercentAtEnd);
        distS = m.SpeedAtStart;
        distE = m.SpeedAtEnd;
    }
    // The statistics count the samples inside the band and its ends' values: an earlier end past
    // its sample leaves that sample before the band (a 5 Hz stop's maximum read the speed 0.2 s
    // before the band's start).
    const double earlierPercent = m.SampleAtStart == m.SampleAtEnd
                                      ? std::min(m.PercentAtStart, m.PercentAtEnd)
                                      : (inOrder ? m.PercentAtStart : m.PercentAtEnd);
    const int first = earlierPercent > 0.0 ? lower + 1 : lower;

    const QString speedUnit = graph.Model.SpeedUnitName();
    const QString distanceUnit = graph.Model.DistanceUnitName();
    auto label = [](const QString &name, const QString &unit) {
        return name + QStringLiteral(" (") + unit + QLatin1Char(')');
    };

    std::array<QString, MeasureColumns> time;
    time[0] = label(MeasureText("IDS_TIME"), MeasureText("IDS_SECS"));
    Ends(time, timeS, timeE, inOrder);
    time[4] = time[5] = time[6] = Dashes;
    table.Rows.push_back(time);

    std::array<QString, MeasureColumns> speed;
    speed[0] = label(MeasureText("IDS_SPEED"), speedUnit);
    Ends(speed, speedS, speedE, inOrder);
    TStats speedStats = Between(r->SpeedValues, first, upper);
    // The interpolated values at the band's ends count too: they may lie beyond the samples.
    speedStats.Bound(speedS);
    speedStats.Bound(speedE);
    speed[4] = Cell(speedStats.Max);
    speed[5] = Cell(speedStats.Min);
    speed[6] = Cell(AverageOrEnds(speedStats, speedS, speedE));
    table.Rows.push_back(speed);

    std::array<QString, MeasureColumns> distance;
    distance[0] = label(MeasureText("IDS_DISTANCE"), distanceUnit);
    Ends(distance, distS, distE, inOrder);
    distance[4] = distance[5] = distance[6] = Dashes;
    table.Rows.push_back(distance);

    for (int j = 0; j < GraphChannelCount; ++j) {
        const TGraphChannelInfo &ci = graph.ChannelInfos[static_cast<size_t>(j)];
        if (!ci.Visible)
            continue;
        std::array<QString, MeasureColumns> row;
        row[0] = ci.Label();
        const double s = m.ValuesAtStart[static_cast<size_t>(j)];
        const double e = m.ValuesAtEnd[static_cast<size_t>(j)];
        Ends(row, s, e, inOrder);
        if (ci.ChannelId == ChTime) {
            // The clock is hhmmss.ss, whose difference is no time: the ends only.
            row[3] = row[4] = row[5] = row[6] = Dashes;
        } else {
            const TChannels &ch = r->Channels[static_cast<size_t>(j)];
            const int last = std::min(upper, ch.Count() - 1);
            TStats stats = Between(ch.Values(), first, last);
            stats.Bound(s);
            stats.Bound(e);
            double average = AverageOrEnds(stats, s, e);
            if (ci.ChannelId == ChHeading) {
                // A band inside one sample step holds no sample: the heading half way between
                // its ends, the short way.
                const double ends[] = {s, e};
                average = first <= last ? HeadingAverage(ch.Values(), first, last)
                          : std::isnan(s) || std::isnan(e) ? NaN
                                                           : MeanHeading(ends, 2);
                const double firstEnd = inOrder ? s : e;
                const double lastEnd = inOrder ? e : s;
                row[3] = Cell(HeadingTurn(ch.Values(), first, last, firstEnd, lastEnd));
            }
            // Satellite counts are whole numbers.
            if ((j == 6 || j == 7 || j == 8) && std::isfinite(average))
                average = static_cast<double>(RoundHalfEven(average));
            row[4] = Cell(stats.Max);
            row[5] = Cell(stats.Min);
            row[6] = Cell(average);
        }
        table.Rows.push_back(row);
    }
    return table;
}

QByteArray MeasureCsv(const TMeasureTable &table)
{
    QByteArray out;
    for (const auto &row : SavedRows(table)) {
        for (int c = 0; c < MeasureColumns; ++c) {
            if (c > 0)
                out += ',';
            out += CsvField(row[static_cast<size_t>(c)]);
        }
        out += "\r\n";
    }
    return out;
}

QByteArray MeasureTxt(const TMeasureTable &table)
{
    const auto rows = SavedRows(table);
    QByteArray out;
    out += QByteArray::number(MeasureColumns) + ',' + QByteArray::number(rows.size()) + "\r\n";
    for (int c = 0; c < MeasureColumns; ++c)
        out += "cw " + QByteArray::number(c) + ',' + QByteArray::number(c == 0 ? 170 : 80) + "\r\n";
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < MeasureColumns; ++c) {
            const QString &text = rows[r][static_cast<size_t>(c)];
            if (!text.isEmpty())
                out += QByteArray::number(c) + ',' + QByteArray::number(r) + ',' + text.toUtf8() +
                       "\r\n";
        }
    return out;
}
