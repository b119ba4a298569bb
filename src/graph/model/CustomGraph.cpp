/*
 * Builds the custom X-Y graph from the main run (file slot 1). A fixed menu table plus the run's
 * CAN channels make up the channel list. TCustomGraphModel holds the X and four Y selections
 * against that list, and Build turns them into smoothed sample vectors, one series per chosen Y
 * axis. The model keeps only a reference to the global model, so list texts, units and titles are
 * read again from it on each call. Free functions cover the view's zoom and cursor arithmetic and
 * the range dialog's checks; the dialog reports each refused limit as a translated message and
 * still applies the valid ones.
 */
#include "graph/model/CustomGraph.h"

#include "core/model/ChannelCatalogue.h"
#include "core/model/GlobalVariables.h"
#include "core/model/SeriesView.h"
#include "core/model/UnitsOfMeasurement.h"
#include "core/numeric/SampleSteps.h"
#include "platform/NumberFormat.h"
#include "platform/ShownNumber.h"
#include "platform/Translations.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Each row is a text id followed by its English, French, German and Italian texts. The table is
// registered under "TCustomGraph", the context that CustomGraphText looks ids up in.
const TTranslationEntry CustomGraphTexts[] = {
    {"IDS_CAPTION", "Custom Graph", "Graphique personnalisé", "Benutzerdefinierte Grafik",
     "Grafico personalizzato"},
    {"IDS_CLEARDATA", "Clear Data", "Effacer les données", "Daten löschen", "Cancella dati"},
    {"IDS_SPEED", "Speed", "Vitesse", "Geschwindigkeit", "Velocità"},
    {"IDS_LATACC", "Lateral Acceleration", "Accélération latérale", "Querbeschleunigung",
     "Accelerazione laterale"},
    {"IDS_LONGACC", "Longitudinal Acceleration", "Accélération longitudinale",
     "Längsbeschleunigung", "Accelerazione longitudinale"},
    {"IDS_HEADING", "Heading", "Cap", "Kurs", "Direzione"},
    {"IDS_HEIGHT", "Height", "Altitude", "Höhe", "Altitudine"},
    {"IDS_RELHEIGHT", "Relative Height", "Altitude relative", "Relative Höhe",
     "Altitudine relativa"},
    {"IDS_ZVEL", "Vertical Velocity", "Vitesse verticale", "Vertikalgeschwindigkeit",
     "Velocità verticale"},
    {"IDS_SATELLITES", "Satellites", "Satellites", "Satelliten", "Satelliti"},
    {"IDS_GLONASSSATS", "Glonass Satellites", "Satellites Glonass", "Glonass-Satelliten",
     "Satelliti Glonass"},
    {"IDS_GPSSATS", "GPS Satellites", "Satellites GPS", "GPS-Satelliten", "Satelliti GPS"},
    {"IDS_YAW", "Yaw Rate", "Vitesse de lacet", "Gierrate", "Velocità di imbardata"},
    {"IDS_YAWLATACC", "Lat Acc From Yaw Rate", "Acc lat depuis le lacet",
     "Querbeschl. aus Gierrate", "Acc lat da imbardata"},
    {"IDS_LATITUDE", "Latitude", "Latitude", "Breitengrad", "Latitudine"},
    {"IDS_LONGITUDE", "Longitude", "Longitude", "Längengrad", "Longitudine"},
    {"IDS_DGPS", "DGPS", "DGPS", "DGPS", "DGPS"},
    {"IDS_TRIGGER", "Brake Trigger", "Déclencheur de freinage", "Bremsauslöser", "Trigger freno"},
    {"IDS_UTCTIME", "UTC Time", "Heure UTC", "UTC-Zeit", "Ora UTC"},
    {"IDS_ELAPSEDTIME", "Elapsed Time", "Temps écoulé", "Verstrichene Zeit", "Tempo trascorso"},
    {"IDS_ACCELERATION", "Acceleration", "Accélération", "Beschleunigung", "Accelerazione"},
    {"IDS_DISTANCE", "Distance", "Distance", "Distanz", "Distanza"},
    {"IDS_TURNRADIUS", "Radius of Turn", "Rayon de virage", "Kurvenradius", "Raggio di curva"},
    {"IDS_VELQUALITY", "Speed Quality", "Qualité de vitesse", "Geschwindigkeitsqualität",
     "Qualità velocità"},
    {"IDS_CENTRELINEDEVIATION", "Centre Line Deviation", "Écart à la ligne médiane",
     "Mittellinienabweichung", "Deviazione dalla linea centrale"},
    {"IDS_SOLUTIONTYPE", "Solution Type", "Type de solution", "Lösungstyp", "Tipo di soluzione"},
    {"IDS_RMSERRPOSN", "RMS Error Position", "Erreur RMS de position", "RMS-Positionsfehler",
     "Errore RMS di posizione"},
    {"IDS_SLIPANGLE", "Slip Angle", "Angle de dérive", "Schwimmwinkel", "Angolo di deriva"},
    {"IDS_DEGREES", "Degrees", "Degrés", "Grad", "Gradi"},
    {"IDS_NUMBEROF", "Number of", "Nombre", "Anzahl", "Numero"},
    {"IDS_DEGPERSEC", "Degrees per Second", "Degrés par seconde", "Grad pro Sekunde",
     "Gradi al secondo"},
    {"IDS_MINUTES", "Minutes", "Minutes", "Minuten", "Minuti"},
    {"IDS_ONOFF", "ON/OFF", "MARCHE/ARRÊT", "EIN/AUS", "ON/OFF"},
    {"IDS_SECONDS", "seconds", "secondes", "Sekunden", "secondi"},
    {"IDS_XAXIS", "X - Axis", "Axe X", "X-Achse", "Asse X"},
    {"IDS_YAXIS", "Y - Axis", "Axe Y", "Y-Achse", "Asse Y"},
    {"IDS_SMOOTHVALUE", "Smooth Value (0 - 999)", "Lissage (0 - 999)", "Glättung (0 - 999)",
     "Livellamento (0 - 999)"},
    {"IDS_UPDATEGRAPH", "Update Graph", "Mettre à jour le graphique", "Grafik aktualisieren",
     "Aggiorna grafico"},
    {"IDS_GRAPHTYPE", "Graph Type", "Type de graphique", "Grafiktyp", "Tipo di grafico"},
    {"IDS_LINEGRAPH", "Line Graph", "Graphique en lignes", "Liniengrafik", "Grafico a linee"},
    {"IDS_POINTGRAPH", "Point Graph", "Graphique en points", "Punktgrafik", "Grafico a punti"},
    {"IDS_SETRANGE", "Set Range", "Définir la plage", "Bereich festlegen", "Imposta intervallo"},
    {"IDS_PRINT", "Print", "Imprimer", "Drucken", "Stampa"},
    {"IDS_EXPORT", "Export", "Exporter", "Exportieren", "Esporta"},
    {"IDS_CLOSECUSTOMGRAPH", "Close Custom Graph", "Fermer le graphique personnalisé",
     "Benutzerdefinierte Grafik schließen", "Chiudi grafico personalizzato"},
    {"IDS_APPLY", "Apply", "Appliquer", "Übernehmen", "Applica"},
    {"IDS_CLOSE", "Close", "Fermer", "Schließen", "Chiudi"},
    {"IDS_MAXIMUM", "Maximum", "Maximum", "Maximum", "Massimo"},
    {"IDS_MINIMUM", "Minimum", "Minimum", "Minimum", "Minimo"},
    {"IDS_MAXX_INVALID", "Value entered for X - Axis maximum is not valid",
     "La valeur saisie pour le maximum de l'axe X n'est pas valide",
     "Der eingegebene Wert für das Maximum der X-Achse ist ungültig",
     "Il valore inserito per il massimo dell'asse X non è valido"},
    {"IDS_MINX_INVALID", "Value entered for X - Axis minimum is not valid",
     "La valeur saisie pour le minimum de l'axe X n'est pas valide",
     "Der eingegebene Wert für das Minimum der X-Achse ist ungültig",
     "Il valore inserito per il minimo dell'asse X non è valido"},
    {"IDS_MAXMINX", "X - Axis maximum must be greater than X - Axis minimum",
     "Le maximum de l'axe X doit être supérieur au minimum de l'axe X",
     "Das Maximum der X-Achse muss größer als ihr Minimum sein",
     "Il massimo dell'asse X deve essere maggiore del minimo dell'asse X"},
    {"IDS_MAXY_INVALID", "Value entered for Y - Axis maximum is not valid",
     "La valeur saisie pour le maximum de l'axe Y n'est pas valide",
     "Der eingegebene Wert für das Maximum der Y-Achse ist ungültig",
     "Il valore inserito per il massimo dell'asse Y non è valido"},
    {"IDS_MINY_INVALID", "Value entered for Y - Axis minimum is not valid",
     "La valeur saisie pour le minimum de l'axe Y n'est pas valide",
     "Der eingegebene Wert für das Minimum der Y-Achse ist ungültig",
     "Il valore inserito per il minimo dell'asse Y non è valido"},
    {"IDS_MAXMINY", "Y - Axis maximum must be greater than Y - Axis minimum",
     "Le maximum de l'axe Y doit être supérieur au minimum de l'axe Y",
     "Das Maximum der Y-Achse muss größer als ihr Minimum sein",
     "Il massimo dell'asse Y deve essere maggiore del minimo dell'asse Y"},
    {"IDS_WARNINGDATACHANGED", "Data has changed if you continue you will loose changes, proceed?",
     "Les données ont changé : si vous continuez, les modifications seront perdues. Continuer ?",
     "Die Daten wurden geändert; wenn Sie fortfahren, gehen die Änderungen verloren. Fortfahren?",
     "I dati sono cambiati: continuando le modifiche andranno perse. Procedere?"},
};
const TTranslationRegistrar CustomGraphRegistrar("TCustomGraph", CustomGraphTexts);

