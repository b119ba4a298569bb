// Shared main of every test executable. Every test gets a fresh temporary home of its own
// (settings file, data, cache and runtime folders, scratch space), never the user's and never
// the previous test's: CTest runs each test in its own process, but a whole binary run at once,
// or shuffled, must pass just the same. What a test leaves behind in the process (windows it
// did not close, the settings title it chose, the interface language) is cleared before the
// next one starts.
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

#include "platform/SettingsStore.h"
#include "platform/Translations.h"
#include "test_support.h"

namespace
{
QTemporaryDir *g_process = nullptr;
QString g_home;

// Points HOME and the XDG folders at a new folder below the process's temporary one. Earlier
// homes stay until the process ends: a settings batch still open in a window the last test
// left would otherwise be written into a folder that is gone.
void EnterFreshHome()
{
    static int count = 0;
    const QString home = g_process->path() + QStringLiteral("/home-%1").arg(++count);
    for (const char *sub : {"config", "data", "cache", "runtime"})
        QDir(home).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray root = home.toLocal8Bit();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    g_home = home;
}

class TFreshStatePerTest : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        EnterFreshHome();
        SettingsStore::SetApplicationTitle(QString());
        SetLanguage(LanguageEnglish);
    }
};
} // namespace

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

QString daxoTestData(const QString &name)
{
    const QString root = QStringLiteral(DAXO_TEST_DATA);
    return name.isEmpty() ? root : root + QLatin1Char('/') + name;
}

QString daxoTestHome()
{
    return g_home.isEmpty() ? QDir::tempPath() : g_home;
}

int main(int argc, char **argv)
{
    QTemporaryDir process(QDir::tempPath() + QStringLiteral("/daxo-test-XXXXXX"));
    g_process = &process;
    EnterFreshHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TestApplication app(argc, argv);
#ifdef DAXO_TEST_GUI
    // Nothing in a test process may end its event loops: once ended, every later exec() (a
    // dialog's, a wait's) returns at once, in whatever test comes next. The main window is
    // handed a step that ends nothing; the last window a test closes ends nothing either.
    app.setQuitOnLastWindowClosed(false);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshStatePerTest);
    const int rc = RUN_ALL_TESTS();
    g_home.clear();
    g_process = nullptr;
    return rc;
}
