// Two real processes of the program: the second launch hands its file to the first and ends.
#include <gtest/gtest.h>

#include "test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

namespace
{
QString Program(const char *edition)
{
    return QStringLiteral(DAXO_BIN_DIR "/") + QLatin1String(edition);
}

QProcessEnvironment Environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral(
                   "core.instance.debug=true;core.ui.main.debug=true;core.ui.files.debug=true"));
    return env;
}

// A running first instance whose log can be waited on.
class RunningInstance
{
public:
    explicit RunningInstance(const char *edition, const QStringList &args = {},
                             const QString &folder = {})
    {
        FProcess.setProcessEnvironment(Environment());
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        if (!folder.isEmpty())
            FProcess.setWorkingDirectory(folder);
        FProcess.start(Program(edition), args);
    }
    ~RunningInstance()
    {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }

    bool WaitForLog(const QString &text, int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (!FLog.contains(text) && !deadline.hasExpired()) {
            FProcess.waitForReadyRead(100);
            FLog += QString::fromLocal8Bit(FProcess.readAll());
            if (FProcess.state() == QProcess::NotRunning)
                break;
        }
        return FLog.contains(text);
    }
    QString Log() const { return FLog; }
    void Stop() { ::kill(pid_t(FProcess.processId()), SIGSTOP); }
    void Continue() { ::kill(pid_t(FProcess.processId()), SIGCONT); }

private:
    QProcess FProcess;
    QString FLog;
};

int Launch(const char *edition, const QStringList &args, QString *output = nullptr)
{
    QProcess second;
    second.setProcessEnvironment(Environment());
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(Program(edition), args);
    if (!second.waitForFinished(20000)) {
        second.kill();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(second.readAll());
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
}
} // namespace

TEST(HandOver, SecondLaunchGivesItsFileToTheRunningInstanceAndEndsWithZero)
{
    RunningInstance first("daxo-tools");
    ASSERT_TRUE(first.WaitForLog(QStringLiteral("listening on"))) << first.Log().toStdString();

    // A logged-data file in a folder with a blank, the path split by the shell into two
    // arguments: loaded into the main run without the open dialog.
    const QString folder = daxoTestHome() + QStringLiteral("/Track day");
    QDir().mkpath(folder);
    const QString run = folder + QStringLiteral("/run 1.kvo");
    ASSERT_TRUE(QFile::copy(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo")), run));
    QString output;
    EXPECT_EQ(
        Launch("daxo-tools", {daxoTestHome() + QStringLiteral("/Track"), "day/run 1.kvo"}, &output),
        0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("handed over"))) << output.toStdString();
    EXPECT_TRUE(first.WaitForLog(QStringLiteral("hand-over received: ") + run))
        << first.Log().toStdString();
    EXPECT_TRUE(first.WaitForLog(QStringLiteral("loaded ") + run + QStringLiteral(" into slot 1")))
        << first.Log().toStdString();

    // Anything but the listed extensions is left alone.
    EXPECT_EQ(Launch("daxo-tools", {"/tmp/evil.sh"}), 0);
    EXPECT_TRUE(first.WaitForLog(QStringLiteral("handed-over file ignored: /tmp/evil.sh")));
}

TEST(HandOver, AFileNamedRelativeOnTheFirstLaunchIsKeptByItsWholePath)
{
    // Typed in a terminal standing in the run's folder, the name split at its blank. The run
    // must keep the whole path: a relative one saved with it would later be looked up in
    // whatever folder the program is started from next time.
    const QString folder = daxoTestHome() + QStringLiteral("/Track day");
    QDir().mkpath(folder);
    const QString run = folder + QStringLiteral("/run 1.kvo");
    ASSERT_TRUE(QFile::copy(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo")), run));
    RunningInstance first("daxo-tools", {"run", "1.kvo"}, folder);
    EXPECT_TRUE(first.WaitForLog(QStringLiteral("loaded ") + run + QStringLiteral(" into slot 1")))
        << first.Log().toStdString();
}

TEST(HandOver, EachEditionKeepsItsOwnInstance)
{
    RunningInstance daxo("daxo-tools");
    ASSERT_TRUE(daxo.WaitForLog(QStringLiteral("listening on")));
    // The other edition is not handed over: it starts (and listens) on its own.
    RunningInstance tarvik("tarvik-tools");
    EXPECT_TRUE(tarvik.WaitForLog(QStringLiteral("Halvern - Tarvik Tools.instance")))
        << tarvik.Log().toStdString();
}

TEST(HandOver, ASecondLaunchTheStoppedInstanceDoesNotAnswerFailsAndSaysSo)
{
    RunningInstance first("daxo-tools");
    ASSERT_TRUE(first.WaitForLog(QStringLiteral("listening on"))) << first.Log().toStdString();
    const QString run = daxoTestHome() + QStringLiteral("/not taken.kvo");
    QFile::remove(run);
    ASSERT_TRUE(QFile::copy(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo")), run));
    first.Stop();
    QString output;
    const int rc = Launch("daxo-tools", {run}, &output);
    first.Continue();
    EXPECT_NE(rc, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("does not answer"))) << output.toStdString();
    EXPECT_TRUE(output.contains(run)) << output.toStdString();

    // Woken up, it finds the message the launch left and does not open the file it was told
    // would not open.
    EXPECT_TRUE(first.WaitForLog(QStringLiteral("hand-over dropped"), 5000))
        << first.Log().toStdString();
    EXPECT_FALSE(first.WaitForLog(QStringLiteral("loaded "), 1000)) << first.Log().toStdString();
    EXPECT_FALSE(first.Log().contains(QLatin1String("hand-over received")))
        << first.Log().toStdString();
}
