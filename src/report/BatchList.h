#pragma once
// Batch test lists (".btf"): a header line, an optional "[name]" line and one test file per
// line. Read through a bounded parser: a file too large, with too many lines or without its
// header is refused with a message and changes nothing. Written through TSaveFile.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

inline constexpr qint64 BatchListMaxBytes = 1024 * 1024;
inline constexpr int BatchListMaxLines = 10000;

struct TBatchList {
    QString Name; // the name line's name; empty when none
    QStringList Files;
};

// The header every batch list carries.
QString BatchListHeader();

// Empty with `error` set when the bytes are not a batch list (or too large for one). After the
// header, a line opening with "[" (after blanks) is a name line, any other a test file.
std::optional<TBatchList> ParseBatchList(const QByteArray &bytes, QString *error = nullptr);
std::optional<TBatchList> ReadBatchList(const QString &fileName, QString *error = nullptr);

// CR LF lines; the name line only when `withName`.
QByteArray BatchListText(const TBatchList &list, bool withName);
bool WriteBatchList(const QString &fileName, const TBatchList &list, bool withName, QString &error);

// Whether a file is a test file: it lists "Report Generator Settings" among its saved sections
// (read line by line, at most BatchListMaxLines lines).
bool IsTestFile(const QString &fileName);

// The default list, "RepGen.btf" in the user's "Default Settings" folder.
QString DefaultBatchListFile();
