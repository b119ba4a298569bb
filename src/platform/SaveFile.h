#pragma once
// A file written whole and put in place at once: QSaveFile, whose commit also answers for the
// disk.
//
// QSaveFile syncs the new file before it puts it in place of the old one, but ignores what the
// sync reports. A write the disk could not make (an I/O error, a thin-provisioned or network
// volume that filled up) is often known only at that sync, and the old file was then replaced
// by one whose bytes never reached the disk, with the save reported as done. Here the commit
// syncs first and goes on only when the sync succeeded; otherwise the new file is dropped, the
// old one stays, and errorString() gives the system's reason. So for the last buffered bytes,
// which a full disk may refuse at the commit's flush.
#include <QSaveFile>
#include <QString>

class TSaveFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;

    // Hides QSaveFile::commit: every file is committed through this one.
    bool commit();

    // The sync the commit makes (the system's fdatasync when null). For tests, which need a
    // disk that fails; they put the system's back when done.
    using TSync = int (*)(int handle);
    static void SetSync(TSync sync);

private:
    // Drops the new file, keeps the old one, and says why.
    bool Drop(const QString &reason);
};

// For a file written as it goes rather than put in place at the end (a log): why its writes are
// lost when it was removed since it was opened, alone or with its folder (they still succeed,
// and go with the file at its close); empty while it keeps a name.
QString RemovedWhileOpen(const QFileDevice &file);