// How an entry's units text is found. None leaves it empty, and Speed, Distance and Acceleration
// follow the units chosen when the list is built.
enum class TUnit { None, Text, Speed, Distance, Acceleration };
struct TListEntry {
    const char *NameId;
    int ChannelId;
    TUnit Unit;
    const char *UnitText; // a text id for TUnit::Text, a fixed text when it starts with '='
};

// The order of the channel lists, as the menus have always shown them.
const TListEntry StandardList[] = {
    {"IDS_SPEED", ChSpeed, TUnit::Speed, nullptr},
    {"IDS_LATACC", ChLatAcc, TUnit::Text, "=g"},
    {"IDS_LONGACC", ChLongAcc, TUnit::Text, "=g"},
    {"IDS_HEADING", ChHeading, TUnit::Text, "IDS_DEGREES"},
    {"IDS_HEIGHT", ChHeight, TUnit::Distance, nullptr},
    {"IDS_RELHEIGHT", ChRelativeHeight, TUnit::Distance, nullptr},
    {"IDS_ZVEL", ChVerticalVelocity, TUnit::Speed, nullptr},
    {"IDS_SATELLITES", ChSatellites, TUnit::Text, "IDS_NUMBEROF"},
    {"IDS_GLONASSSATS", ChGlonassSats, TUnit::Text, "IDS_NUMBEROF"},
    {"IDS_GPSSATS", ChGPSSats, TUnit::Text, "IDS_NUMBEROF"},
    {"IDS_YAW", ChYawRate, TUnit::Text, "IDS_DEGPERSEC"},
    {"IDS_YAWLATACC", ChLatAccYaw, TUnit::Text, "=g"},
    {"IDS_LATITUDE", ChLatitude, TUnit::Text, "IDS_MINUTES"},
    {"IDS_LONGITUDE", ChLongitude, TUnit::Text, "IDS_MINUTES"},
    {"IDS_DGPS", ChBit7Flag, TUnit::Text, "IDS_ONOFF"},
    {"IDS_TRIGGER", ChTriggerFlag, TUnit::Text, "IDS_ONOFF"},
    {"IDS_UTCTIME", ChTime, TUnit::None, nullptr},
    {"IDS_ELAPSEDTIME", ChRunTime, TUnit::Text, "IDS_SECONDS"},
    {"IDS_ACCELERATION", ChLongAccFromSpeed, TUnit::Acceleration, nullptr},
    {"IDS_DISTANCE", ChDistance, TUnit::Distance, nullptr},
    {"IDS_TURNRADIUS", ChRadiusOfTurn, TUnit::Distance, nullptr},
    {"IDS_VELQUALITY", ChSpeedQuality, TUnit::Speed, nullptr},
    {"IDS_CENTRELINEDEVIATION", ChCentreLineDeviation, TUnit::Distance, nullptr},
    {"IDS_SOLUTIONTYPE", ChSolutionType, TUnit::None, nullptr},
    {"IDS_RMSERRPOSN", ChRMSError, TUnit::Distance, nullptr},
    {"IDS_SLIPANGLE", ChSlipAngle, TUnit::Text, "IDS_DEGREES"},
};

