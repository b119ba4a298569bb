#pragma once
// KML export and import of runs (for viewing tracks in a globe viewer).
//
// The export writes one line track per chosen run (thinned to KmlPointLimit points), optionally
// shifted by offsets the user typed, plus folders of point placemarks for the start/finish and
// split gates and for every rising edge of the brake trigger. The import reads the coordinates
// of the first line track of a file into a run of its own, straight into the run's arrays as
// the points come; the loaded runs are replaced only once the whole file was read and found
// valid. Both run on the user-interface thread and report through TProgress (the import can
// be cancelled); the dialogs that ask for files and offsets live in ui/.
#include "core/files/KvoFormat.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;
class TGlobalVariables;
class TProgress;

// Above this many samples a run's track is thinned to exactly this many points: point k is
// sample trunc(k x count / limit).
inline constexpr int KmlPointLimit = 55000;

struct TKmlRun {
    int Slot = 1; // 1 main run, 2..4 compare runs
    // The offsets as typed, in the chosen distance unit: X east, Y north.
    double OffsetX = 0.0;
    double OffsetY = 0.0;
    // The run's trace colour in the graph (0x00BBGGRR); none: opaque red.
    std::optional<uint32_t> TraceColour;
};

struct TKmlExport {
    QString FileName;   // the file to write
    QString IconFolder; // icons are looked for, and made when missing, in this folder
    std::vector<TKmlRun> Runs;
    bool Splits = false;
    bool Brake = false;
    // The main run's offsets as last typed: the gates are shifted by them.
    double MainOffsetX = 0.0;
    double MainOffsetY = 0.0;
    // Told before a run above the point limit is thinned (slot of the run).
    std::function<void(int slot)> Thinning;
};

struct TKmlResult {
    bool Ok = false;
    QString Error; // the system's text of what failed
};

// The offset of a run in minutes of arc (X added to the west-positive longitude, Y to the
// latitude) from the offsets typed in the distance unit. longitudeScale 0 counts as 1.
void ConvertKmlOffsets(double &x, double &y, uint8_t distanceUnit, double longitudeScale);

// The longitude scale the export uses: the lap-timing reference's when it is set, else that
// at the main run's first position, so an export never divides by an unset scale.
double KmlLongitudeScale(const TGlobalVariables &model);

// Writes the document through a safe save: a failed export leaves what was there.
TKmlResult ExportKml(const TGlobalVariables &model, const TKmlExport &request, TProgress &progress);
// The document itself, for callers that hold their own device.
bool WriteKml(const TGlobalVariables &model, const TKmlExport &request, QIODevice &device,
              TProgress &progress);

// The track of a KML document as the run it becomes: satellites, time, latitude and longitude
// in minutes of arc (longitude west-positive), height in the distance unit, elapsed time; 1 Hz.
struct TKmlTrack {
    kvo::TRunData Run;
    size_t Size() const { return static_cast<size_t>(Run.SampleCount); }
    // Point k in the document's own terms: degrees east and north, metres.
    double Longitude(size_t k) const { return -Run.Get(ChLongitude, k) / 60.0; }
    double Latitude(size_t k) const { return Run.Get(ChLatitude, k) / 60.0; }
    double Height(size_t k, double metresPerUnit = 1.0) const
    {
        return Run.Get(ChHeight, k) * metresPerUnit;
    }
};

struct TKmlReadResult {
    bool Ok = false;
    bool Cancelled = false; // the user's Cancel: no error to show
    QString Error;          // "Incorrect file format" and where and why, or the read error
    TKmlTrack Track;
};

struct TKmlReadOptions {
    // Metres in the run's distance unit (1, or the metres in a foot): heights are stored in it.
    double MetresPerUnit = 1.0;
    TProgress *Progress = nullptr; // the bar follows the bytes read; its Cancel stops the read
};
// The options that suit the model's distance unit.
TKmlReadOptions KmlReadOptionsFor(const TGlobalVariables &model, TProgress *progress = nullptr);

// A KML file is read as it comes: never more than this.
inline constexpr qint64 KmlFileLimit = qint64(2) << 30;

// The coordinates of the first line track become the track, with those of the later line tracks
// of the same MultiGeometry after them in order (one placemark's track in pieces); line tracks
// of other placemarks are other runs and left out. In a file of placemarks only, the first
// element with any coordinates is the track; a file whose track is of a kind not read here
// (gx:Track) and that has no line track is refused. The document is checked whole first: markup
// that is cut or does not match, a coordinate tuple of other than two or three numbers, a number
// that is not finite, or a position outside +-90 degrees of latitude or +-180 degrees of longitude
// refuses it, naming the tuple. The device must be able to go back to its start.
TKmlReadResult ReadKml(QIODevice &device, const TKmlReadOptions &options = {});
TKmlReadResult ReadKmlFile(const QString &fileName, const TKmlReadOptions &options = {});

// Replaces every loaded run by the track: slots 1 and 0 become its run; slots 2..4 are emptied.
void ApplyKmlTrack(TGlobalVariables &model, TKmlTrack &&track, const QString &fileName);

// Reads the file and, only when it is whole and valid, replaces the runs by its track.
TKmlReadResult ImportKmlFile(TGlobalVariables &model, const QString &fileName,
                             TProgress *progress = nullptr);

// The icon files the export refers to (32 x 32 icons, made by the program).
QByteArray KmlIconFile(const QString &name);
