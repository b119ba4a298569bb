#pragma once
// The facts of the run in each file slot (0..4): names, sample count, log rate, track offsets,
// date and time, comment lines; plus the last file-information report. A slot outside 0..4
// reads 0 or an empty text and a write there is dropped.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

#include "core/model/Channels.h"

class TFileData
{
public:
    uint8_t ColumnCount = 0;
    uint8_t ExtraChannelCount = 0;
    std::array<QString, SlotCount> FileName;
    std::array<QString, SlotCount> FilePath;
    QString LastFileName;
    std::array<int32_t, SlotCount> SampleCount{};
    std::array<double, SlotCount> LogRate{};
    std::array<double, SlotCount> TrackOffsetX{};
    std::array<double, SlotCount> TrackOffsetY{};
    std::array<QString, SlotCount> FileDate;
    std::array<QString, SlotCount> FileTime;
    std::array<QStringList, SlotCount> Comments;
    // A compare run's (slots 2..4) extra-channel names and units, entry e - 1 for channel e.
    // The main run and the working copy keep theirs in the extra channels themselves, which
    // the graph and the maths channels rename; a compare run's must not take those.
    // Entry 1 holds the main run's own, as many as it counts, while MainRunExtrasApart.
    std::array<QStringList, SlotCount> CompareExtraNames, CompareExtraUnits;
    QStringList LoadReport;
    // False once a file was read into the working copy (slot 0) on its own, as the report
    // generator reads its runs: the main run (slot 1) is then another file, and nothing worked
    // out from the working copy may be given to it. True again once the two are one run: a
    // main-run load, a copy of either into the other, a section of it taken as the main run.
    bool WorkingCopyHoldsMainRun = true;
    // The working copy's sample that the main run starts at when the main run is a report
    // section copied from it; nullopt while the main run is the working copy. Kept with the
    // runs, not the graph: a cut or a repair of the section after the graph was closed and
    // opened again must still find its samples in the working copy.
    std::optional<int> MainRunSectionStart;
    // Set once a file read into the working copy alone has given the extra channels and their
    // count its own names: the main run's are then in CompareExtraNames[1] / CompareExtraUnits[1]
    // and are saved from there, not under the other file's names.
    bool MainRunExtrasApart = false;

    // Name is left unchanged for a slot outside 0..4.
    void GetFileName(int slot, QString &name) const;
    void GetFilePath(int slot, QString &path) const;
    void SetFileName(int slot, const QString &name);
    void SetFilePath(int slot, const QString &path);

    int32_t GetSampleCount(int slot) const;
    double GetLogRate(int slot) const;
    double GetTrackOffsetX(int slot) const;
    double GetTrackOffsetY(int slot) const;
    void SetSampleCount(int slot, int32_t count);
    void SetLogRate(int slot, double rate);
    void SetTrackOffsetX(int slot, double offset);
    void SetTrackOffsetY(int slot, double offset);

    // Text is emptied for a slot outside 0..4.
    void GetFileDate(int slot, QString &text) const;
    void GetFileTime(int slot, QString &text) const;
    void SetFileDate(int slot, const QString &text);
    void SetFileTime(int slot, const QString &text);

    // The slot's comment lines; an empty list (not stored anywhere) for a slot outside 0..4.
    QStringList &GetComments(int slot);
    const QStringList &GetComments(int slot) const;

    void SetColumnCount(uint8_t value) { ColumnCount = value; }
    void SetExtraChannelCount(uint8_t value) { ExtraChannelCount = value; }
    void SetLastFileName(const QString &name) { LastFileName = name; }
    // The main run has been replaced by a run that the extra channels name: its own list goes.
    void ForgetMainRunExtras();

private:
    QStringList FNoComments; // handed out for bad slots; cleared on every such call
};