// For "Speed" and "km/h" this gives "Speed (km/h)". Empty units still get the brackets, giving
// "UTC Time ()".
QString Entry(const QString &name, const QString &units)
{
    return name + QStringLiteral(" (") + units + QLatin1Char(')');
}

// One value per sample of the main run, read as double, then smoothed over `width` samples when
// width is above zero.
std::vector<double> Samples(const TGlobalVariables &model, int channelId, int width)
{
    const int n = model.FileData.GetSampleCount(1);
    const TSeriesView view = TSeriesView::Of(model, channelId, 1);
    // The vector is sized by the run's sample count, not by the view. Samples the view lacks stay
    // NaN, and a negative count gives an empty vector.
    std::vector<double> raw(static_cast<size_t>(std::max(n, 0)),
                            std::numeric_limits<double>::quiet_NaN());
    // Only the overlap is copied, so view samples past the run's count are dropped.
    const size_t have = std::min(view.Size(), raw.size());
    // Visit hands over a span of the channel's stored element type, and each element is converted
    // to double here.
    view.Visit([&](auto span) {
        for (size_t k = 0; k < have; ++k)
            raw[k] = static_cast<double>(span[k]);
    });
    // A width of 0 or less, or no samples at all, returns the raw values unsmoothed.
    if (width <= 0 || raw.empty())
        return raw;
    std::vector<double> out(raw.size());
    // A heading is averaged the short way round north, as the graph's chart smooths it.
    (channelId == ChHeading ? SmoothHeadings
                            : SmoothSamples)(raw.data(), static_cast<long long>(raw.size()), width,
                                             0, static_cast<long long>(raw.size()) - 1, out.data());
    return out;
}
} // namespace

