// Feeds arbitrary bytes to the start/finish and split-line file reader in both formats, and
// to the formula library reader; what reads as a split file is written back and must read
// again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDateTime>

#include "graph/analysis/MathsChannel.h"
#include "graph/analysis/SplitFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const TSplitFileFormat format : {TSplitFileFormat::Spl, TSplitFileFormat::Ksf}) {
        const TSplitFileRead read = ReadSplitFile(bytes, format, 8, '.');
        if (!read.Contents)
            continue;
        TSplitInfo info;
        info.Splits.resize(9);
        ApplySplitFile(info, *read.Contents, QStringLiteral("Split"));
        const QByteArray written =
            WriteSplitFile(info, format, 8, '.', QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        if (!ReadSplitFile(written, format, 8, '.').Contents)
            std::abort();
    }
    for (const TLibraryFormula &f : ReadFormulaLibrary(bytes))
        ParseLibraryCaption(f.Caption);
    return 0;
}
