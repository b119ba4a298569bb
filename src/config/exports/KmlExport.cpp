#include "config/exports/KmlExport.h"

#include "core/files/FileRoutines.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "platform/FileRead.h"
#include "platform/Progress.h"
#include "platform/SaveFile.h"
#include "platform/Translations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>
#include <QXmlStreamWriter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

Q_LOGGING_CATEGORY(lcKml, "exports.kml")

namespace
{
const TTranslationEntry kKmlTexts[] = {
    {"IDS_TRACKS", "Tracks", "Traces", "Spuren", "Tracce"},
    {"IDS_SPLITS", "Splits", "Intermédiaires", "Zwischenzeiten", "Intermedi"},
    {"IDS_BRAKE", "Brake Trigger", "Déclenchement frein", "Bremsauslöser", "Trigger freno"},
    {"IDS_START", "Start / Finish", "Départ / Arrivée", "Start / Ziel", "Partenza / Arrivo"},
    {"IDS_FINISH", "Finish", "Arrivée", "Ziel", "Arrivo"},
    {"IDS_INCORRECTFILEFORMAT", "Incorrect file format", "Format de fichier incorrect",
     "Falsches Dateiformat", "Formato file non corretto"},
    {"IDS_UNKNOWNFILETYPE", "Unknown file type", "Type de fichier inconnu", "Unbekannter Dateityp",
     "Tipo di file sconosciuto"},
    {"IDS_KMLCOMMENT", "Created from KML File", "Créé à partir d'un fichier KML",
     "Aus KML-Datei erstellt", "Creato da file KML"},
    {"IDS_NOTRACK", "The file holds no track coordinates.",
     "Le fichier ne contient aucune coordonnée de trace.",
     "Die Datei enthält keine Spurkoordinaten.", "Il file non contiene coordinate di traccia."},
    {"IDS_OTHERTRACK",
     "The file's track is not a line of coordinates (LineString) and cannot be read.",
     "La trace du fichier n'est pas une ligne de coordonnées (LineString) et ne peut pas être lue.",
     "Die Spur der Datei ist keine Koordinatenlinie (LineString) und kann nicht gelesen werden.",
     "La traccia del file non è una linea di coordinate (LineString) e non può essere letta."},
    {"IDS_NOTANUMBER", "\"%1\": a coordinate is not a finite number",
     "\"%1\" : une coordonnée n'est pas un nombre fini",
     "\"%1\": eine Koordinate ist keine endliche Zahl",
     "\"%1\": una coordinata non è un numero finito"},
    {"IDS_BADTUPLE", "\"%1\" is not a coordinate tuple (longitude,latitude[,altitude])",
     "\"%1\" n'est pas un n-uplet de coordonnées (longitude,latitude[,altitude])",
     "\"%1\" ist kein Koordinatentupel (Länge,Breite[,Höhe])",
     "\"%1\" non è una tupla di coordinate (longitudine,latitudine[,altitudine])"},
    {"IDS_OUTOFRANGE", "\"%1\": the latitude must lie within ±90° and the longitude within ±180°",
     "\"%1\" : la latitude doit rester dans ±90° et la longitude dans ±180°",
     "\"%1\": die Breite muss innerhalb ±90° und die Länge innerhalb ±180° liegen",
     "\"%1\": la latitudine deve restare entro ±90° e la longitudine entro ±180°"},
    {"IDS_BADMARKUP", "the markup is not well-formed", "le balisage est mal formé",
     "das Markup ist nicht wohlgeformt", "il markup non è ben formato"},
    {"IDS_CUTSHORT", "the file ends before its elements are closed",
     "le fichier se termine avant que ses éléments soient fermés",
     "die Datei endet, bevor ihre Elemente geschlossen sind",
     "il file finisce prima che i suoi elementi siano chiusi"},
    {"IDS_CHANGED", "the file changed while it was read", "le fichier a changé pendant sa lecture",
     "die Datei hat sich beim Lesen geändert", "il file è cambiato durante la lettura"},
    {"IDS_NOMEMORY", "The track does not fit in the memory that is free.",
     "La trace ne tient pas dans la mémoire libre.", "Die Spur passt nicht in den freien Speicher.",
     "La traccia non entra nella memoria libera."},
    {"IDS_IMPORTING", "Importing KML file", "Importation du fichier KML",
     "KML-Datei wird importiert", "Importazione del file KML"},
    {"IDS_LINE", "line", "ligne", "Zeile", "riga"},
    {"IDS_EXPORTINGDATA", "Exporting Data", "Exportation des données", "Daten werden exportiert",
     "Esportazione dati"},
};
const TTranslationRegistrar kKmlRegistrar("TKML_Export", kKmlTexts);

QString KmlExportText(const char *id)
{
    return Tr("TKML_Export", id);
}

QString KmlNamespace()
{
    return QStringLiteral("http://earth.google.com/kml/2.0");
}

// "-0.123456": six decimals, rounded half away from zero, no minus sign on a zero result.
void AppendFixed6(QByteArray &out, double value)
{
    double scaled = std::round(value * 1e6);
    if (scaled < 0) {
        out.append('-');
        scaled = -scaled;
    }
    const auto whole = static_cast<unsigned long long>(scaled);
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, whole / 1000000ULL);
    *r.ptr++ = '.';
    unsigned long long fraction = whole % 1000000ULL;
    for (int i = 5; i >= 0; --i) {
        r.ptr[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(buffer, r.ptr + 6 - buffer);
}

QString Fixed6(double value)
{
    QByteArray text;
    AppendFixed6(text, value);
    return QString::fromLatin1(text);
}

// A small flat picture per icon: a filled disc of the icon's colour with a dark rim.
struct TIconLook {
    const char *Name;
    uint32_t Colour; // 0xRRGGBB
};
constexpr TIconLook IconLooks[] = {
    {"circuit.ico", 0x2060E0}, {"brake.ico", 0xE02020}, {"start.ico", 0x20B040},
    {"finish.ico", 0x202020},  {"split.ico", 0xE0A000},
};

void Put16(QByteArray &b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void Put32(QByteArray &b, uint32_t v)
{
    Put16(b, int(v & 0xFFFF));
    Put16(b, int(v >> 16));
}

class TKmlWriter
{
public:
    TKmlWriter(const TGlobalVariables &model, const TKmlExport &request, QIODevice &device,
               TProgress &progress)
        : Model(model), Request(request), Xml(&device), Progress(progress), Device(device)
    {
        Xml.setAutoFormatting(true);
        Xml.setAutoFormattingIndent(0);
        KmlName = QFileInfo(request.FileName).fileName();
        LongitudeScale = KmlLongitudeScale(model);
    }

    bool Write()
    {
        Xml.writeStartDocument(QStringLiteral("1.0"));
        Xml.writeDefaultNamespace(KmlNamespace());
        Xml.writeStartElement(KmlNamespace(), QStringLiteral("kml"));
        OpenFolder(KmlName);
        OpenFolder(KmlExportText("IDS_TRACKS"));
        for (const TKmlRun &run : Request.Runs) {
            // A ticked run without samples has no track to show.
            if (Model.FileData.GetSampleCount(run.Slot) <= 0)
                continue;
            WriteRun(run);
            if (Progress.Cancelled())
                return false;
        }
        if (Request.Splits)
            WriteSplitsFolder();
        if (Request.Brake && !WriteBrakeFolder())
            return false;
        Xml.writeEndElement();
        Xml.writeEndElement();
        Xml.writeEndElement();
        Xml.writeEndDocument();
        return !Xml.hasError();
    }

private:
    void Text(const char *name, const QString &text)
    {
        Xml.writeTextElement(QLatin1String(name), text);
    }

    void OpenFolder(const QString &name)
    {
        Xml.writeStartElement(QStringLiteral("Folder"));
        Text("name", name);
        Text("open", QStringLiteral("1"));
    }

    // The run's track in degrees, east and north positive, with the run's offsets. Points are
    // made as they are written: a thinned track needs only one sample in every few.
    void BuildTrack(const TKmlRun &run)
    {
        TrackX = run.OffsetX;
        TrackY = run.OffsetY;
        ConvertKmlOffsets(TrackX, TrackY, Model.UnitsOfMeasurement.DistanceUnit, LongitudeScale);
        TrackLonData = &Model.StandardChannel.Longitude.GetData(run.Slot);
        TrackLatData = &Model.StandardChannel.Latitude.GetData(run.Slot);
    }
    double TrackLon(size_t i) const
    {
        return i < TrackLonData->size() ? -((*TrackLonData)[i] + TrackX) / 60.0 : 0.0;
    }
    double TrackLat(size_t i) const
    {
        return i < TrackLatData->size() ? ((*TrackLatData)[i] + TrackY) / 60.0 : 0.0;
    }
    // A latitude or longitude of exactly 0 is a dropout, as the map takes it: written as it
    // stands it put the track, the view or a brake event at 0 degrees north, 0 degrees east.
    bool GoodFix(size_t i) const
    {
        return i < TrackLatData->size() && i < TrackLonData->size() && (*TrackLatData)[i] != 0.0 &&
               (*TrackLonData)[i] != 0.0;
    }
    // The sample whose fix stands for sample i: i itself, else the last good fix before it,
    // else the first after it (a dropout at the run's start); nothing when the run has none.
    std::optional<size_t> FixFor(size_t i, size_t count) const
    {
        for (size_t k = std::min(i + 1, count); k-- > 0;)
            if (GoodFix(k))
                return k;
        for (size_t k = i + 1; k < count; ++k)
            if (GoodFix(k))
                return k;
        return std::nullopt;
    }

    void WriteIconStyle(const char *icon)
    {
        const QString path = SaveIconFile(QLatin1String(icon));
        Xml.writeStartElement(QStringLiteral("IconStyle"));
        Xml.writeStartElement(QStringLiteral("Icon"));
        Text("href", QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        Text("x", QStringLiteral("96"));
        Text("y", QStringLiteral("160"));
        Text("w", QStringLiteral("32"));
        Text("h", QStringLiteral("32"));
        Xml.writeEndElement();
        Xml.writeEndElement();
    }

    // Never replaces an icon the user may have changed; a folder that cannot be made leaves the
    // reference pointing where the icon would be.
    QString SaveIconFile(const QString &icon)
    {
        const QString path = QDir(Request.IconFolder).filePath(icon);
        if (!QFileInfo::exists(path) && QDir().mkpath(Request.IconFolder)) {
            TSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(KmlIconFile(icon)) < 0 ||
                !file.commit())
                qCWarning(lcKml) << "icon not saved" << path << file.errorString();
        }
        return path;
    }

    void WriteRun(const TKmlRun &run)
    {
        BuildTrack(run);
        QString name;
        Model.FileData.GetFileName(run.Slot, name);
        const int count = Model.FileData.GetSampleCount(run.Slot);
        Xml.writeStartElement(QStringLiteral("Placemark"));
        Text("name", name);
        const size_t view = FixFor(0, static_cast<size_t>(count)).value_or(0);
        Xml.writeStartElement(QStringLiteral("LookAt"));
        Text("longitude", Fixed6(TrackLon(view)));
        Text("latitude", Fixed6(TrackLat(view)));
        Text("range", QStringLiteral("5000"));
        Text("tilt", QStringLiteral("0"));
        Text("heading", QStringLiteral("0"));
        Xml.writeEndElement();
        Xml.writeStartElement(QStringLiteral("Style"));
        Xml.writeStartElement(QStringLiteral("LineStyle"));
        Text("color", run.TraceColour ? QStringLiteral("%1")
                                            .arg(0xFF000000u | (*run.TraceColour & 0xFFFFFFu), 8,
                                                 16, QLatin1Char('0'))
                                            .toUpper()
                                      : QStringLiteral("FF0000FF"));
        Text("width", QStringLiteral("1"));
        Xml.writeEndElement();
        Xml.writeStartElement(QStringLiteral("PolyStyle"));
        Text("outline", QStringLiteral("1"));
        Text("fill", QStringLiteral("0"));
        Xml.writeEndElement();
        WriteIconStyle("circuit.ico");
        Xml.writeEndElement();
        Xml.writeStartElement(QStringLiteral("LineString"));
        Text("extrude", QStringLiteral("0"));
        Text("altitudeMode", QStringLiteral("clampedToGround"));

        // Points are counted, not the samples stepped through: point k is sample
        // trunc(k x count / limit), worked out in integers, so a thinned track has exactly the
        // limit's points (a step added up in floating point gave one more).
        const int points = std::min(count, KmlPointLimit);
        if (count > KmlPointLimit && Request.Thinning)
            Request.Thinning(run.Slot);
        const auto &height = Model.StandardChannel.Height.GetData(run.Slot);
        const auto &units = Model.UnitsOfMeasurement;
        QByteArray coordinates;
        coordinates.reserve(points * 36);
        Progress.Begin(KmlExportText("IDS_EXPORTINGDATA"), count);
        for (int k = 0; k < points; ++k) {
            const auto i = static_cast<size_t>(static_cast<int64_t>(k) * count / points);
            const double h = i < height.size() ? units.DistanceToMetres(height[i]) : 0.0;
            const double lon = TrackLon(i), lat = TrackLat(i);
            if (!GoodFix(i) || !std::isfinite(lon) || !std::isfinite(lat) || !std::isfinite(h))
                continue; // a point without a position cannot be drawn
            AppendFixed6(coordinates, lon);
            coordinates.append(',');
            AppendFixed6(coordinates, lat);
            coordinates.append(',');
            AppendFixed6(coordinates, h);
            coordinates.append(' ');
            Progress.Step(static_cast<qint64>(i));
        }
        Progress.End();
        // Digits, signs, points, commas and blanks need no escaping and are their own UTF-8:
        // the text goes to the file as it is, after the writer has closed the start tag.
        Xml.writeStartElement(QStringLiteral("coordinates"));
        Xml.writeCharacters(QString());
        Device.write(coordinates);
        Xml.writeEndElement();
        Xml.writeEndElement();
        Xml.writeEndElement();
    }

    static const TSplitRecord *Gate(const TSplitInfo &info, int index, int splits)
    {
        if (index == 0)
            return &info.StartFinish;
        if (index <= splits)
            return static_cast<size_t>(index) < info.Splits.size() ? &info.Splits[index] : nullptr;
        return &info.Finish;
    }

    void WriteSplitsFolder()
    {
        OpenFolder(KmlExportText("IDS_SPLITS"));
        double x = Request.MainOffsetX, y = Request.MainOffsetY;
        ConvertKmlOffsets(x, y, Model.UnitsOfMeasurement.DistanceUnit, LongitudeScale);
        const TSplitInfo &info = Model.SplitInfo;
        const int splits = Model.Constants.NumberOfSplits;
        auto placemark = [&](int index, const QString &name, const char *icon) {
            const TSplitRecord *gate = Gate(info, index, splits);
            if (!gate)
                return;
            Xml.writeStartElement(QStringLiteral("Placemark"));
            Text("name", name);
            Xml.writeStartElement(QStringLiteral("Style"));
            WriteIconStyle(icon);
            Xml.writeEndElement();
            WritePoint(-(gate->Long1 + x) / 60.0, (gate->Lat1 + y) / 60.0, "50");
            Xml.writeEndElement();
        };
        auto firstPointSet = [](const TSplitRecord *g) {
            return g && (g->Long1 != 0.0 || g->Lat1 != 0.0);
        };
        placemark(0, KmlExportText("IDS_START"), "start.ico");
        if (firstPointSet(&info.Finish))
            placemark(splits + 1, KmlExportText("IDS_FINISH"), "finish.ico");
        for (int k = 1; k <= splits; ++k) {
            const TSplitRecord *g = Gate(info, k, splits);
            if (firstPointSet(g))
                placemark(k, g->Name, "split.ico");
        }
        Xml.writeEndElement();
    }

    void WritePoint(double lon, double lat, const char *altitude)
    {
        Xml.writeStartElement(QStringLiteral("Point"));
        Text("extrude", QStringLiteral("1"));
        Text("altitudeMode", QStringLiteral("relativeToGround"));
        Text("coordinates", Fixed6(lon) + QLatin1Char(',') + Fixed6(lat) + QLatin1Char(',') +
                                QLatin1String(altitude));
        Xml.writeEndElement();
    }

    bool WriteBrakeFolder()
    {
        const QString brake = KmlExportText("IDS_BRAKE");
        OpenFolder(brake);
        for (const TKmlRun &run : Request.Runs) {
            const int count = Model.FileData.GetSampleCount(run.Slot);
            if (count <= 0)
                continue;
            BuildTrack(run);
            OpenFolder(KmlName);
            const auto &trigger = Model.StandardChannel.TriggerFlag.GetData(run.Slot);
            const size_t n = std::min<size_t>(trigger.size(), static_cast<size_t>(count));
            Progress.Begin(KmlExportText("IDS_EXPORTINGDATA"), count);
            for (size_t i = 0; i < n; ++i) {
                const std::optional<size_t> at = trigger[i] != 0 && (i == 0 || trigger[i - 1] == 0)
                                                     ? FixFor(i, static_cast<size_t>(count))
                                                     : std::nullopt;
                if (at) {
                    Xml.writeStartElement(QStringLiteral("Placemark"));
                    Text("name", brake + QStringLiteral(" (") + KmlName + QLatin1Char(')'));
                    Xml.writeStartElement(QStringLiteral("Style"));
                    WriteIconStyle("brake.ico");
                    Xml.writeEndElement();
                    WritePoint(TrackLon(*at), TrackLat(*at), "20");
                    Xml.writeEndElement();
                }
                Progress.Step(static_cast<qint64>(i));
            }
            Progress.End();
            if (Progress.Cancelled())
                return false;
            Xml.writeEndElement();
        }
        Xml.writeEndElement();
        return true;
    }

    const TGlobalVariables &Model;
    const TKmlExport &Request;
    QXmlStreamWriter Xml;
    TProgress &Progress;
    QString KmlName;
    double LongitudeScale = 1.0;
    QIODevice &Device;
    double TrackX = 0.0, TrackY = 0.0;
    const TSampleArray<double> *TrackLonData = nullptr;
    const TSampleArray<double> *TrackLatData = nullptr;
};

QString FormatError(qint64 line)
{
    return KmlExportText("IDS_INCORRECTFILEFORMAT") + QStringLiteral(" (") +
           KmlExportText("IDS_LINE") + QLatin1Char(' ') + QString::number(line) + QLatin1Char(')');
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The longest tuple taken: three numbers of 40 characters each and their commas. Anything
// longer is no coordinate tuple, and is named cut to this length.
constexpr size_t MaxTupleChars = 124;
// Elements nested deeper than this are no KML track.
constexpr size_t MaxDepth = 256;
constexpr size_t MaxNameChars = 256;

// A scan of a KML document from its bytes, piece by piece, with no copy of the document and no
// list of strings: the markup is followed far enough to know the element each piece of text is
// in, to refuse a document that is cut or whose tags do not match, and to find the coordinates
// elements, whose text is taken apart into tuples as it comes. Tuples are read by blanks first,
// then split at commas: two numbers (longitude, latitude) or three (and the altitude).
class TKmlScanner
{
public:
    // Where a coordinates element stands: its number in file order, whether it is a line track's,
    // and the number of the outermost MultiGeometry holding it (-1: none). The line tracks of one
    // MultiGeometry are one placemark's track in pieces.
    struct TPlace {
        int Element = 0;
        bool InLineString = false;
        int MultiGeometry = -1;
    };
    // Told each tuple of the coordinates element being kept (see Keep): degrees and metres.
    std::function<void(double lon, double lat, double height)> Point;
    // Told at each coordinates start tag: whether its tuples go to Point.
    std::function<bool(const TPlace &)> Keep;
    // Told at each coordinates end tag with the number of tuples it held.
    std::function<void(const TPlace &, size_t tuples)> Ended;
    double MetresPerUnit = 1.0; // heights must stay finite in the run's distance unit

    // False once the document is found wrong; Error() says where and why.
    bool Feed(const char *p, size_t n)
    {
        for (size_t k = 0; k < n && FError.isEmpty(); ++k)
            Take(p[k]);
        return FError.isEmpty();
    }
    bool Finish()
    {
        if (!FError.isEmpty())
            return false;
        if (FState != TState::Text || !FStack.empty() || !FSeenRoot) {
            // Cut short, or no element at all.
            Fail(FSeenRoot ? KmlExportText("IDS_CUTSHORT") : QString());
            return false;
        }
        return true;
    }
    const QString &Error() const { return FError; }
    // Whether the document holds a track of a kind whose points are not coordinates elements
    // (gx:Track, gx:MultiTrack): a file that has one is not a file of placemarks only.
    bool SawOtherTrack() const { return FSawOtherTrack; }

private:
    enum class TState {
        Text,
        Open,        // after '<'
        Bang,        // "<!": a comment, CDATA or a declaration follows
        Comment,     // inside "<!-- ... -->"
        CData,       // inside "<![CDATA[ ... ]]>"
        Declaration, // inside "<!DOCTYPE ...>", nested brackets counted
        Pi,          // inside "<? ... ?>"
        Name,        // a start tag's name
        EndName,     // an end tag's name
        Attributes,  // a start tag after its name
        Quoted,      // an attribute value
        EndRest,     // blanks after an end tag's name
        Empty,       // after '/' in a start tag
    };

    void Fail(const QString &why)
    {
        if (FError.isEmpty())
            FError = why.isEmpty() ? KmlExportText("IDS_INCORRECTFILEFORMAT") + QLatin1Char('\n') +
                                         KmlExportText("IDS_NOTRACK")
                                   : FormatError(FLine) + QStringLiteral(": ") + why;
    }

    void Take(char c)
    {
        if (c == '\n')
            ++FLine;
        switch (FState) {
        case TState::Text:
            if (c == '<') {
                EndTuple();
                FState = TState::Open;
            } else if (FInCoordinates) {
                TupleChar(c);
            }
            return;
        case TState::Open:
            FName.clear();
            if (c == '!') {
                FState = TState::Bang;
                FMarker.clear();
            } else if (c == '?') {
                FState = TState::Pi;
                FTail = 0;
            } else if (c == '/') {
                FState = TState::EndName;
            } else if (IsBlank(c) || c == '>') {
                Fail(KmlExportText("IDS_BADMARKUP"));
            } else {
                FState = TState::Name;
                NameChar(c);
            }
            return;
        case TState::Bang:
            FMarker += c;
            if (FMarker == "--") {
                FState = TState::Comment;
                FTail = 0;
            } else if (FMarker == "[CDATA[") {
                FState = TState::CData;
                FTail = 0;
            } else if (!QByteArrayView("[CDATA[").startsWith(FMarker) &&
                       !QByteArrayView("--").startsWith(FMarker)) {
                FState = TState::Declaration;
                FDepth = c == '<' ? 2 : c == '>' ? 0 : 1;
                if (FDepth == 0)
                    FState = TState::Text;
            }
            return;
        case TState::Comment:
            // Ends at "-->".
            FTail = c == '-' ? std::min(FTail + 1, 2) : (c == '>' && FTail == 2 ? 3 : 0);
            if (FTail == 3)
                FState = TState::Text;
            return;
        case TState::CData:
            // Ends at "]]>"; its text is no coordinate.
            FTail = c == ']' ? std::min(FTail + 1, 2) : (c == '>' && FTail == 2 ? 3 : 0);
            if (FTail == 3)
                FState = TState::Text;
            else if (FInCoordinates)
                Fail(KmlExportText("IDS_BADMARKUP"));
            return;
        case TState::Declaration:
            if (c == '<')
                ++FDepth;
            else if (c == '>' && --FDepth == 0)
                FState = TState::Text;
            return;
        case TState::Pi:
            FTail = c == '?' ? 1 : (c == '>' && FTail == 1 ? 2 : 0);
            if (FTail == 2)
                FState = TState::Text;
            return;
        case TState::Name:
            if (IsBlank(c)) {
                FState = TState::Attributes;
            } else if (c == '>') {
                Start(false);
            } else if (c == '/') {
                FState = TState::Empty;
            } else {
                NameChar(c);
            }
            return;
        case TState::Attributes:
            if (c == '"' || c == '\'') {
                FQuote = c;
                FState = TState::Quoted;
            } else if (c == '>') {
                Start(false);
            } else if (c == '/') {
                FState = TState::Empty;
            } else if (c == '<') {
                Fail(KmlExportText("IDS_BADMARKUP"));
            }
            return;
        case TState::Quoted:
            if (c == FQuote)
                FState = TState::Attributes;
            else if (c == '<')
                Fail(KmlExportText("IDS_BADMARKUP"));
            return;
        case TState::Empty:
            if (c == '>')
                Start(true);
            else
                Fail(KmlExportText("IDS_BADMARKUP"));
            return;
        case TState::EndName:
            if (c == '>')
                End();
            else if (IsBlank(c))
                FState = TState::EndRest;
            else
                NameChar(c);
            return;
        case TState::EndRest:
            if (c == '>')
                End();
            else if (!IsBlank(c))
                Fail(KmlExportText("IDS_BADMARKUP"));
            return;
        }
    }

    void NameChar(char c)
    {
        if (c == '<' || c == '"' || c == '\'' || c == '=') {
            Fail(KmlExportText("IDS_BADMARKUP"));
            return;
        }
        // The local name: a prefix ("kml:") is dropped.
        if (c == ':') {
            FName.clear();
            return;
        }
        if (FName.size() >= MaxNameChars) {
            Fail(KmlExportText("IDS_BADMARKUP"));
            return;
        }
        FName += c;
    }

    void Start(bool empty)
    {
        FState = TState::Text;
        if (FName.isEmpty() || (FStack.empty() && FSeenRoot)) {
            Fail(KmlExportText("IDS_BADMARKUP"));
            return;
        }
        FSeenRoot = true;
        if (FName == "Track" || FName == "MultiTrack")
            FSawOtherTrack = true;
        const bool coordinates = FName == "coordinates";
        if (coordinates)
            StartCoordinates();
        if (empty) {
            if (coordinates)
                EndCoordinates();
            return;
        }
        if (FStack.size() >= MaxDepth) {
            Fail(KmlExportText("IDS_BADMARKUP"));
            return;
        }
        if (FName == "LineString")
            ++FLineStrings;
        if (FName == "MultiGeometry" && FMultiDepth++ == 0)
            FMulti = FMultis++;
        FStack.push_back(FName);
    }

    void End()
    {
        FState = TState::Text;
        if (FStack.empty() || FStack.back() != FName) {
            Fail(KmlExportText("IDS_BADMARKUP"));
            return;
        }
        FStack.pop_back();
        if (FName == "LineString")
            --FLineStrings;
        if (FName == "MultiGeometry" && --FMultiDepth == 0)
            FMulti = -1;
        if (FName == "coordinates")
            EndCoordinates();
    }

    void StartCoordinates()
    {
        if (FInCoordinates) {
            Fail(KmlExportText("IDS_BADMARKUP"));
            return;
        }
        FInCoordinates = true;
        FTuples = 0;
        FTuple.clear();
        FKeep = Keep ? Keep(Place()) : false;
    }

    void EndCoordinates()
    {
        EndTuple();
        if (!FError.isEmpty())
            return;
        FInCoordinates = false;
        if (Ended)
            Ended(Place(), FTuples);
        ++FElement;
    }

    TPlace Place() const { return {FElement, FLineStrings > 0, FMulti}; }

    void TupleChar(char c)
    {
        if (IsBlank(c)) {
            EndTuple();
            return;
        }
        if (FTuple.size() >= MaxTupleChars) {
            BadTuple("IDS_BADTUPLE");
            return;
        }
        FTuple += c;
    }

    void BadTuple(const char *id)
    {
        Fail(KmlExportText(id).arg(QString::fromLatin1(FTuple.left(MaxTupleChars))));
    }

    void EndTuple()
    {
        if (FTuple.isEmpty() || !FInCoordinates)
            return;
        double v[3] = {0.0, 0.0, 0.0};
        int count = 0;
        const char *p = FTuple.constData();
        const char *end = p + FTuple.size();
        for (;;) {
            const char *comma = std::find(p, end, ',');
            if (count == 3) {
                count = 4; // too many numbers
                break;
            }
            const char *from = p < comma && *p == '+' ? p + 1 : p;
            const auto r = std::from_chars(from, comma, v[count]);
            if (from == comma || r.ec != std::errc() || r.ptr != comma) {
                BadTuple("IDS_NOTANUMBER");
                return;
            }
            ++count;
            if (comma == end)
                break;
            p = comma + 1;
        }
        if (count < 2 || count > 3) {
            BadTuple("IDS_BADTUPLE");
            return;
        }
        const double lon = v[0], lat = v[1], height = v[2];
        // Finite in degrees and metres, and after the conversion into the run's minutes of
        // arc and distance unit: an altitude of 1e308 m is no height in feet.
        if (!std::isfinite(lon) || !std::isfinite(lat) || !std::isfinite(height) ||
            !std::isfinite(height / MetresPerUnit)) {
            BadTuple("IDS_NOTANUMBER");
            return;
        }
        if (std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0) {
            BadTuple("IDS_OUTOFRANGE");
            return;
        }
        ++FTuples;
        if (FKeep && Point)
            Point(lon, lat, height);
        FTuple.clear();
    }

    TState FState = TState::Text;
    QByteArray FName, FMarker, FTuple;
    std::vector<QByteArray> FStack;
    QString FError;
    qint64 FLine = 1;
    int FTail = 0, FDepth = 0, FLineStrings = 0, FElement = 0;
    int FMultiDepth = 0, FMultis = 0, FMulti = -1;
    char FQuote = '"';
    bool FSeenRoot = false, FInCoordinates = false, FKeep = false, FSawOtherTrack = false;
    size_t FTuples = 0;
};

// Where the bytes come from: a piece at a time, and again from the start.
struct TKmlSource {
    std::function<qint64(char *, qint64)> Read; // -1: a read error
    std::function<bool()> Rewind;
    std::function<QString()> ReadError;
    qint64 Size = 0; // for the progress display; 0 unknown
};

// Runs the scanner over the whole source; false with result.Error (or result.Cancelled) set.
bool ScanKml(TKmlScanner &scanner, TKmlSource &source, TProgress &progress, qint64 base,
             TKmlReadResult &result)
{
    std::vector<char> buffer(1 << 16);
    qint64 done = 0;
    for (;;) {
        const qint64 n = source.Read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (n < 0) {
            result.Error = source.ReadError();
            return false;
        }
        if (n == 0)
            break;
        if (!scanner.Feed(buffer.data(), static_cast<size_t>(n))) {
            result.Error = scanner.Error();
            return false;
        }
        done += n;
        progress.Step(base + done);
        if (progress.Cancelled()) {
            result.Cancelled = true;
            return false;
        }
    }
    if (!scanner.Finish()) {
        result.Error = scanner.Error();
        return false;
    }
    return true;
}

// Two passes: the first checks the whole document and counts the tuples of what becomes the
// track; the second fills arrays of exactly that size. So nothing is allocated for a file that
// is refused, and the run's arrays are the only memory that grows with it.
// The track is the first line track with any tuple, joined by the later line tracks of the same
// MultiGeometry (one placemark's track in pieces; line tracks in other placemarks are other runs,
// as our own export writes them). Without a line track, a file of placemarks only gives the first
// element with any tuple; a file with a track of another kind is refused rather than imported as
// one of its points.
TKmlReadResult ReadKmlSource(TKmlSource &source, const TKmlReadOptions &options)
{
    TKmlReadResult result;
    TNullProgress noProgress;
    TProgress &progress = options.Progress ? *options.Progress : noProgress;
    const qint64 size = std::max<qint64>(source.Size, 1);
    TProgressScope scope(progress, KmlExportText("IDS_IMPORTING"), 2 * size);

    int chosen = -1, chosenMulti = -1, fallback = -1;
    size_t count = 0, fallbackCount = 0;
    bool otherTrack = false;
    {
        TKmlScanner check;
        check.MetresPerUnit = options.MetresPerUnit;
        check.Ended = [&](const TKmlScanner::TPlace &at, size_t tuples) {
            if (tuples == 0)
                return;
            if (at.InLineString && chosen < 0) {
                chosen = at.Element;
                chosenMulti = at.MultiGeometry;
                count = tuples;
            } else if (at.InLineString) {
                if (chosenMulti >= 0 && at.MultiGeometry == chosenMulti)
                    count += tuples;
            } else if (fallback < 0) {
                fallback = at.Element;
                fallbackCount = tuples;
            }
        };
        if (!ScanKml(check, source, progress, 0, result))
            return result;
        otherTrack = check.SawOtherTrack();
    }
    if (chosen < 0 && otherTrack) {
        result.Error = KmlExportText("IDS_INCORRECTFILEFORMAT") + QLatin1Char('\n') +
                       KmlExportText("IDS_OTHERTRACK");
        return result;
    }
    if (chosen < 0) {
        chosen = fallback;
        count = fallbackCount;
    }
    if (chosen < 0) {
        result.Error = KmlExportText("IDS_INCORRECTFILEFORMAT") + QLatin1Char('\n') +
                       KmlExportText("IDS_NOTRACK");
        return result;
    }
    if (!source.Rewind()) {
        result.Error = source.ReadError();
        return result;
    }

    // The run's arrays: five of doubles and one of bytes per point.
    const qint64 needed = static_cast<qint64>(count) * 41;
    if (const qint64 free = AvailableMemory(); free >= 0 && needed > free) {
        result.Error = KmlExportText("IDS_NOMEMORY");
        return result;
    }
    kvo::TRunData &run = result.Track.Run;
    try {
        for (int id : {int(ChSatellites), int(ChTime), int(ChLatitude), int(ChLongitude),
                       int(ChHeight), int(ChRunTime)})
            run.Resize(id, count);
    } catch (const std::bad_alloc &) {
        result.Track = TKmlTrack();
        result.Error = KmlExportText("IDS_NOMEMORY");
        return result;
    }
    // Straight into the run's arrays, in its units: minutes of arc (longitude west-positive),
    // the distance unit.
    double *lat = run.D[ChLatitude].Mutable().data();
    double *lon = run.D[ChLongitude].Mutable().data();
    size_t k = 0;
    TKmlScanner fill;
    fill.MetresPerUnit = options.MetresPerUnit;
    fill.Keep = [&](const TKmlScanner::TPlace &at) {
        return at.Element == chosen ||
               (at.InLineString && chosenMulti >= 0 && at.MultiGeometry == chosenMulti);
    };
    fill.Point = [&](double longitude, double latitude, double height) {
        if (k < count) {
            lon[k] = -60.0 * longitude;
            lat[k] = 60.0 * latitude;
            run.Set(ChHeight, k, height / options.MetresPerUnit);
        }
        ++k;
    };
    if (!ScanKml(fill, source, progress, size, result) || k != count) {
        if (result.Error.isEmpty() && !result.Cancelled)
            result.Error = FormatError(0) + QStringLiteral(": ") + KmlExportText("IDS_CHANGED");
        result.Track = TKmlTrack();
        return result;
    }
    for (size_t i = 0; i < count; ++i) {
        run.Set(ChSatellites, i, 20);
        run.Set(ChRunTime, i, static_cast<double>(i));
    }
    run.SampleCount = static_cast<int>(count);
    run.LogRate = 1.0;
    result.Ok = true;
    return result;
}
} // namespace


void ConvertKmlOffsets(double &x, double &y, uint8_t distanceUnit, double longitudeScale)
{
    const double divisor = distanceUnit == DistanceFeet ? 6079.0 : 1853.0;
    const double scale =
        longitudeScale != 0.0 && std::isfinite(longitudeScale) ? longitudeScale : 1.0;
    x = x == 0.0 ? 0.0 : -(x / divisor) / scale;
    y = y == 0.0 ? 0.0 : y / divisor;
}

double KmlLongitudeScale(const TGlobalVariables &model)
{
    const TSplitInfo &info = model.SplitInfo;
    if (info.ReferenceSet && info.LongitudeScale > 0.0)
        return info.LongitudeScale;
    // From the run's first fix: a dropout (latitude 0) would give the equator's scale.
    const int count = model.FileData.GetSampleCount(1);
    double latitude = 0.0;
    for (int i = 0; i < count && latitude == 0.0; ++i)
        latitude = model.StandardChannel.Latitude.GetValue(1, i);
    const double scale = std::cos(latitude / 60.0 * std::numbers::pi / 180.0);
    return scale > 1e-6 ? scale : 1.0;
}

bool WriteKml(const TGlobalVariables &model, const TKmlExport &request, QIODevice &device,
              TProgress &progress)
{
    TKmlWriter writer(model, request, device, progress);
    return writer.Write();
}

TKmlResult ExportKml(const TGlobalVariables &model, const TKmlExport &request, TProgress &progress)
{
    TKmlResult result;
    TSaveFile file(request.FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        result.Error = file.errorString();
        return result;
    }
    if (!WriteKml(model, request, file, progress)) {
        result.Error = file.errorString();
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.Error = file.errorString();
        return result;
    }
    result.Ok = true;
    return result;
}

TKmlReadOptions KmlReadOptionsFor(const TGlobalVariables &model, TProgress *progress)
{
    TKmlReadOptions options;
    options.MetresPerUnit =
        model.UnitsOfMeasurement.DistanceUnit == DistanceFeet ? model.Constants.MetresPerFoot : 1.0;
    options.Progress = progress;
    return options;
}

TKmlReadResult ReadKml(QIODevice &device, const TKmlReadOptions &options)
{
    TKmlSource source;
    source.Size = device.size();
    source.Read = [&](char *buffer, qint64 capacity) { return device.read(buffer, capacity); };
    source.Rewind = [&] { return device.seek(0); };
    source.ReadError = [&] { return device.errorString(); };
    return ReadKmlSource(source, options);
}

TKmlReadResult ReadKmlFile(const QString &fileName, const TKmlReadOptions &options)
{
    TBoundedFile file;
    if (!file.Open(fileName, KmlFileLimit)) {
        TKmlReadResult result;
        result.Error = file.Status().Message(fileName);
        return result;
    }
    TKmlSource source;
    source.Size = file.Size();
    source.Read = [&](char *buffer, qint64 capacity) { return file.Read(buffer, capacity); };
    source.Rewind = [&] { return file.Rewind(); };
    source.ReadError = [&] { return file.Status().Message(fileName); };
    return ReadKmlSource(source, options);
}

void ApplyKmlTrack(TGlobalVariables &model, TKmlTrack &&track, const QString &fileName)
{
    const size_t n = track.Size();
    kvo::TRunData run = std::move(track.Run);
    run.SampleCount = static_cast<int>(n);
    run.LogRate = 1.0;

    for (int slot = 0; slot < SlotCount; ++slot) {
        kvo::TRunData empty;
        PutRun(model, slot, std::move(empty));
        model.FileData.SetSampleCount(slot, 0);
        model.FileData.SetFileName(slot, QString());
        model.FileData.SetFilePath(slot, QString());
        model.FileData.GetComments(slot).clear();
        model.FileData.SetFileDate(slot, QString());
        model.FileData.SetFileTime(slot, QString());
        model.FileData.SetTrackOffsetX(slot, 0.0);
        model.FileData.SetTrackOffsetY(slot, 0.0);
    }
    model.FileData.SetExtraChannelCount(0);
    // A track has no extra channels: the copy below must not give back those of the main run
    // it replaces.
    model.FileData.ForgetMainRunExtras();
    PutRun(model, 1, std::move(run));
    CopyRun(model, 1, 0);

    model.DAXOType.SetLoggerFamily(0);
    model.DAXOType.SetGPSEngine(0);
    model.DAXOType.SetUnitType(2);
    model.DAXOType.SetLogRate(1.0);
    const QString name = QFileInfo(fileName).fileName();
    const QStringList comments = {QStringLiteral("Log Rate (Hz) : 1"),
                                  QStringLiteral("Software Version : ") +
                                      model.VersionInfo.ProgramVersion,
                                  KmlExportText("IDS_KMLCOMMENT")};
    for (int slot : {0, 1}) {
        model.FileData.SetSampleCount(slot, static_cast<int32_t>(n));
        model.FileData.SetLogRate(slot, 1.0);
        model.FileData.SetFileName(slot, name);
        model.FileData.SetFilePath(slot, fileName);
        model.FileData.GetComments(slot) = comments;
    }
    if (n > 0) {
        const double lat = model.StandardChannel.Latitude.GetValue(0, 0);
        const double lon = model.StandardChannel.Longitude.GetValue(0, 0);
        // The reference point is the model's own (a live session's saved point included).
        TMathsFunctions(model).SetLatLongReference(lat, lon);
    }
}

TKmlReadResult ImportKmlFile(TGlobalVariables &model, const QString &fileName, TProgress *progress)
{
    TKmlReadResult result = ReadKmlFile(fileName, KmlReadOptionsFor(model, progress));
    if (result.Ok)
        ApplyKmlTrack(model, std::move(result.Track), fileName);
    return result;
}

QByteArray KmlIconFile(const QString &name)
{
    uint32_t colour = 0x808080;
    for (const TIconLook &look : IconLooks)
        if (name == QLatin1String(look.Name))
            colour = look.Colour;
    constexpr int size = 32;
    const int pixelBytes = size * size * 4;
    const int maskBytes = size * 4; // 1 bit per pixel, rows padded to 4 bytes
    const int imageBytes = 40 + pixelBytes + maskBytes;
    QByteArray b;
    Put16(b, 0);
    Put16(b, 1); // icon
    Put16(b, 1); // one image
    b.append(char(size));
    b.append(char(size));
    b.append(char(0));
    b.append(char(0));
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, imageBytes);
    Put32(b, 6 + 16);
    Put32(b, 40);
    Put32(b, size);
    Put32(b, size * 2); // colour and mask halves
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(pixelBytes + maskBytes));
    for (int i = 0; i < 4; ++i)
        Put32(b, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x - 15.5, dy = y - 15.5;
            const double r = std::sqrt(dx * dx + dy * dy);
            uint32_t argb = 0;
            if (r <= 12.0)
                argb = 0xFF000000u | colour;
            else if (r <= 14.0)
                argb = 0xFF202020u;
            Put32(b, argb);
        }
    }
    b.append(QByteArray(maskBytes, '\0'));
    return b;
}