QString CustomGraphText(const char *id)
{
    return Tr("TCustomGraph", id);
}

uint32_t CustomAxisColour(int yAxis)
{
    // Any value other than 1, 2 or 3 takes the default, so axis 4 and out-of-range numbers alike
    // get fuchsia.
    switch (yAxis) {
    case 1:
        return 0x0000FF; // red
    case 2:
        return 0xFF0000; // blue
    case 3:
        return 0x00FF00; // lime
    default:
        return 0xFF00FF; // fuchsia
    }
}

// FModel is a reference, so the TGlobalVariables passed in must outlive this object.
TCustomGraphModel::TCustomGraphModel(const TGlobalVariables &model) : FModel(model)
{
    ResetAxes();
}

void TCustomGraphModel::ResetAxes()
{
    // Value-initialising the array gives every axis channel -1, smoothing 0 and an empty title.
    Axes = {};
    Axes[CustomXAxis].ChannelId = ChSpeed;
    const std::vector<TCustomChannelEntry> list = ChannelList();
    // Index 0 of the list is "Clear Data" and index 1 is the first StandardList row, speed, so X
    // is titled like the speed entry in the units now chosen.
    Axes[CustomXAxis].Title = list.size() > 1 ? list[1].Text : QString();
}

// Index 0 is "Clear Data" (id -1), followed by StandardList in its order, then one entry for each
// CAN id from first to last. Unit names are read from the model on every call.
std::vector<TCustomChannelEntry> TCustomGraphModel::ChannelList() const
{
    std::vector<TCustomChannelEntry> list;
    list.push_back({-1, CustomGraphText("IDS_CLEARDATA")});
    const QString speed = FModel.SpeedUnitName();
    const QString distance = FModel.DistanceUnitName();
    for (const TListEntry &e : StandardList) {
        QString units;
        switch (e.Unit) {
        case TUnit::None:
            break;
        case TUnit::Text:
            // A leading '=' marks fixed text, so "=g" gives "g"; any other UnitText is looked up
            // as a text id.
            units = e.UnitText[0] == '=' ? QString::fromLatin1(e.UnitText + 1)
                                         : CustomGraphText(e.UnitText);
            break;
        case TUnit::Speed:
            units = speed;
            break;
        case TUnit::Distance:
            units = distance;
            break;
        case TUnit::Acceleration:
            // Mph selects ft/s²; every other speed unit gives m/s2.
            units = FModel.UnitsOfMeasurement.SpeedUnit == SpeedMph ? QStringLiteral("ft/s²")
                                                                    : QStringLiteral("m/s2");
            break;
        }
        list.push_back({e.ChannelId, Entry(CustomGraphText(e.NameId), units)});
    }
    // The main run is plotted here, under its own names also while the report generator's
    // file names the extra channels.
    for (int id = FirstCANChannelId; id <= LastCANChannelId; ++id) {
        // Every CAN id gets an entry whether or not it holds samples; OfferedList is what drops
        // the empty ones.
        const TGlobalVariables::TExtraLabel label = FModel.MainRunExtraLabel(id);
        list.push_back({id, Entry(label.Name, label.Units)});
    }
    return list;
}

