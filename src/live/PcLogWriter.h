#pragma once
// TPcLogWriter: logs the live stream into numbered logged-data files on the PC, one file per
// stretch of driving (or one continuous file), readable by the program's own loader.
//
// The disk-logging window owns one and hands it to the stream receiver's LogSample hook; it
// keeps its state in the live values (`LoggingOn`, `LogFileOpen`, `LogIndex`, ...) so the
// rest of the program sees logging as before. It shows nothing itself: what the window shows
// comes back through the hooks, and failures as values the window turns into messages.
//
// Every line goes to the disk whole or not at all: a write that fails (a full disk, a file size
// limit) cuts the file back to its last complete line, stops logging and says so, rather than
// dropping every later sample under a status that still reads "Logging".
//
// Files are never overwritten: the next number is above both the stored index and every file
// of the prefix already in the day folder, and each file is opened "new only". A file left
// short (stopped before `LinesToKeep` lines) is removed for its number to be taken again only
// when this writer created it.
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TComms;
class TGlobalVariables;

struct TPcLogSettings {
    QString LogFolder;           // the "Log Files" folder; day folders "yyyy_mm_dd" go below it
    double MoveThreshold = 0.27; // knots; 0 logs continuously
    bool AutoFilter = false;     // "Auto Filter and scan"
    uint8_t SpeedUnit = 1;       // TSpeedUnit: 0 mph, 1 km/h, 2 knots
    bool HeightInFeet = false;   // live height arrives in feet
    char DecimalSeparator = '.';
    // Facts for the comment lines.
    uint8_t LoggerFamily = 0;
    int32_t UnitType = 0;
    QString UnitNameText; // the logger type's unit name
    int32_t FirmwareRevision = 0;
    uint8_t GPSEngine = 0;
    QString GPSFirmware;
    QString SerialNumber;
    QString SoftwareVersion;
    QString DiskLoggingVersion;
    uint8_t StampIdentification = 0;
    uint16_t StampPolynomial = 0x1021;
};

// The program's units and the connected logger's facts as they stand now. A log file takes
// them when it is made: the units may change and the logger is read after the window opens.
void TakeModelFacts(TPcLogSettings &settings, const TGlobalVariables &model);

struct TPcLogHooks {
    enum class TStatus { Logging, WaitingForMovement, Stopped };
    std::function<void(TStatus)> Status;
    // A file was created or opened for appending (empty path: none any more).
    std::function<void(const QString &path)> FileChanged;
    // A voice-tag clip is due; the path has no extension.
    std::function<void(const QString &clipBase)> StartVoiceTag;
    // Auto filter: a kept file was finished on a stop and logging was stopped; filter it.
    std::function<void(const QString &path)> FilterAndRescan;
    // True while the auto filter must wait: a stop then only ends the stretch, as with the
    // filter off, and logging goes on in the same file.
    std::function<bool()> AutoFilterHeld;
    // A folder or file could not be made, opened or written (LastError and its detail say
    // which); after a failed write logging has stopped.
    std::function<void()> Failed;
};

enum class TPcLogError { None, CannotCreateFolder, CannotCreateFile, CannotAppend, CannotWrite };

class TPcLogWriter
{
public:
    static constexpr int LinesToKeep = 20;

    TPcLogWriter(TComms &comms, TPcLogSettings settings);
    // Stops logging, so the live values never claim an open file nobody writes.
    ~TPcLogWriter();
    TPcLogWriter(const TPcLogWriter &) = delete;
    TPcLogWriter &operator=(const TPcLogWriter &) = delete;

    void SetSettings(const TPcLogSettings &settings) { FSettings = settings; }
    const TPcLogSettings &Settings() const { return FSettings; }

    // Arm logging of a new file; the first line written creates it.
    void Start();
    // False when the lines still held back could not be written: the file keeps what got
    // there, and the failure is the writer's last error.
    bool Stop();
    // Go on logging into the last file; starts a new one when none was logged yet.
    void Append();
    // One complete sample of the stream, while `LoggingOn`.
    void LogSample();
    // Writes the lines held back now (they go out by themselves every 16 kB or second); false
    // when that failed, and logging has then stopped.
    bool Flush();

