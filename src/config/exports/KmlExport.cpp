#include "config/exports/KmlExport.h"

#include "core/files/FileRoutines.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "platform/Progress.h"
#include "platform/Translations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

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
    {"IDS_BADVALUE", "A coordinate is not a number", "Une coordonnée n'est pas un nombre",
     "Eine Koordinate ist keine Zahl", "Una coordinata non è un numero"},
    {"IDS_LINE", "line", "ligne", "Zeile", "riga"},
    {"IDS_EXPORTINGDATA", "Exporting Data", "Exportation des données", "Daten werden exportiert",
     "Esportazione dati"},
};
const TTranslationRegistrar kKmlRegistrar("TKML_Export", kKmlTexts);

QString T(const char *id)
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
        OpenFolder(T("IDS_TRACKS"));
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
            QSaveFile file(path);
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
        Xml.writeStartElement(QStringLiteral("LookAt"));
        Text("longitude", Fixed6(TrackLon(0)));
        Text("latitude", Fixed6(TrackLat(0)));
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

        double step = 1.0;
        if (count > KmlPointLimit) {
            if (Request.Thinning)
                Request.Thinning(run.Slot);
            step = static_cast<double>(count) / KmlPointLimit;
        }
        const auto &height = Model.StandardChannel.Height.GetData(run.Slot);
        const auto &units = Model.UnitsOfMeasurement;
        QByteArray coordinates;
        coordinates.reserve(std::min(count, KmlPointLimit) * 36);
        Progress.Begin(T("IDS_EXPORTINGDATA"), count);
        for (double index = 0.0; index < count; index += step) {
            const auto i = static_cast<size_t>(index);
            const double h = i < height.size() ? units.DistanceToMetres(height[i]) : 0.0;
            const double lon = TrackLon(i), lat = TrackLat(i);
            if (!std::isfinite(lon) || !std::isfinite(lat) || !std::isfinite(h))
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
        OpenFolder(T("IDS_SPLITS"));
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
        placemark(0, T("IDS_START"), "start.ico");
        if (firstPointSet(&info.Finish))
            placemark(splits + 1, T("IDS_FINISH"), "finish.ico");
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
        const QString brake = T("IDS_BRAKE");
        OpenFolder(brake);
        for (const TKmlRun &run : Request.Runs) {
            const int count = Model.FileData.GetSampleCount(run.Slot);
            if (count <= 0)
                continue;
            BuildTrack(run);
            OpenFolder(KmlName);
            const auto &trigger = Model.StandardChannel.TriggerFlag.GetData(run.Slot);
            const size_t n = std::min<size_t>(trigger.size(), static_cast<size_t>(count));
            Progress.Begin(T("IDS_EXPORTINGDATA"), count);
            for (size_t i = 0; i < n; ++i) {
                if (trigger[i] != 0 && (i == 0 || trigger[i - 1] == 0)) {
                    Xml.writeStartElement(QStringLiteral("Placemark"));
                    Text("name", brake + QStringLiteral(" (") + KmlName + QLatin1Char(')'));
                    Xml.writeStartElement(QStringLiteral("Style"));
                    WriteIconStyle("brake.ico");
                    Xml.writeEndElement();
                    WritePoint(TrackLon(i), TrackLat(i), "20");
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
    return T("IDS_INCORRECTFILEFORMAT") + QStringLiteral(" (") + T("IDS_LINE") + QLatin1Char(' ') +
           QString::number(line) + QLatin1Char(')');
}

// Splits at commas and white space; false at the first field that is not a number.
bool ParseCoordinates(QStringView text, std::vector<double> &values)
{
    const QByteArray latin = text.toLatin1();
    const char *p = latin.constData();
    const char *end = p + latin.size();
    while (p < end) {
        while (p < end && (*p == ',' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
        if (p == end)
            break;
        if (*p == '+')
            ++p;
        double v = 0.0;
        const auto r = std::from_chars(p, end, v);
        if (r.ec != std::errc() || !std::isfinite(v) ||
            (r.ptr < end && !(*r.ptr == ',' || *r.ptr == ' ' || *r.ptr == '\t' || *r.ptr == '\n' ||
                              *r.ptr == '\r')))
            return false;
        values.push_back(v);
        p = r.ptr;
    }
    return true;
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
    const double latitude = model.StandardChannel.Latitude.GetValue(1, 0);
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
    QSaveFile file(request.FileName);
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

TKmlReadResult ReadKml(QIODevice &device)
{
    TKmlReadResult result;
    QXmlStreamReader xml(&device);
    std::vector<double> values;
    bool inLineString = false, found = false, foundInLine = false;
    std::vector<double> fallback; // the first coordinates of any kind, for point-only files
    bool haveFallback = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (name == QLatin1String("LineString"))
                inLineString = true;
            else if (name == QLatin1String("coordinates") && !foundInLine) {
                const qint64 line = xml.lineNumber();
                const QString text = xml.readElementText();
                if (xml.hasError())
                    break;
                std::vector<double> parsed;
                if (!ParseCoordinates(text, parsed)) {
                    result.Error = FormatError(line) + QStringLiteral(": ") + T("IDS_BADVALUE");
                    return result;
                }
                if (inLineString && parsed.size() >= 3) {
                    values = std::move(parsed);
                    found = foundInLine = true;
                } else if (!haveFallback && parsed.size() >= 3) {
                    fallback = std::move(parsed);
                    haveFallback = true;
                }
            }
        } else if (token == QXmlStreamReader::EndElement &&
                   xml.name() == QLatin1String("LineString")) {
            inLineString = false;
        }
    }
    if (xml.hasError()) {
        result.Error = FormatError(xml.lineNumber()) + QStringLiteral(": ") + xml.errorString();
        return result;
    }
    if (!found && haveFallback) {
        values = std::move(fallback);
        found = true;
    }
    if (!found) {
        result.Error = T("IDS_INCORRECTFILEFORMAT") + QLatin1Char('\n') + T("IDS_NOTRACK");
        return result;
    }
    const size_t n = values.size() / 3;
    result.Track.Longitude.resize(n);
    result.Track.Latitude.resize(n);
    result.Track.Height.resize(n);
    for (size_t k = 0; k < n; ++k) {
        result.Track.Longitude[k] = values[3 * k];
        result.Track.Latitude[k] = values[3 * k + 1];
        result.Track.Height[k] = values[3 * k + 2];
    }
    result.Ok = true;
    return result;
}

TKmlReadResult ReadKmlFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        TKmlReadResult result;
        result.Error = file.errorString();
        return result;
    }
    return ReadKml(file);
}

void ApplyKmlTrack(TGlobalVariables &model, const TKmlTrack &track, const QString &fileName)
{
    const size_t n = track.Size();
    kvo::TRunData run;
    for (int id : {int(ChSatellites), int(ChTime), int(ChLatitude), int(ChLongitude), int(ChHeight),
                   int(ChRunTime)})
        run.Resize(id, n);
    const double metresPerUnit =
        model.UnitsOfMeasurement.DistanceUnit == DistanceFeet ? model.Constants.MetresPerFoot : 1.0;
    for (size_t k = 0; k < n; ++k) {
        run.Set(ChSatellites, k, 20);
        run.Set(ChRunTime, k, static_cast<double>(k));
        run.Set(ChLongitude, k, -60.0 * track.Longitude[k]);
        run.Set(ChLatitude, k, 60.0 * track.Latitude[k]);
        run.Set(ChHeight, k, track.Height[k] / metresPerUnit);
    }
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
                                  T("IDS_KMLCOMMENT")};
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

TKmlReadResult ImportKmlFile(TGlobalVariables &model, const QString &fileName)
{
    TKmlReadResult result = ReadKmlFile(fileName);
    if (result.Ok)
        ApplyKmlTrack(model, result.Track, fileName);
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
