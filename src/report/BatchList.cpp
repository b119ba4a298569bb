/*
 * Reads, parses, writes and recognises batch test lists and test files. ReadBatchList bounds the
 * read at BatchListMaxBytes and hands the bytes to ParseBatchList, which checks the size and line
 * count again, skips everything up to the header line, then sorts the remaining lines into one
 * name and a list of files. BatchListText builds the reverse form and WriteBatchList saves it.
 * Failures come back as report texts through the error string, and nothing partial is returned.
 */
#include "report/BatchList.h"

#include "platform/FileRead.h"
#include "platform/SaveFile.h"
#include "report/ReportTexts.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

QString BatchListHeader()
{
    return QStringLiteral("[Report Generator Batch Test Settings]");
}

std::optional<TBatchList> ParseBatchList(const QByteArray &bytes, QString *error)
{
    // The message is set only when the caller passed a string for it.
    auto fail = [error](const char *id) -> std::optional<TBatchList> {
        if (error)
            *error = ReportText(id);
        return std::nullopt;
    };
    if (bytes.size() > BatchListMaxBytes)
        return fail("IDS_BATCHTOOLARGE");
    // Splitting on LF gives one element more than there are newlines, so a file ending in a
    // newline also counts its empty tail against the line limit.
    const QList<QByteArray> raw = bytes.split('\n');
    if (raw.size() > BatchListMaxLines)
        return fail("IDS_BATCHTOOLARGE");
    TBatchList list;
    bool header = false;
    for (QByteArray line : raw) {
        // One CR is chopped, so CR LF and LF lines parse alike.
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = QString::fromUtf8(line);
        // Every line up to and including the first exact header line is skipped, and the header
        // itself is never stored.
        if (!header) {
            header = text == BatchListHeader();
            continue;
        }
        if (text.isEmpty())
            continue;
        // The name line is written as "[name]"; a path never opens with a bracket (the lists
        // hold absolute paths) but may hold one further on ("/tests [2026]/a.hcf").
        qsizetype lead = 0;
        while (lead < text.size() && text.at(lead).isSpace())
            ++lead;
        const QStringView named = QStringView(text).mid(lead);
        if (named.startsWith(QLatin1Char('[')))
            list.Name = named.mid(1, named.size() - 2).toString(); // the last name line wins
        else
            list.Files << text;
    }
    // Bytes with no header anywhere get the same message as an unreadable file.
    if (!header)
        return fail("IDS_NOREPGEN");
    return list;
}

std::optional<TBatchList> ReadBatchList(const QString &fileName, QString *error)
{
    const TFileBytes read = ReadFileBounded(fileName, BatchListMaxBytes);
    if (!read.Ok()) {
        // A missing file gets the bare message. Any other failure adds the reader's own reason on
        // a new CR LF line.
        if (error)
            *error = read.Missing() ? ReportText("IDS_NOREPGEN")
                                    : ReportText("IDS_NOREPGEN") + QStringLiteral("\r\n") +
                                          read.Message(fileName);
        return std::nullopt;
    }
    return ParseBatchList(read.Bytes, error);
}

QByteArray BatchListText(const TBatchList &list, bool withName)
{
    QStringList lines{BatchListHeader()};
    if (withName)
        lines << QLatin1Char('[') + list.Name + QLatin1Char(']');
    lines << list.Files;
    // Every line, the last one too, ends in CR LF, which ParseBatchList chops again.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

bool WriteBatchList(const QString &fileName, const TBatchList &list, bool withName, QString &error)
{
    TSaveFile file(fileName);
    const QByteArray bytes = BatchListText(list, withName);
    // A failure at open, at a short write or at commit gives one message that carries the file's
    // error string.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = ReportText("IDS_CANTCREATE") + QLatin1Char(' ') + fileName + QStringLiteral(": ") +
                file.errorString();
        return false;
    }
    return true;
}

bool IsTestFile(const QString &fileName)
{
    // A test file is a configuration file, and has that limit.
    constexpr qint64 MaxTestFileBytes = 16 * 1024 * 1024;
    const TFileBytes read = ReadFileBounded(fileName, MaxTestFileBytes);
    if (!read.Ok())
        return false;
    qsizetype from = 0;
    // Stops after BatchListMaxLines lines or at the end of the bytes, whichever comes first.
    for (int n = 0; n < BatchListMaxLines && from < read.Bytes.size(); ++n) {
        qsizetype end = read.Bytes.indexOf('\n', from);
        if (end < 0)
            end = read.Bytes.size();
        QByteArrayView line(read.Bytes.constData() + from, end - from);
        // Unlike ParseBatchList, this drops every trailing CR. The match is then byte for byte,
        // with no trimming of blanks.
        while (line.endsWith('\r'))
            line.chop(1);
        if (line == "Report Generator Settings")
            return true;
        // Past the last newline, from goes beyond the size and the loop ends.
        from = end + 1;
    }
    return false;
}

QString DefaultBatchListFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/Default Settings/RepGen.btf");
}
