// Shared main of every test executable. Every test gets a fresh temporary home of its own
// (settings file, data, cache and runtime folders, scratch space), never the user's and never
// the previous test's: CTest runs each test in its own process, but a whole binary run at once,
// or shuffled, must pass just the same. What a test leaves behind in the process (windows it
// did not close, the settings title it chose, the interface language) is cleared before the
// next one starts.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <string>
#include <string_view>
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
// GoogleTest's pattern: '*' any run of characters, '?' any one.
bool GlobMatches(std::string_view pattern, std::string_view name)
{
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool AnyPatternMatches(std::string_view patterns, std::string_view name)
{
    while (!patterns.empty()) {
        const size_t colon = patterns.find(':');
        if (GlobMatches(patterns.substr(0, colon), name))
            return true;
        if (colon == std::string_view::npos)
            break;
        patterns.remove_prefix(colon + 1);
    }
    return false;
}

// --gtest_filter's meaning: positive patterns, then after a '-' negative ones.
bool FilterAccepts(std::string_view filter, std::string_view name)
{
    const size_t dash = filter.find('-');
    std::string_view positive = filter.substr(0, dash);
    if (positive.empty())
        positive = "*";
    return AnyPatternMatches(positive, name) &&
           (dash == std::string_view::npos || !AnyPatternMatches(filter.substr(dash + 1), name));
}

// The test folders of several areas share one program, so that their common headers are
// compiled and their libraries linked once. DAXO_TEST_DIRS (folders below tests/, separated
// by ':') narrows a run, or a listing, to the tests written in those folders: that is how the
// test runner sees each area as the program of its own it used to be, with its own entries,
// labels and whole shuffled runs. The folder is the one of the file that defines the test.
void KeepOnlyTestsOfTheseFolders()
{
    const QByteArray wanted = qgetenv("DAXO_TEST_DIRS");
    if (wanted.isEmpty())
        return;
    const QList<QByteArray> dirs = wanted.split(':');
    const std::string asked = GTEST_FLAG_GET(filter);
    std::string kept;
    const ::testing::UnitTest &all = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < all.total_test_suite_count(); ++i) {
        const ::testing::TestSuite &suite = *all.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo &test = *suite.GetTestInfo(j);
            const std::string_view file = test.file();
            const std::string_view folder = file.substr(0, file.rfind('/') + 1);
            bool mine = false;
            for (const QByteArray &dir : dirs) {
                // A compiler may be handed the file's path relative to the build folder.
                const std::string tail = "tests/" + dir.toStdString() + '/';
                mine = mine || folder == tail ||
                       (folder.size() > tail.size() && folder.ends_with(tail) &&
                        folder[folder.size() - tail.size() - 1] == '/');
            }
            const std::string name = std::string(suite.name()) + '.' + test.name();
            if (mine && FilterAccepts(asked, name))
                kept += name + ':';
        }
    }
    // An empty filter would mean every test; this pattern matches none.
    GTEST_FLAG_SET(filter, kept.empty() ? std::string("-*") : kept);
}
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
    KeepOnlyTestsOfTheseFolders();
    ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshStatePerTest);
    const int rc = RUN_ALL_TESTS();
    g_home.clear();
    g_process = nullptr;
    return rc;
}
