#include "platform/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRuntime, "platform.runtime")

namespace
{
// Opens the folder itself (never through a link) and checks by the open descriptor, so what
// is checked is what is used. A folder of the user's that others may enter is closed to them.
bool SafeFolder(const QString &path, QString &why)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        why = QStringLiteral("not an absolute path");
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = QStringLiteral("not a folder of its own (%1)")
                  .arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct stat st {
    };
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok)
        why = QString::fromLocal8Bit(strerror(errno));
    else if (st.st_uid != ::getuid()) {
        why = QStringLiteral("owned by user %1").arg(st.st_uid);
        ok = false;
    } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        why = QStringLiteral("others may enter it");
        ok = false;
    }
    ::close(fd);
    return ok;
}

// Another user must not be able to rename or replace our folder in its parent: the parent is
// ours, or no one else may write to it, or it is sticky (as the temporary folder is).
bool SafeParent(const QString &path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 ||
           (st.st_mode & S_ISVTX) != 0;
}

// Said once per process and subject: the callers look the folder up again and again.
void SayOnce(const QString &subject, const QString &message)
{
    static QSet<QString> said;
    if (said.contains(subject))
        return;
    said.insert(subject);
    qCWarning(lcRuntime).noquote() << message;
}
} // namespace

namespace RuntimeFolder
{

QString Path()
{
    QString why;
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty()) {
        if (SafeFolder(xdg, why))
            return QDir::cleanPath(xdg);
        qCDebug(lcRuntime).noquote() << "XDG_RUNTIME_DIR" << xdg << "not used:" << why;
    }

    const QString temp = QDir::tempPath();
    const QString fallback = temp + QStringLiteral("/daxo-runtime-") + QString::number(::getuid());
    if (SafeParent(temp)) {
        // Fails harmlessly when it exists; whatever is there is then checked like anything else.
        ::mkdir(QFile::encodeName(fallback).constData(), 0700);
        if (SafeFolder(fallback, why))
            return fallback;
    } else {
        why = QStringLiteral("others may replace entries in %1").arg(temp);
    }
    SayOnce(QString(),
            QStringLiteral("no private runtime folder (%1: %2); running without single-instance "
                           "hand-over and announced ports")
                .arg(fallback, why));
    return QString();
}

QString PrivateSubfolder(const QString &name)
{
    const QString root = Path();
    if (root.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    const QString path = root + QLatin1Char('/') + name;
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    QString why;
    if (SafeFolder(path, why))
        return path;
    SayOnce(name, path + QStringLiteral(" not used: ") + why);
    return QString();
}

bool OwnedByUser(const QString &path)
{
    struct stat st {
    };
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           st.st_uid == ::getuid();
}

} // namespace RuntimeFolder
