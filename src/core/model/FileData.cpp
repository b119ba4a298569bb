/*
 * Gives slot-checked access to TFileData's per-slot arrays. Store and Load hold the rule for most
 * fields: a slot that fails ValidSlot reads a value-initialised T (0, 0.0 or empty text), and a
 * write there is dropped. The name and path getters differ: they leave the output as it was.
 * GetComments returns a reference, so callers edit the stored list in place.
 */
#include "core/model/FileData.h"

namespace
{

template <typename T> void Store(std::array<T, SlotCount> &field, int slot, const T &value)
{
    // Because of the inequality test, an equal value is never reassigned; the stored result is the
    // same either way.
    if (ValidSlot(slot) && field[static_cast<size_t>(slot)] != value)
        field[static_cast<size_t>(slot)] = value;
}

template <typename T> T Load(const std::array<T, SlotCount> &field, int slot)
{
    return ValidSlot(slot) ? field[static_cast<size_t>(slot)] : T{};
}

} // namespace

void TFileData::GetFileName(int slot, QString &name) const
{
    if (ValidSlot(slot))
        name = FileName[static_cast<size_t>(slot)];
}

void TFileData::GetFilePath(int slot, QString &path) const
{
    if (ValidSlot(slot))
        path = FilePath[static_cast<size_t>(slot)];
}

void TFileData::SetFileName(int slot, const QString &name)
{
    Store(FileName, slot, name);
}
void TFileData::SetFilePath(int slot, const QString &path)
{
    Store(FilePath, slot, path);
}

int32_t TFileData::GetSampleCount(int slot) const
{
    return Load(SampleCount, slot);
}
double TFileData::GetLogRate(int slot) const
{
    return Load(LogRate, slot);
}
double TFileData::GetTrackOffsetX(int slot) const
{
    return Load(TrackOffsetX, slot);
}
double TFileData::GetTrackOffsetY(int slot) const
{
    return Load(TrackOffsetY, slot);
}
void TFileData::SetSampleCount(int slot, int32_t count)
{
    Store(SampleCount, slot, count);
}
void TFileData::SetLogRate(int slot, double rate)
{
    Store(LogRate, slot, rate);
}
void TFileData::SetTrackOffsetX(int slot, double offset)
{
    Store(TrackOffsetX, slot, offset);
}
void TFileData::SetTrackOffsetY(int slot, double offset)
{
    Store(TrackOffsetY, slot, offset);
}

void TFileData::GetFileDate(int slot, QString &text) const
{
    text = Load(FileDate, slot);
}
void TFileData::GetFileTime(int slot, QString &text) const
{
    text = Load(FileTime, slot);
}
void TFileData::SetFileDate(int slot, const QString &text)
{
    Store(FileDate, slot, text);
}
void TFileData::SetFileTime(int slot, const QString &text)
{
    Store(FileTime, slot, text);
}

QStringList &TFileData::GetComments(int slot)
{
    if (ValidSlot(slot))
        return Comments[static_cast<size_t>(slot)];
    // The list is cleared on every bad-slot call, so lines that a caller added through an earlier
    // returned reference never reach a later caller and are not kept.
    FNoComments.clear();
    return FNoComments;
}

const QStringList &TFileData::GetComments(int slot) const
{
    // The const overload needs no writable fallback, so one function-local empty list serves every
    // bad slot.
    static const QStringList none;
    return ValidSlot(slot) ? Comments[static_cast<size_t>(slot)] : none;
}

void TFileData::ForgetMainRunExtras()
{
    // Only entry 1, the main run's kept list, is emptied; the compare slots' lists stay as they
    // are.
    MainRunExtrasApart = false;
    CompareExtraNames[1].clear();
    CompareExtraUnits[1].clear();
}
