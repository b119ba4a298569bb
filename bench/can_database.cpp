// Opening a large CAN database, as the user waits for it: a generated DBC file of 40,000
// signals (5,000 messages of 8) read from disk and parsed, in a fresh process; then the same
// file through the vehicle CAN dialog's load command to a picker ready to show.
//
// The anchor is canmatrix (Debian's python3-canmatrix) loading the same file, timed inside
// its own interpreter so that the interpreter's start is not counted against it.
#include <benchmark/benchmark.h>

#include "BenchApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "../tests/modules/DbcCorpus.h"
#include "core/model/LoggerType.h"
#include "link/CommandLayer.h"
#include "link/SerialPort.h"
#include "modules/CanDatabase.h"
#include "platform/Notifier.h"
#include "setup/LoggerSetup.h"
#include "setup/ui/VCIDatabase.h"
#include "setup/ui/VCISetup.h"

namespace
{
double CanmatrixSeconds(const QString &path)
{
    static const char script[] = R"(
import sys, time, logging
logging.disable(logging.CRITICAL)
import canmatrix.formats
t = time.perf_counter()
db = canmatrix.formats.loadp_flat(sys.argv[1])
n = sum(len(f.signals) for f in db.frames)
print(time.perf_counter() - t, n)
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        return -1;
    const QList<QByteArray> lines = python.readAllStandardOutput().trimmed().split('\n');
    return lines.last().split(' ').first().toDouble();
}

// The file's signals a channel can take: every SG_ line but the multiplexed ones (" m3 :").
size_t PickableSignals(const QByteArray &file)
{
    static const QRegularExpression multiplexed(QStringLiteral("^ SG_ \\S+ m\\d+M? :"));
    size_t n = 0;
    for (const QByteArray &line : file.split('\n'))
        if (line.startsWith(" SG_ ") && !multiplexed.match(QString::fromLatin1(line)).hasMatch())
            ++n;
    return n;
}

void BM_Read40000SignalDbc(benchmark::State &state)
{
    const QByteArray file = TDbcCorpus(2024).Make(5000, 8);
    const size_t expected = PickableSignals(file);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.dbc"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no temporary file");
            return;
        }
        f.write(file);
    }
    double seconds = 0;
    size_t signalCount = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the file");
            return;
        }
        const QByteArray bytes = f.readAll();
        const TCanDatabase db = ReadDBCFile(bytes);
        seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        signalCount = db.Signals.size();
        if (!db.Complete || signalCount != expected)
            state.SkipWithError("the file was not read whole");
    }
    const double peer = CanmatrixSeconds(path);
    state.counters["read_s"] = seconds;
    state.counters["signals"] = double(signalCount);
    state.counters["canmatrix_s"] = peer;
    state.counters["times_faster"] = peer > 0 ? peer / seconds : 0;
}
} // namespace

BENCHMARK(BM_Read40000SignalDbc)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

namespace
{
QCoreApplication *EnsureApp()
{
    return &bench::App();
}

// From the user choosing the file to the picker ready to show its tree: the file read,
// parsed, the tree model set and its root expanded (the vehicle CAN dialog's load command
// with the picker's modal show replaced by a stop of the clock).
void BM_PickerReadyWith40000Signals(benchmark::State &state)
{
    EnsureApp();
    const QByteArray file = TDbcCorpus(2024).Make(5000, 8);
    const size_t expected = PickableSignals(file);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.dbc"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no temporary file");
            return;
        }
        f.write(file);
    }
    TRecordingNotifier notes;
    TNotifierScope scope{notes};
    TDAXO_Comms comms;
    TDAXOType type;
    TLoggerSetupHost host;
    TLoggerSetup setup(comms, nullptr, type, host);
    setup.Info.Module(1)->FModuleType = 11;
    setup.Info.Module(1)->FChannels.resize(8);
    setup.Info.FSelectedChannel.SetModuleSlot(1);
    TVCISetup dialog(setup, false);
    double seconds = 0;
    size_t signalCount = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        dialog.ChooseFile = [&path, &t] {
            t.start();
            return path;
        };
        dialog.ShowPicker = [&](TVCI_Database &picker) {
            picker.show();
            QCoreApplication::processEvents();
            seconds = t.nsecsElapsed() / 1e9;
            signalCount = picker.Database().Signals.size();
            picker.hide();
        };
        dialog.LoadDatabase();
        state.SetIterationTime(seconds);
        if (signalCount != expected || !notes.Notices.isEmpty())
            state.SkipWithError("the picker does not hold the whole file");
    }
    state.counters["ready_s"] = seconds;
}
} // namespace

BENCHMARK(BM_PickerReadyWith40000Signals)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