std::vector<TCustomChannelEntry> TCustomGraphModel::OfferedList() const
{
    std::vector<TCustomChannelEntry> offered;
    // "Clear Data" is always kept, and a channel is kept only when its view in slot 1 is not
    // empty. The entries are moved out of the temporary list.
    for (TCustomChannelEntry &e : ChannelList())
        if (e.ChannelId < 0 || !TSeriesView::Of(FModel, e.ChannelId, 1).Empty())
            offered.push_back(std::move(e));
    return offered;
}

// Axis 0 is X and axes 1..4 are Y. The search runs over the full ChannelList, not OfferedList, so
// a channel without samples can still be chosen. Id -1 matches "Clear Data" and leaves the title
// empty.
bool TCustomGraphModel::Choose(int axis, int channelId)
{
    if (axis < 0 || axis > CustomYAxisCount)
        return false;
    for (const TCustomChannelEntry &e : ChannelList())
        if (e.ChannelId == channelId) {
            TCustomAxisData &a = Axes[static_cast<size_t>(axis)];
            a.ChannelId = e.ChannelId;
            a.Title = e.ChannelId < 0 ? QString() : e.Text;
            return true;
        }
    return false;
}

bool TCustomGraphModel::SetSmoothing(int axis, const QString &text)
{
    if (axis < 0 || axis > CustomYAxisCount)
        return false;
    // Surrounding spaces are trimmed, so " 12 " sets 12, while "1000", "-1" and "" are refused.
    const std::optional<int> width = ParseInt(QStringView(text).trimmed());
    if (!width || *width < 0 || *width > MaxCustomSmoothing)
        return false;
    Axes[static_cast<size_t>(axis)].Smoothing = *width;
    return true;
}

