/*
 * Reads and writes the file-manager module's five one-byte settings at module memory 256, turning
 * each byte into a position in the tab's lists and each position back into a byte. A read needs
 * the access step first; a write is followed by a commit.
 */
#include "modules/FileManagerModule.h"

#include "modules/ModuleTexts.h"

QStringList FileManagerTimeBases()
{
    return {QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("24"), QStringLiteral("120")};
}

QStringList FileManagerVelocityRanges()
{
    return {QStringLiteral("0 - 10"), QStringLiteral("0 - 50"), QStringLiteral("0 - 100"),
            QStringLiteral("0 - 200"), QString()};
}

QStringList FileManagerModes()
{
    return {ModuleText("IDS_GRAPHDISABLED"), ModuleText("IDS_GRAPHENABLED")};
}

QStringList FileManagerUnits()
{
    return {QStringLiteral("KM/H"), QStringLiteral("MPH")};
}

std::optional<TFileManagerSettings> TFileManagerModule::ReadFromModule()
{
    // Returning nothing, rather than defaults, leaves the tab showing what it had when the
    // exchange failed or was aborted.
    if (FMemory.Aborted() || !FMemory.Access() || FMemory.Aborted())
        return std::nullopt;
    uint8_t marker = 0;
    const QByteArray b = FMemory.ReadAt(256, 5, &marker);
    if (b.size() < 5)
        return std::nullopt;
    TFileManagerSettings s;
    // An answer without the data marker yields the default settings: left hand and the first entry
    // of every list.
    if (marker != ModuleData)
        return s;
    // A byte is kept only when it is below the list's size. The velocity list has five entries, so
    // byte 4 (the empty entry) is accepted.
    auto position = [](uint8_t byte, qsizetype entries) { return byte < entries ? int(byte) : -1; };
    s.Direction = uint8_t(b[0]) == 1 ? 1 : 0;
    s.TimeBase = position(uint8_t(b[1]), FileManagerTimeBases().size());
    s.VelocityRange = position(uint8_t(b[2]), FileManagerVelocityRanges().size());
    s.Mode = position(uint8_t(b[3]), FileManagerModes().size());
    s.Units = position(uint8_t(b[4]), FileManagerUnits().size());
    // A position the lists do not have is shown as the lists' first entries.
    if (s.TimeBase < 0 || s.VelocityRange < 0 || s.Mode < 0 || s.Units < 0)
        return TFileManagerSettings{};
    return s;
}

bool TFileManagerModule::Write(const TFileManagerSettings &s)
{
    QByteArray bytes;
    // Each setting becomes one byte in memory order. A position of -1 goes out as 255.
    for (int v : {s.Direction, s.TimeBase, s.VelocityRange, s.Mode, s.Units})
        bytes += char(uint8_t(v));
    return FMemory.WriteAt(256, bytes) && FMemory.Commit();
}
