#include "core/files/FileRoutines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>


#include "core/files/FileFormats.h"
#include "core/files/LoadReport.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "platform/FileRead.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Progress.h"
#include "platform/SaveFile.h"
#include "platform/Translations.h"
#include "seams/GraphSeams.h"

Q_LOGGING_CATEGORY(lcFileRoutines, "core.fileroutines", QtInfoMsg)

using namespace kvo;

namespace
{

template <typename T> TSampleArray<T> *SlotArray(TChannelInfo<T> *channel, int slot)
{
    return channel && ValidSlot(slot) ? &channel->Values[static_cast<size_t>(slot)] : nullptr;
}

// The model's arrays of one standard id and slot, by storage type.
struct TModelArrays {
    TSampleArray<double> *D = nullptr;
    TSampleArray<float> *F = nullptr;
    TSampleArray<uint8_t> *B = nullptr;
};

TModelArrays ArraysOf(TGlobalVariables &model, int id, int slot)
{
    TModelArrays a;
    a.D = SlotArray(model.StandardChannel.DoubleChannel(id), slot);
    a.F = SlotArray(model.StandardChannel.SingleChannel(id), slot);
    a.B = SlotArray(model.StandardChannel.ByteChannel(id), slot);
    return a;
}

// Whether the slot's extra channels are named by its own list rather than by the channels:
// a compare run always, the main run while the working copy holds another file.
bool OwnExtraList(const TFileData &fd, int slot)
{
    return (slot >= 2 && slot < SlotCount) || (slot == 1 && fd.MainRunExtrasApart);
}

// How many extra channels a save of the slot can offer. The main run and its working copy
// share the model's count, which maths and body-angle channels add to, unless the working
// copy holds another file: the main run then counts what it counted before. A compare run
// is known only by its own arrays, and a channel of it whose name is not known is not
// offered rather than saved under another run's name.
int ExtraCountOf(const TGlobalVariables &model, int slot)
{
    if (!ValidSlot(slot))
        return 0;
    if (slot == 1 && model.FileData.MainRunExtrasApart)
        return std::min(static_cast<int>(model.FileData.CompareExtraNames[1].size()),
                        ExtraChannels);
    if (slot == 0 || slot == 1)
        return model.FileData.ExtraChannelCount;
    const int named =
        static_cast<int>(model.FileData.CompareExtraNames[static_cast<size_t>(slot)].size());
    for (int e = std::min(named, ExtraChannels); e >= 1; --e) {
        if (model.GetChannelSampleCount(FirstCANChannelId + e - 1, slot) > 0)
            return e;
    }
    return 0;
}

using TExtraTexts = std::array<QString, ExtraChannels + 1>;

// The names and units the slot's extra channels are saved under.
void ExtraLabelsOf(const TGlobalVariables &model, int slot, TExtraTexts &names, TExtraTexts &units)
{
    const bool own = OwnExtraList(model.FileData, slot);
    for (int e = 1; e <= ExtraChannels; ++e) {
        const auto i = static_cast<size_t>(e);
        if (own) {
            names[i] = model.FileData.CompareExtraNames[static_cast<size_t>(slot)].value(e - 1);
            units[i] = model.FileData.CompareExtraUnits[static_cast<size_t>(slot)].value(e - 1);
        } else if (const TCANChannelData *c = model.CANChannel(FirstCANChannelId + e - 1)) {
            names[i] = c->Name;
            units[i] = c->Units;
        }
    }
}

// The slot's extra channels as far as it counts them, for a file appended to it to join.
TExtraLabels ExtraChannelsOf(const TGlobalVariables &model, int slot)
{
    TExtraTexts names, units;
    ExtraLabelsOf(model, slot, names, units);
    const int count =
        OwnExtraList(model.FileData, slot)
            ? static_cast<int>(model.FileData.CompareExtraNames[static_cast<size_t>(slot)].size())
            : model.FileData.ExtraChannelCount;
    TExtraLabels labels;
    for (int e = 1; e <= std::min(count, ExtraChannels); ++e) {
        labels.Names << names[static_cast<size_t>(e)];
        labels.Units << units[static_cast<size_t>(e)];
    }
    return labels;
}

// A file read into the working copy alone is about to name the extra channels and set their
// count: the main run's own are put aside first, once, as later such files hold no part of it.
void KeepMainRunExtras(TGlobalVariables &model)
{
    TFileData &fd = model.FileData;
    if (fd.MainRunExtrasApart)
        return;
    TExtraTexts names, units;
    ExtraLabelsOf(model, 1, names, units);
    const auto count =
        static_cast<std::ptrdiff_t>(std::min<int>(fd.ExtraChannelCount, ExtraChannels));
    fd.CompareExtraNames[1] = QStringList(names.cbegin() + 1, names.cbegin() + 1 + count);
    fd.CompareExtraUnits[1] = QStringList(units.cbegin() + 1, units.cbegin() + 1 + count);
    fd.MainRunExtrasApart = true;
}

// The working copy becomes the main run again: the extra channels take back its names, all of
// them labelled as a load labels them.
void RestoreMainRunExtras(TGlobalVariables &model)
{
    TFileData &fd = model.FileData;
    if (!fd.MainRunExtrasApart)
        return;
    const QStringList &names = fd.CompareExtraNames[1];
    const QStringList &units = fd.CompareExtraUnits[1];
    fd.SetExtraChannelCount(static_cast<uint8_t>(std::min<qsizetype>(names.size(), ExtraChannels)));
    for (int e = 1; e <= ExtraChannels; ++e) {
        if (TCANChannelData *c = model.CANChannel(FirstCANChannelId + e - 1)) {
            c->SetName(names.value(e - 1));
            c->SetUnits(units.value(e - 1));
        }
    }
    fd.ForgetMainRunExtras();
}

// "Can't create PATH" or "Can't open PATH", then the system's reason on a line of its own.
QString FileError(const char *id, const QString &path, const QString &reason)
{
    QString text = FileText(id).trimmed() + QLatin1Char(' ') + path;
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

// A progress caption: "<text> :- <name>", cut to the 35 characters the display holds.
QString Caption(const char *id, const QString &name)
{
    return (FileText(id) + QStringLiteral(" :- ") + name).left(35);
}

} // namespace

QString CurrentFilePath(const TFileData &fileData, int slot)
{
    QString path, name;
    fileData.GetFilePath(slot, path);
    fileData.GetFileName(slot, name);
    if (!path.isEmpty() && (name.isEmpty() || QFileInfo(path).fileName() == name))
        return path;
    if (name.isEmpty())
        return QString();
    const QString folder = fileData.LastFileName.isEmpty()
                               ? QString()
                               : QFileInfo(fileData.LastFileName).absolutePath();
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

namespace
{
// A report test graphed as a run is named after its file with the run appended
// ("test.kvo (Run 3)"); saved under that name the file would have no extension the Load
// dialog lists, so the run goes before the extension: "test (Run 3).kvo".
QString SaveProposal(const QString &current)
{
    static const QRegularExpression sectionName(
        QStringLiteral("^(.*)(\\.[A-Za-z0-9]+)( \\([^()/]+\\))$"));
    const QRegularExpressionMatch m = sectionName.match(current);
    return m.hasMatch() ? m.captured(1) + m.captured(3) + m.captured(2) : current;
}
} // namespace

kvo::tkn::TTarvikLayout &SlotTarvikLayout(int slot)
{
    static std::array<kvo::tkn::TTarvikLayout, SlotCount> layouts;
    return layouts[static_cast<size_t>(std::clamp(slot, 0, SlotCount - 1))];
}

namespace
{
// A file appended to a run: each of its extra fields joins the run's field of the channel its
// column went into. Where the two differ in width the wider is kept, which holds the values of
// both (four bytes are the value's own single-precision pattern).
void JoinTarvikLayout(tkn::TTarvikLayout &run, const tkn::TTarvikLayout &file)
{
    for (size_t k = 0; k < run.Fields.size(); ++k)
        run.Fields[k].Width = std::max(run.Fields[k].Width, file.Fields[k].Width);
    for (const tkn::TExtraField &field : file.Extras) {
        if (field.Extra <= 0)
            continue;
        const auto same =
            std::find_if(run.Extras.begin(), run.Extras.end(),
                         [&](const tkn::TExtraField &e) { return e.Extra == field.Extra; });
        if (same == run.Extras.end())
            run.Extras.push_back(field);
        else
            same->Width = std::max(same->Width, field.Width);
    }
}
} // namespace

TRunData TakeRun(TGlobalVariables &model, int slot)
{
    TRunData run;
    if (!ValidSlot(slot))
        return run;
    for (int id : StandardIds()) {
        const TModelArrays a = ArraysOf(model, id, slot);
        const auto i = static_cast<size_t>(id);
        if (a.D)
            run.D[i] = std::move(*a.D);
        else if (a.F)
            run.F[i] = std::move(*a.F);
        else if (a.B)
            run.B[i] = std::move(*a.B);
    }
    for (int e = 1; e <= ExtraChannels; ++e) {
        if (TCANChannelData *c = model.CANChannel(FirstCANChannelId + e - 1))
            run.Extra[static_cast<size_t>(e)] = std::move(c->Values[static_cast<size_t>(slot)]);
    }
    run.SampleCount = model.FileData.GetSampleCount(slot);
    run.LogRate = model.FileData.GetLogRate(slot);
    return run;
}

void PutRun(TGlobalVariables &model, int slot, TRunData &&run)
{
    if (!ValidSlot(slot))
        return;
    for (int id : StandardIds()) {
        const TModelArrays a = ArraysOf(model, id, slot);
        const auto i = static_cast<size_t>(id);
        if (a.D)
            *a.D = std::move(run.D[i]);
        else if (a.F)
            *a.F = std::move(run.F[i]);
        else if (a.B)
            *a.B = std::move(run.B[i]);
    }
    for (int e = 1; e <= ExtraChannels; ++e) {
        if (TCANChannelData *c = model.CANChannel(FirstCANChannelId + e - 1))
            c->Values[static_cast<size_t>(slot)] = std::move(run.Extra[static_cast<size_t>(e)]);
    }
}

void StartSectionAtZero(kvo::TRunData &run, size_t count)
{
    for (int id : {ChDistance, ChRunTime}) {
        auto &v = run.D[static_cast<size_t>(id)];
        if (v.empty())
            continue;
        std::vector<double> &out = v.Mutable();
        const double base = out[0];
        for (size_t k = 0; k < count && k < out.size(); ++k)
            out[k] -= base;
    }
}

void CopyRun(TGlobalVariables &model, int from, int to)
{
    // The arrays are shared, not copied: whichever slot is changed first gets its own.
    if (!ValidSlot(from) || !ValidSlot(to) || from == to)
        return;
    for (int id : StandardIds()) {
        const TModelArrays src = ArraysOf(model, id, from);
        const TModelArrays dst = ArraysOf(model, id, to);
        if (src.D && dst.D)
            *dst.D = *src.D;
        else if (src.F && dst.F)
            *dst.F = *src.F;
        else if (src.B && dst.B)
            *dst.B = *src.B;
    }
    for (int e = 1; e <= ExtraChannels; ++e) {
        if (TCANChannelData *c = model.CANChannel(FirstCANChannelId + e - 1))
            c->Values[static_cast<size_t>(to)] = c->Values[static_cast<size_t>(from)];
    }
    SlotTarvikLayout(to) = SlotTarvikLayout(from);
    if (std::min(from, to) == 0 && std::max(from, to) == 1) {
        model.FileData.WorkingCopyHoldsMainRun = true;
        model.FileData.MainRunSectionStart.reset(); // one whole run now
        // Both now hold the run the working copy or the main run held: its names with it.
        if (to == 0)
            RestoreMainRunExtras(model);
        else
            model.FileData.ForgetMainRunExtras();
    }
}

TKVO_File_Routines::TKVO_File_Routines(TGlobalVariables &model, TFileRoutinesHost &host)
    : Model(model), Host(host)
{
    Now = [] { return QDateTime::currentDateTime(); };
    // The program's own routine on this model: it keeps a reference saved during a live
    // session and refreshes the split displays.
    SetLatLongReference = [this](double latitude, double longitude) {
        TMathsFunctions(Model).SetLatLongReference(latitude, longitude);
    };
}

namespace
{
TPassProgress PassCaptions()
{
    TPassProgress p;
    // The numeric helpers' text; its English default stands until that table is there.
    if (FindTranslation("TMathsFunctions", "IDS_CALC_CENTRELINEDEVIATION"))
        p.CentreLineLabel = Tr("TMathsFunctions", "IDS_CALC_CENTRELINEDEVIATION");
    p.TurnRadiusLabel = FileText("IDS_CALC_TURNRADIUS");
    p.RelHeightLabel = FileText("IDS_CALC_RELHEIGHT");
    p.LinesLoaded = FileText("IDS_LINES_LOADED");
    return p;
}
} // namespace

TReadSettings TKVO_File_Routines::ReadSettingsFor(int slot, TFileKind kind) const
{
    TReadSettings s;
    s.Slot = slot;
    s.Kind = kind;
    s.Derived = DerivedSettings();
    s.DecimalSeparator = DecimalSeparator();
    s.UnitType = Model.DAXOType.UnitType;
    s.DistanceUnitName = Model.UnitsOfMeasurement.DistanceUnitName(Model.Options.Language);
    s.VersionText = Model.VersionInfo.ProgramVersion;
    s.RecordPolynomial = static_cast<uint16_t>(Model.Constants.RecordPolynomial);
    return s;
}

TDerivedSettings TKVO_File_Routines::DerivedSettings() const
{
    TDerivedSettings d;
    d.Units.SpeedUnit = Model.UnitsOfMeasurement.SpeedUnit;
    d.Units.DistanceUnit = Model.UnitsOfMeasurement.DistanceUnit;
    d.MaxTurnRadius = Model.MaxTurnRadius;
    d.TurnRadiusSmoothBy = std::max(1, Model.TurnRadiusSmoothBy);
    d.DeviationHeading = Model.DeviationHeading;
    return d;
}

double TKVO_File_Routines::AskLogRate()
{
    for (;;) {
        const std::optional<QString> text = Host.InputText(
            FileText("IDS_LOGRATE_ERROR2"), FileText("IDS_ENTER_LOGRATE"), QStringLiteral("0.00"));
        if (!text) {
            Notifier().ShowInfo(FileText("IDS_FILELOADABORT"));
            return 0.0;
        }
        const std::optional<double> rate = ParseDouble(QStringView(*text));
        if (rate && *rate > 0.0 && std::isfinite(*rate))
            return *rate;
    }
}

void TKVO_File_Routines::ClearSlotFacts(int slot, bool alsoSlot0)
{
    TFileData &fd = Model.FileData;
    fd.SetFileName(slot, QString());
    fd.SetSampleCount(slot, 0);
    fd.SetFileDate(slot, QString());
    fd.SetFileTime(slot, QString());
    SlotTarvikLayout(slot) = tkn::TTarvikLayout();
    if (alsoSlot0) {
        fd.SetFileName(0, QString());
        fd.SetSampleCount(0, 0);
        SlotTarvikLayout(0) = tkn::TTarvikLayout();
    }
}

void TKVO_File_Routines::AbortLoad(int slot, bool alsoSlot0, bool keepData)
{
    if (!keepData) {
        ClearSlotFacts(slot, alsoSlot0);
        // Only the runs this load was filling are emptied; the other slots keep theirs.
        PutRun(Model, slot, TRunData());
        if (alsoSlot0)
            PutRun(Model, 0, TRunData());
        if (slot == 0)
            Model.FileData.WorkingCopyHoldsMainRun = false;
        if (slot <= 1 || alsoSlot0)
            Model.FileData.MainRunSectionStart.reset();
    }
    Tag = 0;
    Report.clear();
}

bool TKVO_File_Routines::LoadFile(int slot, bool alsoIntoSlot0, bool append, bool recalculate,
                                  bool resetReference)
{
    try {
        return LoadFileUnguarded(slot, alsoIntoSlot0, append, recalculate, resetReference);
    } catch (const std::bad_alloc &) {
        // Past the read (the reader's own failure is handled where it is called): the slot's
        // facts and arrays may no longer agree, so the run being loaded is emptied whole.
        AbortLoad(slot, alsoIntoSlot0, false);
        Notifier().ShowError(FileText("IDS_NOMEMORYTOLOAD").arg(FileInfo.FileName));
        return false;
    }
}

bool TKVO_File_Routines::LoadFileUnguarded(int slot, bool alsoIntoSlot0, bool append,
                                           bool recalculate, bool resetReference)
{
    if (!ValidSlot(slot))
        return false;
    TDecimalSeparatorScope separatorScope(DecimalSeparator());
    Tag = 1;
    BufferOverflowWarned = false;
    TFileData &fd = Model.FileData;

    if (recalculate) {
        TRunData run = TakeRun(Model, slot);
        TReadSettings settings = ReadSettingsFor(slot, TFileKind::Kvo);
        TPassProgress passes = PassCaptions();
        passes.Progress = &Host.Progress();
        RecalculateRun(run, SlotColumnMap[static_cast<size_t>(slot)], settings.Derived, passes);
        PutRun(Model, slot, std::move(run));
        if (alsoIntoSlot0 && slot != 0)
            CopyRun(Model, slot, 0);
        Tag = 0;
        FinishLoad(slot, alsoIntoSlot0);
        return true;
    }

    // A slot without samples has nothing to append to (the report generator may have read its
    // file into the working copy alone): the file is loaded into it, with its rate and name.
    if (append && fd.GetSampleCount(slot) <= 0)
        append = false;

    // Choosing the file.
    if (FileInfo.NamePreset) {
        FileInfo.FileName = FileInfo.PresetDirectory + FileInfo.PresetName;
        FileInfo.Directory = FileInfo.PresetDirectory;
        FileInfo.NamePreset = false;
        FileInfo.Opened = true;
    } else {
        QString filter;
        if (OpenFilterIndex == 1) {
            const uint8_t edition = Model.Constants.Edition;
            const std::vector<const char *> formats = LoggedDataExtensions(edition);
            const QString preferred =
                Model.Options.FileType.compare(QLatin1String(".TKN"), Qt::CaseInsensitive) == 0
                    ? QStringLiteral(".tkn")
                    : QStringLiteral(".kvo");
            filter = FileFilter(formats, edition);
            OpenFilterIndex = formats.front() == preferred ? 1 : 2;
        } else {
            // The circuit-map load has always used the full edition's wording.
            filter = FileFilter({".kvo", ".cir"}, 0);
        }
        const QString chosen = Host.ChooseOpenFile(filter, OpenFilterIndex);
        if (chosen.isEmpty()) {
            Tag = 0;
            return false;
        }
        const QFileInfo info(chosen);
        Model.Options.SetFileType(QLatin1Char('.') + info.suffix().toUpper());
        FileInfo.FileName = info.absoluteFilePath();
        FileInfo.Directory = info.absolutePath() + QLatin1Char('/');
        FileInfo.Opened = true;
    }
    // This load's own file from here to its end: events run during the load, and whatever
    // they do to the shared file information must not rename the run it stores.
    const QString path = FileInfo.FileName;
    const QFileInfo info(path);
    const QString name = info.fileName();
    Report.clear();

    // A type the program writes but cannot read is refused before it is read.
    const TFileKind kind = FileKindOf(path);
    if (kind == TFileKind::Csv) {
        Notifier().ShowError(FileText("IDS_SAVEONLYTYPE") + QLatin1Char(' ') + name);
        Tag = 0;
        return false;
    }

    // Reading: the file is only read, never changed (no attribute is touched); read, not
    // mapped, so that a file another program shortens meanwhile cannot fault us.
    TProgress &progress = Host.Progress();
    TProgressScope readingScope(progress, Caption("IDS_LOADING_INTO_MEMORY", name), 250);
    progress.Step(0, FileText("IDS_PLEASEWAIT"));
    // Only a regular file is read, and only as many bytes as it had when opened: a file that
    // grows meanwhile is read to that size, one that shrinks to its new end. A file larger
    // than the memory that is free is refused before it is read, and a read error refuses the
    // file: a card that fails part-way must not load as a shorter run.
    TFileReadOptions readOptions;
    readOptions.Limit = std::numeric_limits<qint64>::max() / 2;
    readOptions.StopAtOpenedSize = true;
    readOptions.RefuseAboveFreeMemory = true;
    TFileBytes read = ReadFileBounded(path, readOptions);
    switch (read.Error) {
    case TFileReadError::None:
        break;
    case TFileReadError::CannotOpen:
        // Missing or unreadable: the system's reason says which.
        Notifier().ShowError(FileError("IDS_CANT_OPEN", path,
                                       QString::fromLocal8Bit(std::strerror(read.SystemError))));
        SkipSourceUpdate = true;
        Tag = 0;
        return false;
    case TFileReadError::NotRegular:
        Notifier().ShowError(FileText("IDS_INVALID_FILE") + QLatin1Char('\n') + read.Message(path));
        Tag = 0;
        return false;
    case TFileReadError::TooLarge:
    case TFileReadError::ReadFailed:
    case TFileReadError::OutOfMemory:
        Notifier().ShowError(read.Message(path));
        Tag = 0;
        return false;
    }
    QByteArray contents = std::move(read.Bytes);
    FileInfo.FileSize = contents.size();
    const std::string_view bytes(contents.constData(), static_cast<size_t>(contents.size()));

    // A new main run starts from no logger, for its comments to name the one that made it.
    // A file refused before any sample is stored leaves the old run, which is still that
    // run's logger's: its decimals when saved and the report's formulas depend on it.
    const bool mainRun = slot == 1 || alsoIntoSlot0;
    const bool loggerReset = mainRun && !append;
    const uint8_t familyBefore = Model.DAXOType.LoggerFamily;
    const uint8_t engineBefore = Model.DAXOType.GPSEngine;
    const int32_t unitTypeBefore = Model.DAXOType.UnitType;
    // The serial too: the report prints it on every row, and a file naming none must not
    // show the one of the file or logger before it.
    const QString serialBefore = Model.DAXOType.SerialNumber;
    if (loggerReset) {
        Model.DAXOType.SetLoggerFamily(0);
        Model.DAXOType.SetGPSEngine(0);
        Model.DAXOType.SetUnitType(2);
        Model.DAXOType.SetSerialNumber(QString());
    }
    TReadSettings settings = ReadSettingsFor(slot, kind);
    if (append)
        settings.AppendExtras = ExtraChannelsOf(Model, slot);
    TReadCallbacks callbacks;
    callbacks.AskLogRate = [this] { return AskLogRate(); };
    callbacks.ConfirmAppendRate = [](double, double) {
        return Notifier().Ask(FileText("IDS_APPENDLOGRATEERROR"), TQuestionButtons::YesNo,
                              TAnswer::No) == TAnswer::Yes;
    };
    callbacks.Progress = &progress;
    callbacks.PreparingLabel = Caption("IDS_PREPARING", name);
    callbacks.ProgressLabel = Caption("IDS_LOADING", name);
    callbacks.PassCaptions = PassCaptions();
    callbacks.TruncatedRecord = FileText("IDS_TRUNCATEDRECORD");
    // The run this load replaces is freed once the file has proved to hold samples, before the
    // new arrays are filled, so that a load into an occupied slot needs no more memory than
    // the first; until then a failing file leaves it as it was.
    bool released = false;
    auto keepLogger = [&] {
        if (!loggerReset || released)
            return;
        // The unit type first: the family and engine setters work out the timing from it.
        Model.DAXOType.SetUnitType(unitTypeBefore);
        Model.DAXOType.SetGPSEngine(engineBefore);
        Model.DAXOType.SetLoggerFamily(familyBefore);
        Model.DAXOType.SetSerialNumber(serialBefore);
    };
    callbacks.ReleaseOldRun = [&] {
        released = true;
        PutRun(Model, slot, TRunData());
        fd.SetSampleCount(slot, 0);
        if (slot == 0)
            fd.WorkingCopyHoldsMainRun = false;
        if (slot <= 1 || alsoIntoSlot0)
            fd.MainRunSectionStart.reset();
        if (alsoIntoSlot0 && slot != 0) {
            PutRun(Model, 0, TRunData());
            fd.SetSampleCount(0, 0);
        }
    };

    TRunData existing;
    if (append) {
        existing = TakeRun(Model, slot);
        existing.SampleCount = fd.GetSampleCount(slot);
        existing.LogRate = fd.GetLogRate(slot);
    }
    TReadResult result;
    try {
        result = ReadLoggedData(bytes, settings, callbacks, append ? &existing : nullptr);
    } catch (const std::bad_alloc &) {
        contents = QByteArray();
        QString text = FileText("IDS_NOMEMORYTOLOAD").arg(path);
        if (append) {
            PutRun(Model, slot, std::move(existing)); // the reader handed it back
        } else if (released) {
            // The run it was to replace had been freed to make room for the new one.
            AbortLoad(slot, alsoIntoSlot0, false);
            text += QLatin1Char('\n') + FileText("IDS_OLDRUNFREED");
        }
        keepLogger();
        Notifier().ShowError(text);
        Tag = 0;
        return false;
    }
    // The run is built; the file's bytes are not needed any more, their memory is for the
    // next file loaded.
    RecycleFileBytes(std::move(contents));

    if (result.Status != TReadStatus::Ok) {
        // A failed append gives the slot its run back as it was (the reader hands it back).
        if (append)
            PutRun(Model, slot, std::move(existing));
        switch (result.Status) {
        case TReadStatus::InvalidFile:
        case TReadStatus::NoData: {
            QString text = FileText("IDS_INVALID_FILE");
            if (result.Status == TReadStatus::NoData)
                text += QLatin1Char('\n') + FileText("IDS_NODATAINFILE");
            // A file that is not a logged-data file leaves the slot as it was.
            keepLogger();
            Notifier().ShowError(text);
            break;
        }
        case TReadStatus::Abandoned:
        case TReadStatus::Cancelled:
        case TReadStatus::Ok:
            // Cancel on the rate question or the progress before any sample of this file was
            // stored says "not this file": the run it was to replace is still whole.
            if (!append && !released) {
                keepLogger();
                AbortLoad(slot, alsoIntoSlot0, true);
            } else {
                AbortLoad(slot, alsoIntoSlot0, append);
            }
            break;
        }
        Tag = 0;
        return false;
    }

    if (result.BufferOverflows > 0) {
        BufferOverflowWarned = true;
        Notifier().ShowWarning(FileText("IDS_BUFFEROVERFLOW"));
    }
    FileInfo.FileName = path;
    FileInfo.Directory = info.absolutePath() + QLatin1Char('/');
    ApplyLoad(slot, alsoIntoSlot0, append, result, path);
    if (slot == 0 || alsoIntoSlot0)
        SetReferenceFromSlot0(resetReference, path);
    WriteReport(slot, result, path);
    Tag = 0;

    if (kind != TFileKind::Cir && result.TimeErrors != 0) {
        const uint8_t edition = Model.Constants.Edition;
        Notifier().ShowInfo(
            FileText("IDS_SATSDROPOUTWARNING") + QLatin1Char('\n') +
            FileText(edition == 1 || edition == 2 ? "IDS_USEFILEREPAIR" : "IDS_REPAIRWITHKALMAN"));
    }
    FinishLoad(slot, alsoIntoSlot0);
    return true;
}

void TKVO_File_Routines::FinishLoad(int slot, bool alsoIntoSlot0)
{
    // An open smoother shows the statistics of the run just loaded or recalculated.
    if (Graph && Graph->KalmanFilter)
        Graph->KalmanFilter->ShowFileStatistics();
    // The body angles are made from the working copy into it and the main run: a compare run
    // or a circuit map loaded beside them has changed neither, and a second pair of angles
    // would take two more extra channels of the main run.
    const bool loggerSlots = slot == 0 || slot == 1 || alsoIntoSlot0;
    if (loggerSlots && Model.Options.AutoGenerateBodyAngle && OnBodyAngleChannels)
        OnBodyAngleChannels();
}

void TKVO_File_Routines::ApplyLoad(int slot, bool alsoIntoSlot0, bool append, TReadResult &result,
                                   const QString &path)
{
    TFileData &fd = Model.FileData;
    const TSectionScan &scan = result.Scan;
    const bool loggerSlot = slot == 0 || slot == 1;

    // Facts of the text part: only a load that succeeded replaces the slot's own.
    fd.SetFileDate(slot, scan.FileDate);
    fd.SetFileTime(slot, scan.FileTime);
    fd.GetComments(slot) = result.Comments;
    SaveComments = result.Comments;
    SaveCommentsSlot = slot;
    fd.SetTrackOffsetX(slot, scan.TrackOffsetX.value_or(0.0));
    fd.SetTrackOffsetY(slot, scan.TrackOffsetY.value_or(0.0));
    fd.SetColumnCount(static_cast<uint8_t>(std::clamp(scan.Header.ColumnCount, 0, 255)));
    if (loggerSlot) {
        // The count goes with the names: both are the main run's and its working copy's. A
        // compare run's would cut the main run's extras from its next save and hand a new
        // maths or body-angle channel one of them to overwrite. A file read into the working
        // copy alone (the report's) leaves the main run behind, which keeps its own aside.
        const TExtraLabels &extras = result.Extras;
        if (slot == 0)
            KeepMainRunExtras(Model);
        else
            fd.ForgetMainRunExtras();
        fd.SetExtraChannelCount(
            static_cast<uint8_t>(std::min<qsizetype>(extras.Names.size(), ExtraChannels)));
        for (int e = 1; e <= ExtraChannels; ++e) {
            if (TCANChannelData *c = Model.CANChannel(FirstCANChannelId + e - 1)) {
                c->SetName(extras.Names.value(e - 1));
                c->SetUnits(extras.Units.value(e - 1));
            }
        }
        TDAXOType &logger = Model.DAXOType;
        logger.SetFirmwareRevision(scan.Logger.FirmwareRevision.value_or(-1));
        if (scan.Logger.LoggerFamily)
            logger.SetLoggerFamily(*scan.Logger.LoggerFamily);
        if (scan.Logger.UnitType)
            logger.SetUnitType(*scan.Logger.UnitType);
        if (scan.Logger.GPSEngine)
            logger.SetGPSEngine(*scan.Logger.GPSEngine);
        if (scan.Logger.SerialNumber)
            logger.SetSerialNumber(*scan.Logger.SerialNumber);
        if (scan.Logger.GPSFirmware)
            logger.SetGPSFirmware(*scan.Logger.GPSFirmware);
    } else if (ValidSlot(slot)) {
        // Cut as the main run's are, so that a file saves alike from either kind of slot.
        fd.CompareExtraNames[static_cast<size_t>(slot)] = result.Extras.Names;
        fd.CompareExtraUnits[static_cast<size_t>(slot)] = result.Extras.Units;
    }
    Model.UnitsOfMeasurement.SetVelocityFactor(scan.Header.VelocityFactor);
    Model.UnitsOfMeasurement.SetVerticalVelocityFactor(scan.Header.VerticalVelocityFactor);
    Model.UnitsOfMeasurement.SetHeightFactor(scan.Header.HeightFactor);
    // The slot's own: a compare run read later must not lend the main run its widths.
    tkn::TTarvikLayout &layout = SlotTarvikLayout(slot);
    if (FileKindOf(path) == TFileKind::Tkn) {
        if (append)
            JoinTarvikLayout(layout, result.Layout);
        else
            layout = result.Layout;
    } else if (!append) {
        layout = tkn::TTarvikLayout();
    }

    FileInfo.BadLines = result.BadLines;
    FileInfo.TimeErrors = result.TimeErrors;
    FileInfo.RunBreaks = result.RunBreaks;
    FileInfo.BufferOverflows = result.BufferOverflows;
    FileInfo.Dropouts = result.Dropouts;
    FileInfo.ColumnMap = scan.Header.Map;
    if (FileInfo.ColumnMap.RawYawColumn >= 0 && !FileInfo.ColumnMap.HasColumn(ChYawRate))
        FileInfo.ColumnMap.Column[ChYawRate] = 0;
    if (FileInfo.ColumnMap.RawLatAccColumn >= 0 && !FileInfo.ColumnMap.HasColumn(ChLatAccYaw))
        FileInfo.ColumnMap.Column[ChLatAccYaw] = 0;
    SlotColumnMap[static_cast<size_t>(slot)] = FileInfo.ColumnMap;
    if (alsoIntoSlot0)
        SlotColumnMap[0] = FileInfo.ColumnMap;

    const int count = result.Run.SampleCount;
    if (!append) {
        const QFileInfo info(path);
        fd.SetFileName(slot, info.fileName());
        fd.SetFilePath(slot, path);
        if (alsoIntoSlot0)
            fd.LoadReport.clear();
        fd.SetLogRate(slot, result.LogRate);
        if (alsoIntoSlot0)
            Model.DAXOType.SetLogRate(result.LogRate);
    }
    PutRun(Model, slot, std::move(result.Run));
    fd.SetSampleCount(slot, count);
    // Appended to as well: the main run has none of the samples added.
    if (slot == 0)
        fd.WorkingCopyHoldsMainRun = false;
    if (slot <= 1 || alsoIntoSlot0)
        fd.MainRunSectionStart.reset();
    if (alsoIntoSlot0 && slot != 0) {
        CopyRun(Model, slot, 0);
        fd.SetSampleCount(0, count);
        // Appended to as well: the working copy may have held a file the report read, and
        // the summary, the report and a section graphed from it go by these.
        fd.SetFileName(0, fd.FileName[static_cast<size_t>(slot)]);
        fd.SetFilePath(0, fd.FilePath[static_cast<size_t>(slot)]);
        fd.SetLogRate(0, fd.GetLogRate(slot));
        fd.SetFileDate(0, scan.FileDate);
        fd.SetFileTime(0, scan.FileTime);
        fd.SetTrackOffsetX(0, fd.GetTrackOffsetX(slot));
        fd.SetTrackOffsetY(0, fd.GetTrackOffsetY(slot));
        // The file summary shows slot 0's comment lines, and a repair or a Kalman run copies
        // them onto the main run: an earlier file's would be saved with this one.
        fd.GetComments(0) = fd.GetComments(slot);
    }
}

void TKVO_File_Routines::SetReferenceFromSlot0(bool resetReference, const QString &path)
{
    TFileData &fd = Model.FileData;
    if (!fd.FileName[0].isEmpty()) {
        fd.SetLastFileName(path);
        TMessageHub::Instance().Send(WM_REWINDFILE);
    } else {
        fd.SetLastFileName(QString());
    }
    if (resetReference)
        Model.SplitInfo.ReferenceSet = 0;
    if (!resetReference && Model.SplitInfo.ReferenceSet)
        return;
    const auto &lat = Model.StandardChannel.Latitude.Values[0];
    const auto &lon = Model.StandardChannel.Longitude.Values[0];
    const size_t n =
        std::min({lat.size(), lon.size(), static_cast<size_t>(std::max(fd.GetSampleCount(0), 0))});
    for (size_t i = 0; i < n; ++i) {
        if (lat[i] != 0.0 && lon[i] != 0.0) {
            if (SetLatLongReference)
                SetLatLongReference(lat[i], lon[i]);
            if (OnRefreshSplitDisplays)
                OnRefreshSplitDisplays();
            const uint8_t edition = Model.Constants.Edition;
            if ((edition == 1 || edition == 2) && Graph)
                Graph->RefreshSectorMarkers();
            break;
        }
    }
}

void TKVO_File_Routines::WriteReport(int slot, const TReadResult &result, const QString &path)
{
    TLoadReportInput in;
    in.Slot = slot;
    const QFileInfo info(path);
    in.FileName = info.fileName();
    in.Folder = info.absolutePath();
    in.FileSize = FileInfo.FileSize;
    in.LogRate = Model.FileData.GetLogRate(slot);
    in.HasTimeColumn = result.HasTimeColumn;
    const int count = Model.FileData.GetSampleCount(slot);
    in.RunTime = Model.StandardChannel.RunTime.GetValue(slot, count - 1);
    in.Columns = result.Scan.Header.ColumnCount;
    in.ExtraChannels = result.ExtraColumnsLoaded;
    in.Samples = count;
    in.Dropouts = result.Dropouts;
    in.TimeErrors = result.TimeErrors;
    in.BadLines = result.BadLines;
    in.BufferOverflows = result.BufferOverflows;
    in.RunBreaks = result.RunBreaks;
    in.ErrorList = result.ErrorList();
    in.ErrorCount = result.WarningCount;
    in.DecimalSeparator = result.DecimalSeparator;
    in.Language = Language();
    Report = BuildLoadReport(in);
    Model.FileData.LoadReport = Report;
}

// ---- Saving ---------------------------------------------------------------------------------

void TKVO_File_Routines::SelectFromPresence(int slot, int presenceSlot, bool allChannels)
{
    auto has = [&](int id, int s) { return Model.GetChannelSampleCount(id, s) > 0; };
    Selection = TSaveSelection();
    const std::pair<TSaveBox, int> measured[] = {{BoxSats, ChSatellites},
                                                 {BoxTime, ChTime},
                                                 {BoxLat, ChLatitude},
                                                 {BoxLong, ChLongitude},
                                                 {BoxVel, ChSpeed},
                                                 {BoxHead, ChHeading},
                                                 {BoxHeight, ChHeight},
                                                 {BoxZVel, ChVerticalVelocity},
                                                 {BoxGPSLongacc, ChGPSLongAcc},
                                                 {BoxGPSLatacc, ChGPSLatAcc},
                                                 {BoxGlonassSats, ChGlonassSats},
                                                 {BoxGPSSats, ChGPSSats},
                                                 {BoxYaw, ChYawRate},
                                                 {BoxLataccYaw, ChLatAccYaw},
                                                 {BoxYaw2, ChYawRate2},
                                                 {BoxLataccYaw2, ChLatAccYaw2},
                                                 {BoxEvent1, ChEventTime}};
    for (const auto &[box, id] : measured)
        Selection.Box[box] = has(id, allChannels ? slot : presenceSlot);
    Selection.Box[BoxVelQuality] = has(ChSpeedQuality, slot);
    const int unitType = Model.DAXOType.UnitType;
    if (allChannels) {
        Selection.Box[BoxEvent1] = false;
        Selection.Box[BoxSlip] = has(ChSlipAngle, slot);
        for (const auto &[box, id] : {std::pair{BoxDist, int(ChDistance)},
                                      {BoxIncTime, int(ChRunTime)},
                                      {BoxLongG, int(ChLongAcc)},
                                      {BoxLatG, int(ChLatAcc)},
                                      {BoxTurnRadius, int(ChRadiusOfTurn)},
                                      {BoxCentreLineDeviation, int(ChCentreLineDeviation)},
                                      {BoxSolutionType, int(ChSolutionType)},
                                      {BoxRMSErrPos, int(ChRMSError)}})
            Selection.Box[box] = has(id, slot);
        RelHeightVisible = false;
    } else {
        Selection.Box[BoxSlip] = unitType == 34 || unitType == 41 || unitType == 58;
        RelHeightVisible = has(ChRelativeHeight, presenceSlot);
    }
    const int extras = ExtraCountOf(Model, slot);
    TExtraTexts units;
    ExtraLabelsOf(Model, slot, ExtraNames, units);
    for (int e = 1; e <= ExtraChannels; ++e) {
        ExtraVisible[static_cast<size_t>(e)] = e <= extras;
        Selection.Extra[static_cast<size_t>(e)] =
            allChannels && e <= extras && has(FirstCANChannelId + e - 1, slot);
    }
}

QString TKVO_File_Routines::SaveExtensionOf(int slot) const
{
    QString extension =
        QFileInfo(Model.FileData.FileName[static_cast<size_t>(std::clamp(slot, 0, 4))])
            .suffix()
            .toLower();
    extension = QLatin1Char('.') + extension;
    if (extension.contains(QLatin1String(" (")))
        extension.truncate(4);
    return extension;
}

bool TKVO_File_Routines::WritesAtOnce(int slot) const
{
    const TFileFormat *format = FileFormatOf(SaveExtensionOf(slot));
    return format && format->Writer == TFormatCodec::Tarvik;
}

bool TKVO_File_Routines::ShowSavePanel(int slot, int presenceSlot, int firstSample, int lastSample)
{
    FirstSample = firstSample;
    LastSample = lastSample;
    if (Model.FileData.GetSampleCount(slot) <= 0) {
        Notifier().ShowInfo(FileText("IDS_NORUNDATA"));
        return false;
    }
    if (WritesAtOnce(slot)) {
        WriteTarvikFile(slot, presenceSlot, firstSample, SaveExtensionOf(slot), lastSample);
        return false;
    }
    SelectFromPresence(slot, presenceSlot, false);
    SaveSlot = slot;
    SaveComments = Model.FileData.GetComments(slot);
    SaveCommentsSlot = slot;
    Tag = 3;
    return true;
}

bool TKVO_File_Routines::SaveAllChannels(int slot, const QString &fileName)
{
    SelectFromPresence(slot, slot, true);
    // The comments of the run being saved, never those left from an earlier load or panel.
    SaveComments = Model.FileData.GetComments(slot);
    SaveCommentsSlot = slot;
    return WriteRun(slot, fileName);
}

bool TKVO_File_Routines::WriteRun(int slot, const QString &fileName)
{
    SaveCancelled = false;
    if (!ValidSlot(slot))
        return false;
    const bool video = fileName == QLatin1String("CORVANEEXPORT");
    QString path = fileName;
    if (fileName.isEmpty() || video) {
        const QString filter = video
                                   ? FileFilter({".csv"}, Model.Constants.Edition)
                                   : FileFilter({".kvo", ".cir", ".csv"}, Model.Constants.Edition);
        path = Host.ChooseSaveFile(filter, video ? QStringLiteral("csv") : QStringLiteral("kvo"),
                                   SaveProposal(CurrentFilePath(Model.FileData, slot)));
        if (path.isEmpty())
            return false;
        if (QFileInfo::exists(path) &&
            Notifier().Ask(path + QLatin1Char(' ') + FileText("IDS_FILEEXISTS") +
                               QLatin1Char('\n') + FileText("IDS_REPLACEQUERY"),
                           TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
            return false;
    }
    // The export shows no save panel, and a page filled for another run (or never filled) is
    // not this run's: both write the run's own lines. The export leaves the page alone.
    TFileData &fd = Model.FileData;
    QStringList exportComments;
    if (video) {
        exportComments = fd.GetComments(slot);
    } else if (SaveCommentsSlot != slot) {
        SaveComments = fd.GetComments(slot);
        SaveCommentsSlot = slot;
    }
    QStringList &comments = video ? exportComments : SaveComments;
    // A page the user emptied still holds one empty line.
    QStringList defaults;
    if (std::all_of(comments.cbegin(), comments.cend(),
                    [](const QString &line) { return line.trimmed().isEmpty(); })) {
        defaults =
            DefaultComments(fd.GetLogRate(slot), Model.VersionInfo.ProgramVersion,
                            Model.UnitsOfMeasurement.DistanceUnitName(Model.Options.Language),
                            fd.GetTrackOffsetX(slot), fd.GetTrackOffsetY(slot), DecimalSeparator());
        comments = defaults;
    }
    const bool saved = CommitSave(slot, path, nullptr, &Selection, video, &comments);
    // The run takes the default lines only once a file holds them: a save that fails or is
    // cancelled leaves the run as it was. An export is a copy for other software and never
    // changes the run: lines it gave the run would be saved with it and read back later as
    // the logger's own.
    if (saved && !video && !defaults.isEmpty())
        fd.GetComments(slot) = defaults;
    return saved;
}

bool TKVO_File_Routines::CommitSave(int slot, const QString &path,
                                    const tkn::TTarvikWriteInput *tarvik,
                                    const TSaveSelection *selection, bool videoExport,
                                    QStringList *comments)
{
    TSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        Notifier().ShowError(FileError("IDS_CANTCREATE", path, file.errorString()));
        return false;
    }
    Tag = 2;
    if (OnSavingStarts)
        OnSavingStarts();
    TWriteCallbacks callbacks;
    callbacks.Progress = &Host.Progress();
    callbacks.ProgressLabel = FileText("IDS_SAVINGFILE");
    callbacks.LinesSaved = FileText("IDS_LINES_SAVED");
    callbacks.ConfirmCancel = [] {
        return Notifier().Ask(FileText("IDS_QUITLOAD"), TQuestionButtons::YesNo, TAnswer::No) ==
               TAnswer::Yes;
    };
    TWriteStatus status = TWriteStatus::Ok;
    if (tarvik) {
        status = tkn::WriteTarvikFile(file, *tarvik, callbacks);
    } else {
        TFileData &fd = Model.FileData;
        QDateTime now = Now();
        const QTime t = now.time();
        now.setTime(QTime(t.hour(), t.minute(), t.second() - t.second() % 2));
        TWriteSettings s;
        s.Kind = FileKindOf(path);
        s.VideoExport = videoExport;
        s.Units.SpeedUnit = Model.UnitsOfMeasurement.SpeedUnit;
        s.Units.DistanceUnit = Model.UnitsOfMeasurement.DistanceUnit;
        s.LoggerFamily = Model.DAXOType.LoggerFamily;
        s.UnitType = Model.DAXOType.UnitType;
        s.DecimalSeparator = DecimalSeparator();
        s.DateText = now.toString(QStringLiteral("dd/MM/yyyy"));
        s.TimeText = now.toString(QStringLiteral("hh:mm:ss"));
        s.DegreesText = FileText("IDS_DEGREES");
        s.First = FirstSample;
        s.Last = LastSample;
        const QString stamp =
            SecurityStamp(now, static_cast<uint8_t>(Model.Constants.StampIdentification & 0xFF),
                          static_cast<uint16_t>(Model.Constants.CRCPolynomial));
        const double rate = fd.GetLogRate(slot);
        if (rate > 0.0)
            SetLogRateComment(*comments, rate, LogRateComment(rate, s.DecimalSeparator));
        const QString distanceUnitName =
            Model.UnitsOfMeasurement.DistanceUnitName(Model.Options.Language);
        double offsetX = fd.GetTrackOffsetX(slot), offsetY = fd.GetTrackOffsetY(slot);
        // A file's offsets align it as a compare run. The main run and its working copy are
        // never moved by them and hold none, but a save of them must hand the file's on, or
        // the file is out of line the next time it is compared. A move of the run would win.
        if ((slot == 0 || slot == 1) && offsetX == 0.0 && offsetY == 0.0) {
            if (const auto kept = TrackOffsetsOfComments(
                    *comments, Model.UnitsOfMeasurement.DistanceUnit, distanceUnitName)) {
                offsetX = kept->first;
                offsetY = kept->second;
            }
        }
        *comments = PrepareSaveComments(*comments, stamp, distanceUnitName, offsetX, offsetY,
                                        s.DecimalSeparator);
        s.Comments = *comments;
        ExtraLabelsOf(Model, slot, s.ExtraNames, s.ExtraUnits);
        TSaveSelection sel = *selection;
        for (int e = 1; e <= ExtraChannels; ++e)
            sel.Extra[static_cast<size_t>(e)] =
                sel.Extra[static_cast<size_t>(e)] && ExtraVisible[static_cast<size_t>(e)];
        if (!RelHeightVisible)
            sel.Box[BoxRelHeight] = false;
        TRunData run = TakeRun(Model, slot);
        status = WriteRunText(file, run, sel, s, callbacks);
        PutRun(Model, slot, std::move(run));
    }
    if (status == TWriteStatus::Cancelled) {
        SaveCancelled = true;
        file.cancelWriting();
        Tag = 0;
        return false;
    }
    const bool ok = status == TWriteStatus::Ok;
    if (!ok || !file.commit()) {
        // A full disk or a lost device: the old file stays, and the user learns why.
        const QString reason = file.errorString();
        qCWarning(lcFileRoutines) << "could not save" << path << reason;
        file.cancelWriting();
        Notifier().ShowError(FileError("IDS_CANTCREATE", path, reason));
        Tag = 0;
        return false;
    }
    Tag = 0;
    // Only a completed save of the whole run renames it. A part of it (a report test saved from
    // the working copy) leaves the run its name: it still holds the whole file, and the sections
    // graphed from it later are named after that file.
    const TFileKind kind = FileKindOf(path);
    const bool part = FirstSample >= 0 && LastSample >= 0 &&
                      (FirstSample > 0 || LastSample < Model.FileData.GetSampleCount(slot) - 1);
    if (kind != TFileKind::Csv && kind != TFileKind::Cir && !part) {
        const QFileInfo info(path);
        TFileData &fd = Model.FileData;
        fd.SetFileName(slot, info.fileName());
        fd.SetFilePath(slot, info.absoluteFilePath());
        // A working copy holding a file the report read keeps its name: the report reads
        // that file again by this name for a section it graphs or saves. So does one whose
        // main run is a section of it (a report test graphed as the main run): it still holds
        // the whole file, which the saved one does not.
        const bool wholeWorkingCopy =
            !fd.MainRunSectionStart ||
            (*fd.MainRunSectionStart == 0 && fd.GetSampleCount(1) == fd.GetSampleCount(0));
        if (slot == 1 && fd.WorkingCopyHoldsMainRun && wholeWorkingCopy) {
            fd.SetFileName(0, info.fileName());
            fd.SetLastFileName(info.absoluteFilePath());
        }
        // An open data grid shows the slot's new name in its header.
        if (Graph && Graph->Grid)
            Graph->Grid->SetHeaderCell(slot + 1, fd.FileName[static_cast<size_t>(slot)]);
        if (OnSlotFileNameChanged)
            OnSlotFileNameChanged(slot);
    }
    return true;
}

bool TKVO_File_Routines::WriteTarvikFile(int slot, int presenceSlot, int firstSample,
                                         const QString &extension, int lastSample)
{
    Q_UNUSED(presenceSlot);
    SaveCancelled = false;
    // Saving a drift-logger file speaks that logger's wording in every edition.
    constexpr int DriftWording = 1;
    const QByteArray binary = extension.toLatin1();
    const QString filter = FileFilter({binary.constData(), ".kvo", ".cir", ".csv"}, DriftWording);
    const QString path = Host.ChooseSaveFile(filter, extension.mid(1),
                                             SaveProposal(CurrentFilePath(Model.FileData, slot)));
    if (path.isEmpty())
        return false;
    if (QFileInfo::exists(path) &&
        Notifier().Ask(path + QLatin1Char(' ') + FileText("IDS_FILEEXISTS") + QLatin1Char('\n') +
                           FileText("IDS_REPLACEQUERY"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return false;
    if (QLatin1Char('.') + QFileInfo(path).suffix().toLower() != extension) {
        FirstSample = firstSample;
        LastSample = lastSample;
        return SaveAllChannels(slot, path);
    }
    QDateTime now = Now();
    const QTime t = now.time();
    now.setTime(QTime(t.hour(), t.minute(), t.second() - t.second() % 2));
    tkn::TTarvikWriteInput in;
    // The run being saved decides, as it does for the extra channels: a compare run saved
    // beside a main run that differs would otherwise lose its vertical speed or gain zeros.
    in.WriteVertSpeed = Model.GetChannelSampleCount(ChVerticalVelocity, slot) > 0;
    TRunData run = TakeRun(Model, slot);
    in.Run = &run;
    in.Layout = &SlotTarvikLayout(slot);
    in.First = firstSample < 0 || lastSample < 0 ? 0 : firstSample;
    in.Last = firstSample < 0 || lastSample < 0 ? -1 : lastSample;
    in.DateText = now.toString(QStringLiteral("dd/MM/yyyy"));
    in.TimeText = now.toString(QStringLiteral("hh:mm:ss"));
    in.Comments = Model.FileData.GetComments(slot);
    ExtraLabelsOf(Model, slot, in.ExtraNames, in.ExtraUnits);
    in.LoggerFamily = Model.DAXOType.LoggerFamily;
    in.Units.SpeedUnit = Model.UnitsOfMeasurement.SpeedUnit;
    in.Units.DistanceUnit = Model.UnitsOfMeasurement.DistanceUnit;
    in.Polynomial = static_cast<uint16_t>(Model.Constants.RecordPolynomial);
    const bool saved = CommitSave(slot, path, &in, nullptr, false, nullptr);
    PutRun(Model, slot, std::move(run));
    return saved;
}

bool TKVO_File_Routines::CopyRangeToSlot(int firstSample, int lastSample, int slot)
{
    TFileData &fd = Model.FileData;
    const int available = fd.GetSampleCount(0);
    firstSample = std::max(firstSample, 0);
    lastSample = std::min(lastSample, available - 1);
    if (!ValidSlot(slot) || slot == 0 || lastSample < firstSample)
        return false;
    Tag = 1;
    const QString name = fd.FileName[0];
    TProgress &progress = Host.Progress();
    {
        TProgressScope preparing(progress, Caption("IDS_PREPARING", name), 250);
        progress.Step(0, FileText("IDS_PLEASEWAIT"));
        progress.Step(30);
        progress.Step(250);
    }
    const int count = lastSample - firstSample + 1;
    TRunData run;
    run.SampleCount = count;
    run.LogRate = fd.GetLogRate(0);
    const size_t size = static_cast<size_t>(count) + 5;
    const size_t from = static_cast<size_t>(firstSample);
    const size_t n = static_cast<size_t>(count);

    // The slot's arrays: one per channel that slot 0 holds, filled block by block so that the
    // progress moves with the samples copied.
    struct TCopy {
        std::function<void(size_t begin, size_t end)> Fill;
    };
    std::vector<TCopy> copies;
    auto plan = [&](const auto *src, auto &dst) {
        if (!src || src->empty())
            return;
        std::vector<typename std::decay_t<decltype(*src)>::value_type> &out = dst.Mutable();
        out.assign(size, {});
        copies.push_back({[src, &out, from](size_t begin, size_t end) {
            const auto &in = std::as_const(*src);
            for (size_t k = begin; k < end && from + k < in.size(); ++k)
                out[k] = in[from + k];
        }});
    };
    for (int id : StandardIds()) {
        const TModelArrays a = ArraysOf(Model, id, 0);
        const auto i = static_cast<size_t>(id);
        plan(a.D, run.D[i]);
        plan(a.F, run.F[i]);
        plan(a.B, run.B[i]);
    }
    for (int e = 1; e <= ExtraChannels; ++e) {
        if (TCANChannelData *c = Model.CANChannel(FirstCANChannelId + e - 1))
            plan(&c->Values[0], run.Extra[static_cast<size_t>(e)]);
    }
    {
        TProgressScope loading(progress, Caption("IDS_LOADING", name), count);
        const QString linesLoaded = FileText("IDS_LINES_LOADED");
        constexpr size_t Block = 1024;
        for (size_t begin = 0; begin < n; begin += Block) {
            progress.Step(static_cast<qint64>(begin),
                          QStringLiteral("%1 %2 / %3").arg(linesLoaded).arg(begin).arg(count));
            const size_t end = std::min(n, begin + Block);
            for (const TCopy &c : copies)
                c.Fill(begin, end);
        }
    }
    StartSectionAtZero(run, n);
    PutRun(Model, slot, std::move(run));
    if (slot >= 2) {
        // The copy's extra channels are the working copy's, under their names of now.
        TExtraTexts names, units;
        ExtraLabelsOf(Model, 0, names, units);
        QStringList &copyNames = fd.CompareExtraNames[static_cast<size_t>(slot)];
        QStringList &copyUnits = fd.CompareExtraUnits[static_cast<size_t>(slot)];
        copyNames = QStringList(names.cbegin() + 1, names.cend());
        copyUnits = QStringList(units.cbegin() + 1, units.cend());
    }
    fd.SetSampleCount(slot, count);
    if (slot == 1) {
        fd.WorkingCopyHoldsMainRun = true; // a section of it
        fd.MainRunSectionStart = firstSample;
        fd.ForgetMainRunExtras();
    }
    fd.SetLogRate(slot, fd.GetLogRate(0));
    fd.SetFileName(slot, fd.FileName[0]);
    // The copy is a run of the working copy's file, whatever file the slot held before: the
    // map places a compare run by its offsets, and a save writes its comment lines. The
    // working copy holds them in every case, also when the report loaded a file into it alone.
    fd.SetFileDate(slot, fd.FileDate[0]);
    fd.SetFileTime(slot, fd.FileTime[0]);
    fd.SetTrackOffsetX(slot, fd.GetTrackOffsetX(0));
    fd.SetTrackOffsetY(slot, fd.GetTrackOffsetY(0));
    fd.GetComments(slot) = fd.GetComments(0);
    // A save page filled for the slot's earlier run follows the run, as after a load.
    if (SaveCommentsSlot == slot)
        SaveComments = fd.GetComments(slot);
    SlotColumnMap[static_cast<size_t>(slot)] = SlotColumnMap[0];
    SlotTarvikLayout(slot) = SlotTarvikLayout(0);
    Tag = 0;
    return true;
}

void TKVO_File_Routines::MarkAbsentColumns()
{
    TVar_To_Load &map = FileInfo.ColumnMap;
    auto empty = [&](int id) { return Model.GetChannelSampleCount(id, 0) == 0; };
    for (int id : StandardIds()) {
        if (empty(id))
            map.Column[static_cast<size_t>(id)] = -1;
    }
    if (empty(ChYawRate))
        map.RawYawColumn = -1;
    if (empty(ChLatAccYaw))
        map.RawLatAccColumn = -1;
    if (empty(ChAbsoluteHeading)) {
        map.Column[ChYawRate] = -1;
        map.Column[ChSlipAngle] = -1;
    }
    for (int e = 1; e <= ExtraChannels; ++e) {
        if (Model.GetChannelSampleCount(FirstCANChannelId + e - 1, 0) == 0)
            map.ExtraColumn[static_cast<size_t>(e)] = -1;
    }
}

void TKVO_File_Routines::SizeRunChannels(int slot, bool alsoSlot0, int count, bool keepExisting)
{
    if (!ValidSlot(slot))
        return;
    count = std::max(count, 0);
    TFileData &fd = Model.FileData;
    if (count == 0) {
        fd.SetFileName(slot, QString());
        fd.SetSampleCount(slot, 0);
        if (alsoSlot0) {
            fd.SetFileName(0, QString());
            fd.SetSampleCount(0, 0);
        }
    }
    // A run sized afresh was not read from a drift-logger file (a RAM download, or none).
    if (!keepExisting) {
        SlotTarvikLayout(slot) = tkn::TTarvikLayout();
        if (alsoSlot0)
            SlotTarvikLayout(0) = tkn::TTarvikLayout();
    }
    const size_t size = count == 0 ? 0 : static_cast<size_t>(count) + 5;
    auto size1 = [&](int s) {
        // A new run starts from empty arrays: resized, the old ones would keep the previous
        // run's samples (its trigger marks among them) in every entry the new run does not set.
        TRunData run = keepExisting ? TakeRun(Model, s) : TRunData();
        SizeRunArrays(run, FileInfo.ColumnMap, size, keepExisting);
        PutRun(Model, s, std::move(run));
    };
    if (alsoSlot0 && slot != 0)
        size1(0);
    size1(slot);
}

void TKVO_File_Routines::ClearRunSlots()
{
    AllocateRunChannels(1, true, 0);
    for (int slot = 2; slot <= 4; ++slot)
        AllocateRunChannels(slot, false, 0);
}