void TCustomGraphModel::RefreshTitles()
{
    const std::vector<TCustomChannelEntry> list = ChannelList();
    for (TCustomAxisData &axis : Axes) {
        // Axes set to "Clear Data" are skipped. An axis whose channel is no longer in the list
        // keeps its old title.
        if (axis.ChannelId < 0)
            continue;
        const auto entry =
            std::find_if(list.begin(), list.end(), [&](const TCustomChannelEntry &e) {
                return e.ChannelId == axis.ChannelId;
            });
        if (entry != list.end())
            axis.Title = entry->Text;
    }
}

TCustomPlot TCustomGraphModel::Build()
{
    // Titles are refreshed before any series is copied, so each series and axis title names the
    // units and channels as they read now.
    RefreshTitles();
    TCustomPlot plot;
    const TCustomAxisData &x = Axes[CustomXAxis];
    if (x.ChannelId < 0)
        return plot;
    // The X samples are read once and copied into each series, so all series share one X vector.
    const std::vector<double> xs = Samples(FModel, x.ChannelId, x.Smoothing);
    int extraAxes = 0;
    for (int n = 1; n <= CustomYAxisCount; ++n) {
        const TCustomAxisData &y = Axes[static_cast<size_t>(n)];
        if (y.ChannelId < 0)
            continue;
        TCustomSeries s;
        s.YAxis = n;
        s.Colour = CustomAxisColour(n);
        s.Title = y.Title;
        s.X = xs;
        s.Y = Samples(FModel, y.ChannelId, y.Smoothing);
        // The bottom title is set only inside the loop, so it stays empty when no Y axis has a
        // channel.
        plot.BottomTitle = x.Title;
        // Y1 stays on the left axis with CustomAxis -1 and position 0.
        if (n == 1) {
            plot.LeftTitle = y.Title;
        } else {
            // Each extra axis drawn stands further left of the plot, whatever its number.
            ++extraAxes;
            // Each extra axis adds 6 to the margin. With Y2 and Y4 chosen and Y3 cleared, Y2 takes
            // custom axis 0 at -8, Y4 takes custom axis 2 at -16, and the margin becomes 3 + 12 =
            // 15.
            plot.LeftMarginPercent += 6;
            s.CustomAxis = n - 2;
            s.PositionPercent = -8.0 * extraAxes;
        }
        // Series index n - 1 belongs to Y axis n, and axes without a channel leave their slot
        // empty.
        plot.Series[static_cast<size_t>(n - 1)] = std::move(s);
    }
    return plot;
}

// With span 100 and no coarse step, d is 1. The line graph then keeps half of 98 around the
// cursor: cursor X 30 gives -19..79. The point graph moves each end in by d instead.
TCustomView CustomZoomIn(const TCustomView &view, bool coarse, bool lineGraph, double cursorX,
                         double cursorY)
{
    const double divisor = coarse ? 20.0 : 100.0;
    const double sx = view.X.Max - view.X.Min, sy = view.Y.Max - view.Y.Min;
    const double dx = sx / divisor, dy = sy / divisor;
    if (lineGraph) {
        const double hx = (sx - 2 * dx) / 2, hy = (sy - 2 * dy) / 2;
        return {{cursorX - hx, cursorX + hx}, {cursorY - hy, cursorY + hy}};
    }
    return {{view.X.Min + dx, view.X.Max - dx}, {view.Y.Min + dy, view.Y.Max - dy}};
}

