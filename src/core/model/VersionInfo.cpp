/*
 * Fills a version record: the program version from the application's version string, a processor
 * type from /proc/cpuinfo, a processor clock estimated by comparing the time-stamp counter with a
 * monotonic clock, fixed module version texts, and two department flags. Fill runs these steps in
 * that order. MeasureCPUSpeed blocks the calling thread for the requested time, while
 * TCPUClockProbe splits the start of the measurement from its reading. The flags need a folder
 * named in the settings to exist, and the user name from the environment to contain one of the
 * listed names.
 */
#include "core/model/VersionInfo.h"

#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <chrono>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define DAXO_HAVE_TSC 1
#endif

namespace
{

// Splits on semicolons or commas, then trims and lower-cases each part and drops blank ones; e.g.
// " Ann; ,BOB" gives ["ann", "bob"].
QStringList NameList(const QString &text)
{
    QStringList names;
    for (const QString &part : text.split(QRegularExpression(QStringLiteral("[;,]"))))
        if (!part.trimmed().isEmpty())
            names.append(part.trimmed().toLower());
    return names;
}

// A substring test, not equality: the user "joanne" matches the name "ann". An empty list never
// matches.
bool ContainsAny(const QString &userName, const QStringList &names)
{
    for (const QString &name : names)
        if (userName.contains(name))
            return true;
    return false;
}

// Returns the first non-empty variable in this order; empty when none is set.
QString CurrentUserName()
{
    for (const char *variable : {"USER", "LOGNAME", "USERNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

} // namespace

QString TVersionInfo::FormatFileVersion(const QString &applicationVersion)
{
    // Our build has no version resource; the application version stands in for it, with the
    // same four numbers (a missing build number counts as 0).
    const QStringList parts = applicationVersion.trimmed().split(QLatin1Char('.'));
    // Only three or four dotted parts are accepted; "2.1" or "1.2.3.4.5" gives empty.
    if (parts.size() < 3 || parts.size() > 4)
        return QString();
    int numbers[4] = {0, 0, 0, 0};
    // Every part must be a whole number from 0 to 65535; "1.2.x" or "1.70000.0" gives empty.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok || numbers[i] < 0 || numbers[i] > 0xFFFF)
            return QString();
    }
    return QStringLiteral("%1.%2.%3 (Build %4)")
        .arg(numbers[0])
        .arg(numbers[1])
        .arg(numbers[2])
        .arg(numbers[3], 3, 10, QLatin1Char('0'));
}

QString TVersionInfo::GetFileVersion()
{
    return FormatFileVersion(QCoreApplication::applicationVersion());
}

QString TVersionInfo::GetCPUType()
{
#ifdef DAXO_HAVE_TSC
    // On this processor family every part reports itself as the Pentium type; the revision is
    // model and stepping.
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    int model = 0;
    int stepping = 0;
    if (cpuinfo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString text = QString::fromLatin1(cpuinfo.readAll());
        const auto field = [&](const QString &key) {
            // The key must be followed by optional blanks and a colon, so a "model name" line is
            // not taken for "model". Only the first matching line counts, and a missing field
            // reads as 0.
            const QRegularExpression re(QStringLiteral("^%1\\s*:\\s*(\\d+)").arg(key),
                                        QRegularExpression::MultilineOption);
            const QRegularExpressionMatch m = re.match(text);
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        };
        model = field(QStringLiteral("model"));
        stepping = field(QStringLiteral("stepping"));
    }
    // Shows the low byte as two upper-case hex digits; model 158 gives "9E".
    const auto hex2 = [](int v) {
        return QString::number(v & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    };
    return QStringLiteral("Intel Pentium Revision ") + hex2(model) + QLatin1Char('.') +
           hex2(stepping);
#else
    return QStringLiteral("Unknown");
#endif
}

namespace
{
long long MonotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

TCPUClockProbe::TCPUClockProbe()
{
#ifdef DAXO_HAVE_TSC
    FStartNs = MonotonicNs();
    FStartTicks = __rdtsc();
#endif
}

QString TCPUClockProbe::Result() const
{
#ifdef DAXO_HAVE_TSC
    const unsigned long long end = __rdtsc();
    const long long elapsedNs = MonotonicNs() - FStartNs;
    // An interval of zero or less gives empty instead of dividing by zero.
    if (elapsedNs <= 0 || end <= FStartTicks)
        return QString();
    // Ticks times 1000 per nanosecond is ticks per microsecond, i.e. MHz. For example, 3e9 ticks
    // over 1e9 ns gives 3000, shown as "3000.0 MHz". Rounding first means the decimal is always
    // .0.
    const double mhz = std::round(static_cast<double>(end - FStartTicks) * 1000.0 /
                                  static_cast<double>(elapsedNs));
    return QString::asprintf("%.1f MHz", mhz);
#else
    return QString();
#endif
}

QString TVersionInfo::MeasureCPUSpeed(int milliseconds)
{
    // Zero or a negative time skips the measurement and returns empty.
    if (milliseconds <= 0)
        return QString();
    const TCPUClockProbe probe;
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    return probe.Result();
}

void TVersionInfo::SetDepartmentFlags(const QString &folder, const QStringList &productionUsers,
                                      const QStringList &designUsers, const QString &userName)
{
    // Both flags are cleared first, so every early return leaves them 0.
    ProductionFlag = 0;
    DesignFlag = 0;
    if (folder.trimmed().isEmpty() || !QDir(folder).exists())
        return;
    // Lower-cased to match the lower-cased entries that NameList produces.
    const QString user = userName.toLower();
    if (user.isEmpty())
        return;
    ProductionFlag = ContainsAny(user, productionUsers) ? 1 : 0;
    DesignFlag = ContainsAny(user, designUsers) ? 1 : 0;
}

void TVersionInfo::Fill(int measureMilliseconds)
{
    ProgramVersion = GetFileVersion();
    CPUSpeed = MeasureCPUSpeed(measureMilliseconds);
    LiveDataVersion = QStringLiteral("1.1.3 (Build 001)");
    SetUpVersion = QStringLiteral("1.3.1 (Build 001)");
    SummaryVersion = QStringLiteral("1.1.0 (Build 001)");
    TerminalVersion = QStringLiteral("1.2.1 (Build 001)");
    GraphModuleVersion = QStringLiteral("1.0.3 (Build 001)");
    ReportGeneratorVersion = QStringLiteral("2.0.1 (Build 001)");
    KalmanFilterVersion = QStringLiteral("1.0.3 (Build 001)");
    ConfigVersion = QStringLiteral("1.1.0 (Build 001)");
    DiskLoggingVersion = QStringLiteral("1.0.2 (Build 001)");
    RealTimePlotVersion = QStringLiteral("1.1.0 (Build 001)");

    // The engineering departments are named in the settings, never in the program: without
    // these values (the default) both flags stay off. Read only, so nothing appears unasked.
    QString folder;
    QString production;
    QString design;
    TRegistryRoutines::ReadWriteString(Sections::Departments, u"Network Folder", false, RegRead,
                                       folder);
    TRegistryRoutines::ReadWriteString(Sections::Departments, u"Production Users", false, RegRead,
                                       production);
    TRegistryRoutines::ReadWriteString(Sections::Departments, u"Design Users", false, RegRead,
                                       design);
    // The lists come from the settings texts and the user name from the environment.
    SetDepartmentFlags(folder, NameList(production), NameList(design), CurrentUserName());
}
