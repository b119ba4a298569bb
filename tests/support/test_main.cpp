// Shared main of every test executable. CTest runs each test case in its own process, so
// giving the process a fresh temporary home here gives every test its own settings file,
// its own runtime folder and its own scratch space, never the user's.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#ifdef DAXO_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include "test_support.h"

namespace
{
QTemporaryDir *g_home = nullptr;
}

#if defined(__SANITIZE_ADDRESS__)
// The leak checker of this compiler's sanitizer runtime misreads glibc's dynamic thread-local
// storage now and then (it takes some addresses for an older glibc's layout) and crashes at
// exit after a passing test, depending only on where things happen to be allocated. Not
// tracking that storage avoids the crash; the options given in ASAN_OPTIONS still apply.
extern "C" const char *__asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

QString daxoTestHome()
{
    return g_home ? g_home->path() : QDir::tempPath();
}

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/daxo-test-XXXXXX"));
    g_home = &home;
    const QByteArray root = home.path().toLocal8Bit();
    for (const char *sub : {"config", "data", "cache", "runtime"})
        QDir(home.path()).mkpath(QString::fromLatin1(sub));
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    g_home = nullptr;
    return rc;
}
