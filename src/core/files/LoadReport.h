#pragma once
// The file-information report written after a load: file facts, rate, run time, channel and
// line counts, and the first 100 entries of the error list. Pure text; the file routines put
// it into the load-results panel and into the slot's LoadReport.
#include <QString>
#include <QStringList>

namespace kvo
{

struct TLoadReportInput {
    int Slot = 1;
    QString FileName;
    QString Folder; // without the final separator
    long long FileSize = 0;
    double LogRate = 0.0;
    bool HasTimeColumn = false;
    double RunTime = 0.0;
    int Columns = 0;
    int ExtraChannels = 0;
    int Samples = 0;
    int Dropouts = 0, TimeErrors = 0, BadLines = 0, BufferOverflows = 0, RunBreaks = 0;
    QStringList ErrorList;
    long long ErrorCount = 0; // entries found, when the loader kept only the first of them
    char DecimalSeparator = '.';
    int Language = 1; // 1..4
};

QStringList BuildLoadReport(const TLoadReportInput &input);

// The translation form of the file routines' texts.
inline constexpr const char *FileRoutinesForm = "TKVO_File_Routines";
QString FileText(const char *id);

} // namespace kvo