    // Voice tag: the next line written carries the mark and starts a clip.
    bool VoiceTagRequested = false;

    // The day folder and file of the next new file, without creating anything.
    QString DayFolder(const QDate &day) const;
    QString CurrentPath() const;
    QString BaseName() const { return FBaseName; }

    // The last failure and its detail (folder, or file name and step reached; the file's path
    // for a failed write), with the system's reason where it gave one.
    TPcLogError LastError() const { return FError; }
    QString ErrorDetail() const { return FErrorDetail; }
    QString ErrorReason() const { return FErrorReason; }
    int ErrorStep() const { return FErrorStep; }

    // The PC's clock; tests set their own.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    TPcLogHooks Hooks;

    // One data line for the current sample (or its previous-sample copy), ending "\r\n".
    void AppendDataLine(std::string &out, bool previous, bool voiceMark) const;
    // Everything from the first line up to "[data]".
    std::string HeaderText(const QDateTime &created) const;
    // The comment lines, without the section name.
    QStringList CommentLines(const QDateTime &created) const;

private:
    // The "[channel units]" lines for the header lines and the unit of each.
    static QStringList UnitLines(const QStringList &header, const QStringList &units);
    bool CreateFile();
    void WritePreviousSampleLine();
    void WriteSampleLine();
    // False when the lines could not be written: the file is cut back to its last complete
    // line and logging has stopped.
    bool WriteLine(const std::string &line);
    // Writes the lines held back; on failure cuts the file after the last whole line written.
    bool FlushLines(QString *reason);
    // Writes all of `data` at the end of the file; false with errno's text in `reason`, and
    // how much got there in `written`.
    bool WriteAll(const char *data, size_t size, size_t *written, QString *reason);
    // The number after the highest in the day folder; `ignoredName` (a short file that the new
    // file may replace) does not count.
    int NextNumber(const QString &dayFolder, const QString &ignoredName = {}) const;
    void CloseFile();
    void Fail(TPcLogError error, const QString &detail, int step, const QString &reason = {});

    // The data lines' separator: the file's own while appending to a file made with another.
    char LineSeparator() const { return FAppendSeparator.value_or(FSettings.DecimalSeparator); }

    TComms &FComms;
    TPcLogSettings FSettings;
    std::optional<char> FAppendSeparator;
    std::unique_ptr<QFile> FFile;
    QString FBaseName;
    // A short file this writer created and left; the next new file replaces it when it takes
    // its name.
    QString FShortFile;
    bool FCreatedHere = false;
    // Size of the file up to its last complete line, and the whole lines not yet written:
    // they go out when they reach FlushBytes or FlushMs after the last write, and on stop.
    static constexpr size_t FlushBytes = 16 * 1024;
    static constexpr qint64 FlushMs = 1000;
    qint64 FGoodSize = 0;
    std::string FPending;
    QElapsedTimer FFlushClock;
    TPcLogError FError = TPcLogError::None;
    QString FErrorDetail;
    QString FErrorReason;
    int FErrorStep = 0;
    std::string FLine;
};

// A file-name prefix the user may choose: none of * . / : < > ? \ | " and no control
// character, so every log file stays a plain name inside its day folder. Empty is allowed.
bool ValidLogFilePrefix(const QString &prefix);
// "Log Files" in the user's data folder of the program, where the day folders go.
QString DefaultLogFolder();
// "0 bytes", "1.50 Kbytes", "2.00 Mbytes"; -1 for a missing file stays "-1 bytes".
QString FormatLogFileSize(qint64 size, char decimalSeparator, const QString &bytesWord);
// The logger line of the comments, empty when the family writes none.
QString LoggerCommentLine(uint8_t family, int32_t unitType, const QString &unitName);