TCustomView CustomZoomOut(const TCustomView &view, bool coarse)
{
    const double divisor = coarse ? 20.0 : 100.0;
    // Each end moves out by a hundredth of its span (a twentieth coarse): a coarse X span of 20
    // gains 1 on each side.
    const double dx = (view.X.Max - view.X.Min) / divisor, dy = (view.Y.Max - view.Y.Min) / divisor;
    return {{view.X.Min - dx, view.X.Max + dx}, {view.Y.Min - dy, view.Y.Max + dy}};
}

int CustomCursorStep(int index, int step, bool coarse, int count)
{
    if (count <= 0)
        return 0;
    // The sum is formed in long long, so a step times 10 near the int limits cannot overflow
    // before the clamp. A count of 0 or less returns 0.
    const long long next =
        static_cast<long long>(index) + static_cast<long long>(step) * (coarse ? 10 : 1);
    return static_cast<int>(std::clamp<long long>(next, 0, count - 1));
}

// Only ASCII digits pass, so other scripts' digits are refused. Partial entries such as "", "-"
// and "." are accepted. With '.' as the separator, "-1.5" passes and "1.2.3" fails at the second
// '.'.
bool AcceptableRangeText(const QString &text, QChar separator)
{
    bool seenSeparator = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128)
            continue;
        if (c == QLatin1Char('-') && i == 0)
            continue;
        if (c == separator && !seenSeparator) {
            seenSeparator = true;
            continue;
        }
        return false;
    }
    return true;
}

TRangeTexts ShowRange(const TSpan &range)
{
    TRangeTexts texts;
    // The editable and the shown texts start as the same four-decimal strings, while Shown keeps
    // the exact range for FieldNumber to compare against.
    texts.Max = texts.ShownMax = FormatFixed(range.Max, 4);
    texts.Min = texts.ShownMin = FormatFixed(range.Min, 4);
    texts.Shown = range;
    return texts;
}

TRangeApplied ApplyRanges(const std::vector<TRangePage> &pages)
{
    TRangeApplied result;
    auto say = [&](const TRangePage &page, const char *id) {
        // Each message is the page caption, a line break, then the translated text.
        result.Messages << page.Caption + QLatin1Char('\n') + CustomGraphText(id);
    };
    // Hands FieldNumber the typed text, the text the dialog showed and the exact shown value for
    // that end; pages opened without a Shown range pass no value.
    auto read = [](const TRangeTexts &texts, bool max) -> std::optional<double> {
        std::optional<double> shown;
        if (texts.Shown)
            shown = max ? texts.Shown->Max : texts.Shown->Min;
        return max ? FieldNumber(texts.Max, texts.ShownMax, shown)
                   : FieldNumber(texts.Min, texts.ShownMin, shown);
    };
    for (const TRangePage &page : pages) {
        if (page.X) {
            const std::optional<double> hi = read(*page.X, true), lo = read(*page.X, false);
            // Max is checked first, so when both ends are unreadable only the maximum is reported.
            // Equal ends are refused: Min 5 and Max 5 gives IDS_MAXMINX.
            if (!hi)
                say(page, "IDS_MAXX_INVALID");
            else if (!lo)
                say(page, "IDS_MINX_INVALID");
            else if (*hi > *lo)
                result.X = TSpan{*lo, *hi};
            else
                say(page, "IDS_MAXMINX");
        }
        std::optional<TSpan> y;
        const std::optional<double> hi = read(page.Y, true), lo = read(page.Y, false);
        if (!hi)
            say(page, "IDS_MAXY_INVALID");
        else if (!lo)
            say(page, "IDS_MINY_INVALID");
        else if (*hi > *lo)
            y = TSpan{*lo, *hi};
        else
            say(page, "IDS_MAXMINY");
        // An entry is pushed for every page, nullopt when refused, so index k of Y always matches
        // page k.
        result.Y.push_back(y);
    }
    return result;
}
