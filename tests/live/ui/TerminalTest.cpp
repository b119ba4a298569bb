// The terminal against the simulated logger: it shows and counts what the logger streams,
// sends built-in frames once, repeatedly and periodically, refuses a bad escape, logs through a
// save file, and gives the port back and keeps its list when it closes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>

#include <cerrno>
#include <cstring>
#include <memory>

#include "../../link/LinkTestSupport.h"
#include "LiveUiSupport.h"
#include "LoggerSim.h"
#include "StreamGenerator.h"
#include "link/CommandLayer.h"
#include "link/FrameBuilders.h"
#include "link/SerialPort.h"
#include "live/ui/Terminal.h"
#include "platform/Notifier.h"

namespace
{

// Builds the exact frame the logger should receive for the built-in serial-data items: the tests
// expect QuietFrame(0xFF) after "Serial data OFF" and QuietFrame(0x00) after "SERIAL DATA ON". The
// CRC uses the same polynomial the simulator is started with, so a frame built here and one sent
// by the form compare equal byte for byte.
QByteArray QuietFrame(uint8_t value)
{
    return DaxoFrames::WithCRC(QByteArray("\x07\x06\x02", 3) + char(value), 0x1021);
}

// Wires a real serial port to a running simulated logger and gives the form a TTerminalHost whose
// callbacks act on that port and the command layer. The flags streamEvents, inputTaken and blocked
// record what the form asked of the host, so a test can check that opening took the stream over
// and closing handed it back.
class TerminalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulator must run before the port opens, because Open is given its PortName; an
        // ASSERT failing in SetUp keeps the test body from running.
        sim = std::make_unique<TLoggerSim>(0x1021);
        ASSERT_TRUE(sim->Start());
        sim->SetStreamSource(std::make_unique<TStreamGenerator>());
        sim->SetStreamTiming(5, 50);
        // Streaming starts off so each test decides when the logger talks; tests that count bytes
        // or frames would otherwise see data they did not ask for.
        sim->SetStreaming(false);
        port = TSerialPortFactory::Create();
        ASSERT_TRUE(port->Open(sim->PortName()));
        commands.SetPort(port.get());
        commands.SetDelayScale(0.1);
        // Counts deliveries that reach the command layer while no terminal owns the input:
        // ShowsAndCounts expects none while the form is open, and the closing test expects some
        // after it closes.
        commands.StreamReceiver = [this] { ++streamEvents; };

        host.ReadAll = [this] { return port->ReadAll(); };
        host.SendBytes = [this](const QByteArray &bytes) { return commands.SendString(bytes); };
        host.PortOpen = [this] { return port->IsOpen(); };
        host.PortChosen = [] { return true; };
        host.OpenPort = [this] { return port->Open(sim->PortName()); };
        host.ClosePort = [this] { port->Close(); };
        // The form hands over a handler to take the input and null to give it back; a null handler
        // puts the counting receiver back in place, so inputTaken false together with a growing
        // streamEvents shows the port was returned.
        host.TakeInput = [this](std::function<void()> handler) {
            inputTaken = handler != nullptr;
            commands.StreamReceiver = handler ? std::move(handler) : [this] { ++streamEvents; };
        };
        host.Blocking = [this](bool open) { blocked = open; };
        // The transmit list file lives in the temporary directory, so a list saved by one test
        // never reaches another, and the list-file test can fill it beforehand.
        host.ListPath = dir.path() + QStringLiteral("/TERMINAL.TXT");
    }
    void TearDown() override
    {
        // form is a QPointer, so a form that already deleted itself reads null here and the delete
        // does nothing. The form goes first so it cannot call into the port after the port is
        // reset, and the command layer drops its port pointer before that port is destroyed.
        delete form;
        commands.SetPort(nullptr);
        port.reset();
        sim.reset();
    }

    // The form is built from the host as it stands at this moment; tests that change a host
    // callback delete the form and call this again before relying on the new callback.
    TTerminalForm *Open()
    {
        form = new TTerminalForm(nullptr, host);
        form->show();
        return form;
    }
    // Transmit_Edit is an editable combo box, and its current text is the line that the next send
    // click uses.
    void SetText(const QString &text) { form->Transmit_Edit->setCurrentText(text); }

    QTemporaryDir dir;
    std::unique_ptr<TLoggerSim> sim;
    std::unique_ptr<TSerialPortInterface> port;
    TDAXO_Comms commands;
    TTerminalHost host;
    QPointer<TTerminalForm> form;
    int streamEvents = 0;
    bool inputTaken = false;
    bool blocked = false;
    TRecordingNotifier notifier;
    // Declared after notifier, so it is built after it and destroyed before it; while it lives,
    // messages raised by the form go to notifier, whose Answers can pre-answer a question.
    TNotifierScope scope{notifier};
};

TEST_F(TerminalTest, ShowsAndCountsWhatTheLoggerStreams)
{
    // Opening is what takes the input and blocks the stream, as the two checks that follow
    // require.
    Open();
    EXPECT_TRUE(inputTaken);
    EXPECT_TRUE(blocked);
    form->Counter_CheckBox->setChecked(true);
    form->SpecialChar_Edit->setValue('$');
    form->ColumnRadios[1]->click(); // hex
    sim->SetStreaming(true);
    // Waits for more than 200 counted bytes, for up to 5000 ms.
    ASSERT_TRUE(WaitUntil([&] { return form->Session().Counters.Total > 200; }, 5000));
    sim->SetStreaming(false);
    // Lets bytes already in flight arrive after streaming stops, so the label, the special count
    // and the column memo are compared against a total that no longer moves.
    Pump(100);
    const TTerminalCounters &c = form->Session().Counters;
    EXPECT_EQ(form->Char_Label->text(), QString::number(c.Total));
    // With '$' as the special character the stream must contain some of it but not only it, so the
    // count lies strictly between 0 and Total.
    EXPECT_GT(c.Special, 0);
    EXPECT_LT(c.Special, c.Total);
    // One column line per byte received.
    EXPECT_EQ(form->Char_Memo->toPlainText().count(QLatin1Char('\n')), c.Total);
    EXPECT_FALSE(form->Memo1->toPlainText().isEmpty());
    EXPECT_EQ(streamEvents, 0) << "the stream gets nothing while the terminal is open";
}

TEST_F(TerminalTest, AtAnotherRateThanTheLoggersTheLineIsGarbageAndAtItsOwnItAnswers)
{
    // The logger runs at 9600, and the loop below tries 115200 and 19200 first, so only the last
    // rate matches it.
    sim->SetLineRate(9600);
    bool ratesShown = false;
    // Called with true on opening and false on closing; on closing it puts the port back at
    // 115200, which the last check of the test relies on.
    host.BaudRates = [&](bool open) {
        ratesShown = open;
        if (!open)
            port->SetBaudRate(115200);
    };
    Open();
    EXPECT_TRUE(ratesShown) << "the rates are offered while the terminal is open";

    // The identity request, typed as byte escapes.
    QString escaped;
    // Each byte of the identity frame becomes an escape holding its decimal value, so a byte of 7
    // is typed as "<7>"; the send path must rebuild the exact frame for the logger to recognise
    // it.
    for (char b : DaxoFrames::CommandFrame(TDAXOCommands.Identity, {}, 0x1021))
        escaped += QStringLiteral("<%1>").arg(uint8_t(b));
    struct THeard {
        qsizetype Frames;
        QString Screen;
    };
    // At the logger's rate its answer and then its stream are waited for, as a loaded machine
    // may take longer than any fixed spell; at another rate the same spells show that nothing
    // was understood, and the garbage still reaches the screen.
    auto exchange = [&](bool match) {
        const auto shown = [&](const char *text) {
            return form->Memo1->toPlainText().contains(QLatin1String(text));
        };
        const auto spell = [&](const char *expected) {
            if (match)
                WaitUntil([&] { return shown(expected); });
            else
                Pump(250);
        };
        // Clearing the screen and the logger's recorded frames makes each rate's result stand
        // alone.
        form->Memo1->clear();
        sim->ClearFrames();
        SetText(escaped);
        form->Send_TransmitClick();
        spell("SIM0001");
        sim->SetStreaming(true);
        spell("$DAXO");
        sim->SetStreaming(false);
        // Even at a wrong rate something reaches the screen, so this wait ends; the pump after it
        // catches the tail.
        WaitUntil([&] { return !form->Memo1->toPlainText().isEmpty(); });
        Pump(100);
        return THeard{sim->Frames().size(), form->Memo1->toPlainText()};
    };
    for (int rate : {115200, 19200, 9600}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(port->SetBaudRate(rate));
        const bool match = rate == 9600;
        const THeard heard = exchange(match);
        // The logger records exactly one frame at its own rate and none at the others.
        EXPECT_EQ(heard.Frames, match ? 1 : 0) << "what the logger understood";
        EXPECT_EQ(heard.Screen.contains(QStringLiteral("SIM0001")), match) << "its identity";
        EXPECT_EQ(heard.Screen.contains(QStringLiteral("$DAXO")), match) << "its stream";
        EXPECT_FALSE(heard.Screen.isEmpty()) << "garbage is still bytes";
    }

    form->close();
    EXPECT_FALSE(ratesShown);
    EXPECT_EQ(port->BaudRate(), 115200) << "the stream gets the logger's rate back";
}

TEST_F(TerminalTest, SendRepeatedlySendsTheCountThenUnticksItself)
{
    Open();
    sim->SetStreaming(true);
    SetText(QStringLiteral("Serial data OFF"));
    // Three sends with the slider at its lowest position.
    form->Repeat_Edit->setValue(3);
    form->TrackBar1->setValue(0);
    form->CheckBox2->click();
    ASSERT_TRUE(form->CheckBox2->isChecked());
    // The box is ticked by the click and unticks itself once the count is sent; the frames
    // reaching the logger are waited for on their own, as they can trail the box.
    ASSERT_TRUE(WaitUntil([&] { return !form->CheckBox2->isChecked(); }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return sim->Frames().size() >= 3; }));
    Pump(100);
    // Three identical frames, and since the item turns serial data off, the logger's stream ends
    // up stopped.
    EXPECT_EQ(sim->Frames(), QList<QByteArray>(3, QuietFrame(0xFF)));
    EXPECT_FALSE(sim->Streaming());
    EXPECT_EQ(form->TxCount->text(), QStringLiteral("3"));
    EXPECT_EQ(form->Transmit_Memo->toPlainText().count(QStringLiteral("Serial data OFF")), 3);

    // A count of 0 unticks the box at once.
    form->Repeat_Edit->setValue(0);
    form->CheckBox2->click();
    EXPECT_FALSE(form->CheckBox2->isChecked());
}

TEST_F(TerminalTest, SendPeriodicallyGoesOnUntilUnticked)
{
    Open();
    SetText(QStringLiteral("SERIAL DATA ON")); // the list is looked up regardless of case
    // Position 5 shows 50ms, and later position 12 shows 10000ms.
    form->TrackBar1->setValue(5);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("50ms"));
    form->CheckBox1->click();
    ASSERT_TRUE(WaitUntil([&] { return sim->Frames().size() >= 3; }, 5000));
    // The second click stops the periodic send; 150 ms lets a send already on its way land, and in
    // the further 200 ms a timer still running at 50 ms would add about four frames.
    form->CheckBox1->click();
    Pump(150);
    const qsizetype sent = sim->Frames().size();
    Pump(200);
    EXPECT_EQ(sim->Frames().size(), sent);
    for (const QByteArray &f : sim->Frames())
        EXPECT_EQ(f, QuietFrame(0x00));
    // The item sent turns serial data on, so the logger is streaming afterwards.
    EXPECT_TRUE(sim->Streaming());
    form->TrackBar1->setValue(12);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("10000ms"));
}

TEST_F(TerminalTest, EscapesAndEndingsReachTheLineAsBytes)
{
    Open();
    QByteArray got;
    // The first form was built before this capturing callback was set, so it is deleted and a new
    // one opened to use it.
    host.SendBytes = [&](const QByteArray &bytes) {
        got += bytes;
        return true;
    };
    delete form;
    Open();
    struct Case {
        const char *text;
        int ending; // 0 none, 1 CR, 2 LF, 3 CRLF
        QByteArray bytes;
    };
    // As the expected bytes require: a doubled '<' gives a literal '<', "<$1B>" is a hex escape, a
    // '<' not followed by a number stays as typed, and the chosen ending follows the text, so "AB"
    // with ending 3 gives A, B, CR, LF.
    const Case cases[] = {
        {"AB<13><10>", 0, "AB\r\n"}, {"<<5", 0, "<5"},    {"<$1B>x", 0, "\x1bx"}, {"AB", 1, "AB\r"},
        {"AB", 2, "AB\n"},           {"AB", 3, "AB\r\n"}, {"a<b", 0, "a<b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        got.clear();
        form->EndingRadios[c.ending]->click();
        SetText(QLatin1String(c.text));
        form->Send_TransmitClick();
        EXPECT_EQ(got, c.bytes);
    }
    const QString sentBefore = form->Transmit_Memo->toPlainText();
    got.clear();
    form->EndingRadios[1]->click();
    // 300 cannot fit in a byte, so the whole line is refused: with the CR ending chosen, still
    // nothing is sent, one info message appears and the sent memo is unchanged.
    SetText(QStringLiteral("<300>"));
    form->Send_TransmitClick();
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(notifier.Texts(TRecordingNotifier::TKind::Info),
              QStringList({"Error in text to transmit"}));
    EXPECT_EQ(form->Transmit_Memo->toPlainText(), sentBefore);
}

TEST_F(TerminalTest, GpsLinesGoToTheChosenEngineAndTheAnswerIsShown)
{
    struct TSent {
        QString Text;
        bool ToDevice;
    };
    QList<TSent> sent;
    // Records each call and returns a fixed answer, which the screen must show after a "<GPS>"
    // prefix.
    host.SendToGPS = [&](const QString &text, bool toDevice) {
        sent.append({text, toDevice});
        return QStringLiteral("$PASHR,PRT,A,1");
    };
    bool second = false;
    for (bool twoEngines : {false, true}) {
        SCOPED_TRACE(twoEngines);
        // With no AskSecondEngine the line goes with toDevice false; with one, its answer decides
        // the target, and second is set to true just before the send.
        host.AskSecondEngine = twoEngines ? std::function<bool()>([&] { return second; }) : nullptr;
        delete form;
        Open();
        form->EndingRadios[1]->click();
        // A lower-case prefix is accepted: the engine gets the text without it and with the CR
        // ending, and the sent memo shows it in upper case.
        SetText(QStringLiteral("<gps>$PASHQ,PRT"));
        sent.clear();
        second = twoEngines;
        form->Send_TransmitClick();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].Text, QStringLiteral("$PASHQ,PRT\r"));
        EXPECT_EQ(sent[0].ToDevice, twoEngines);
        EXPECT_TRUE(form->Memo1->toPlainText().endsWith(QStringLiteral("<GPS>$PASHR,PRT,A,1")));
        EXPECT_EQ(form->Transmit_Memo->toPlainText(), QStringLiteral("<GPS>$PASHQ,PRT"));
        EXPECT_TRUE(sim->Frames().isEmpty()) << "nothing went to the logger's own port";
    }
}

// A line the engine never got is a failed send like any other: the same box, and neither memo
// shows it as sent or answered.
TEST_F(TerminalTest, AGpsLineThatDidNotGoOutIsAFailedSend)
{
    // Sends through the real command layer on engine 1 or 0, so a closed port or an over-long line
    // makes the send fail as it would in use.
    host.SendToGPS = [this](const QString &text, bool toDevice) {
        return commands.TrySendEscapedText(text, toDevice ? 1 : 0);
    };
    struct TCase {
        const char *Name;
        bool PortOpen;
        QString Text;
    } cases[] = {
        {"raw bytes, port closed", false, QStringLiteral("AB")},
        {"GPS line, port closed", false, QStringLiteral("<GPS>$PASHQ,PRT")},
        {"built-in GPS item, port closed", false, QStringLiteral("GPS data OFF")},
        {"GPS line longer than a frame holds", true,
         QStringLiteral("<GPS>$PASHS,") + QString(300, QLatin1Char('A'))},
    };
    Open();
    form->EndingRadios[1]->click();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The first three cases close the port; the last reopens it so that only the line's length
        // can make it fail.
        if (!c.PortOpen) {
            port->Close();
        } else if (!port->IsOpen()) {
            ASSERT_TRUE(port->Open(sim->PortName()));
        }
        // Cleared so that each case expects exactly one error of its own.
        notifier.Notices.clear();
        sim->ClearFrames();
        const QString sentBefore = form->Transmit_Memo->toPlainText();
        const QString shownBefore = form->Memo1->toPlainText();
        SetText(c.Text);
        form->Send_TransmitClick();
        EXPECT_EQ(notifier.Texts(TRecordingNotifier::TKind::Error),
                  QStringList({"The port did not take the bytes"}));
        EXPECT_EQ(form->Transmit_Memo->toPlainText(), sentBefore);
        EXPECT_EQ(form->Memo1->toPlainText(), shownBefore);
        // No case is counted as sent, so TxCount stays at zero throughout.
        EXPECT_EQ(form->TxCount->text(), QStringLiteral("0"));
        Pump(50);
        EXPECT_TRUE(sim->Frames().isEmpty());
    }
}

// A long log must survive a crash, a kill or a power cut: what has arrived is already in the
// chosen file (replacing the old one the user agreed to overwrite), not held back until Stop.
TEST_F(TerminalTest, TheLogIsInTheChosenFileWhileItRuns)
{
    const QString path = dir.path() + QStringLiteral("/terminal.txt");
    {
        // An existing file with other content shows whether the log replaces it; the Yes answer
        // below agrees to overwrite.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old log");
    }
    Open();
    // Replaces the file dialog with a fixed path.
    form->ChooseLogFile = [&] { return path; };
    notifier.Answers = {TAnswer::Yes};
    form->Log_ItemClick();
    ASSERT_TRUE(form->Log_Item->isChecked());
    EXPECT_EQ(form->Log_Item->text(), QStringLiteral("Stop logging"));
    sim->SendRaw("hello\r");
    ASSERT_TRUE(
        WaitUntil([&] { return form->Memo1->toPlainText().contains(QStringLiteral("hello")); }));
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    const QByteArray running = check.readAll();
    // While still logging, the file already starts with the start line and ends with the received
    // line, its CR written as CR LF.
    EXPECT_TRUE(running.startsWith("Start Log ")) << running.constData();
    EXPECT_TRUE(running.endsWith("hello\r\n")) << running.constData();
    EXPECT_FALSE(running.contains("old log"));
    check.close();

    form->Log_ItemClick();
    EXPECT_FALSE(form->Log_Item->isChecked());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    const QByteArray text = check.readAll();
    EXPECT_TRUE(text.startsWith("Start Log ")) << text.constData();
    EXPECT_TRUE(text.contains("hello\r\n"));
    EXPECT_TRUE(text.contains("End Log ")) << text.constData();

    // A file that cannot be made leaves logging off and says so.
    form->ChooseLogFile = [&] { return dir.path() + QStringLiteral("/missing/x.txt"); };
    form->Log_ItemClick();
    EXPECT_FALSE(form->Log_Item->isChecked());
    const QStringList errors = notifier.Texts(TRecordingNotifier::TKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Unable to create ")));
}

// Each receive reaches the file before the next one comes, so a log cut short keeps all that
// arrived before.
TEST(TerminalLog, EachReceiveIsInTheFileAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/terminal.txt");
    TTerminalSession session;
    QString error;
    // The session is driven without a form; on failure the reason is put in error and printed with
    // the assertion.
    ASSERT_TRUE(session.StartLog(path, QStringLiteral("Start Log"), &error)) << error.toStdString();
    // Reopens the file on each call so it reads what is on disk now, not anything the session
    // still holds.
    const auto onDisk = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    };
    EXPECT_TRUE(onDisk().startsWith("Start Log ")) << onDisk().constData();
    // The start line is followed by a rule of 38 dashes.
    EXPECT_TRUE(onDisk().endsWith(QByteArray(38, '-') + "\r\n")) << onDisk().constData();
    // One NMEA line is split over two receives and a third starts another; after each, the file
    // ends with that chunk's screen text, and the CR in "23\r" becomes CR LF, as the next check
    // shows.
    for (const QByteArray &bytes : {QByteArray("$GPGGA,1"), QByteArray("23\r"), QByteArray("A")}) {
        session.Receive(bytes);
        const QByteArray text = onDisk();
        EXPECT_TRUE(text.endsWith(TerminalScreenText(bytes, false).toLatin1())) << text.constData();
    }
    EXPECT_TRUE(onDisk().contains("$GPGGA,123\r\nA")) << onDisk().constData();
    ASSERT_TRUE(session.StopLog(QStringLiteral("End Log"), &error)) << error.toStdString();
    // Stopping ends the last data with CR LF before the closing rule and the end line.
    EXPECT_TRUE(onDisk().contains("A\r\n" + QByteArray(38, '-') + "\r\nEnd Log "));
}

// A log removed while it is written, alone or with its folder, keeps nothing of what came
// after: the stop says so instead of reporting a log that is not there.
TEST(TerminalLog, ALogRemovedWhileLoggingIsAFailedLog)
{
    const struct {
        const char *Name;
        bool Folder;
    } cases[] = {{"the file", false}, {"its folder", true}};
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/logs");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/terminal.txt");
        TTerminalSession session;
        QString error;
        ASSERT_TRUE(session.StartLog(path, QStringLiteral("Start Log"), &error)) << c.Name;
        session.Receive(QByteArray("$GPGGA\r"));
        // Removes either the file alone or its whole folder after the first receive has been
        // written.
        ASSERT_TRUE(c.Folder ? QDir(folder).removeRecursively() : QFile::remove(path)) << c.Name;
        session.Receive(QByteArray("$GPRMC\r"));
        // In both cases the stop fails with the system's text for a missing file, and logging is
        // off afterwards.
        EXPECT_FALSE(session.StopLog(QStringLiteral("End Log"), &error)) << c.Name;
        EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOENT))) << c.Name;
        EXPECT_FALSE(session.Logging()) << c.Name;
    }
}

// The log is a byte-for-byte record of the line: a byte of 0x80 or above is one byte in the
// file, not its two-byte UTF-8 form, and the start and end lines are in the same encoding.
TEST(TerminalLog, ReceivedBytesAreLoggedAsTheyCame)
{
    struct TCase {
        const char *Name;
        QByteArray Received;
        QByteArray Body;
    } cases[] = {
        {"high bytes", QByteArray("\xB0\xE9\x80\xFF\x41"), QByteArray("\xB0\xE9\x80\xFF\x41")},
        {"zero and carriage return as shown", QByteArray("\xE9\0\r", 3), QByteArray("\xE9<0>\r\n")},
    };
    const QByteArray rule(38, '-');
    for (const TCase &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/terminal.txt");
        TTerminalSession session;
        // A fixed clock makes the timestamps in the start and end lines exact in the expected
        // bytes.
        session.Clock = [] { return QDateTime(QDate(2026, 3, 2), QTime(14, 5, 59)); };
        QString error;
        // The accented start text must be written in the same single-byte form as the received
        // bytes.
        ASSERT_TRUE(session.StartLog(path, QStringLiteral("Début du journal"), &error)) << c.Name;
        // Splits the received bytes after the second, so the body must come out whole across two
        // receives.
        session.Receive(c.Received.left(2));
        session.Receive(c.Received.mid(2));
        ASSERT_TRUE(session.StopLog(QStringLiteral("Fin du journal"), &error)) << c.Name;
        QFile log(path);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // Comparing hex dumps shows which byte differs when the file is wrong.
        EXPECT_EQ(log.readAll().toHex(' ').toStdString(),
                  (QByteArray("D\xE9"
                              "but du journal 02/03/2026 - 14:05:59\r\n") +
                   rule + "\r\n" + c.Body + "\r\n" + rule +
                   "\r\nFin du journal 02/03/2026 - 14:05:59\r\n")
                      .toHex(' ')
                      .toStdString())
            << c.Name;
    }
}

// A stream left running for hours: each memo keeps only its newest lines, and hex output, which
// has no line break of its own, is shown in lines of a fixed width rather than one paragraph that
// every append lays out again.
TEST(TerminalScreen, ALongStreamKeepsTheNewestLinesInBoundedMemos)
{
    struct TCase {
        const char *Name;
        bool Hex;
        TByteColumn Column;
    } cases[] = {
        {"hex screen, hex column", true, TByteColumn::Hex},
        {"ascii screen, binary column", false, TByteColumn::Binary},
    };
    const int chunkSize = 4096;
    // 48 chunks of 4096 bytes make 196,608 bytes in all.
    const int chunks = 48; // more hex lines and more column lines than a memo keeps
    for (const TCase &c : cases) {
        QByteArray received;
        TTerminalHost host;
        host.PortOpen = [] { return true; };
        host.ReadAll = [&] {
            QByteArray chunk(chunkSize, '\0');
            for (int i = 0; i < chunk.size(); ++i)
                chunk[i] = char((received.size() + i) % 251);
            received += chunk;
            return chunk;
        };
        host.SendBytes = [](const QByteArray &) { return true; };
        TTerminalForm form(nullptr, host);
        // From here on received holds exactly what the 48 calls below read.
        received.clear(); // what opening read was the stream's
        if (c.Hex)
            form.Hex_Radio->click();
        form.ColumnRadios[int(c.Column)]->click();
        for (int i = 0; i < chunks; ++i)
            form.ReceiveTerminalData();

        EXPECT_LE(form.Memo1->blockCount(), TTerminalForm::MemoLines) << c.Name;
        EXPECT_LE(form.Char_Memo->blockCount(), TTerminalForm::MemoLines) << c.Name;
        // What is shown is the end of the stream, whole lines dropped from the top only.
        QString screen = form.Memo1->toPlainText();
        if (c.Hex) {
            for (QTextBlock b = form.Memo1->document()->begin(); b.isValid(); b = b.next())
                ASSERT_LE(b.text().size(), TTerminalForm::HexBytesPerLine * 3)
                    << c.Name << ": line " << b.blockNumber();
            // With the screen's breaks removed, the screen compares against the unbroken hex text.
            screen.remove(QLatin1Char('\n'));
        }
        // The memo's plain text gives a no-break space back as a blank.
        EXPECT_TRUE(TerminalScreenText(received, c.Hex)
                        .remove(QLatin1Char('\r'))
                        .replace(QChar::Nbsp, QLatin1Char(' '))
                        .endsWith(screen))
            << c.Name;
        // The column memo must likewise be the tail of the column text for the whole stream.
        EXPECT_TRUE(TerminalByteColumn(received, c.Column).endsWith(form.Char_Memo->toPlainText()))
            << c.Name;
        EXPECT_FALSE(form.Char_Memo->toPlainText().isEmpty()) << c.Name;
    }
}

TEST(TerminalScreen, SentLinesKeepOnlyTheNewest)
{
    TTerminalHost host;
    host.PortOpen = [] { return true; };
    host.SendBytes = [](const QByteArray &) { return true; };
    TTerminalForm form(nullptr, host);
    form.Transmit_Edit->setCurrentText(QStringLiteral("ping"));
    // Ten sends beyond what the memo keeps: LinesSent counts every one, while the memo keeps only
    // the newest, the last being "ping".
    for (int i = 0; i < TTerminalForm::MemoLines + 10; ++i)
        form.Send_TransmitClick();
    EXPECT_EQ(form.Session().LinesSent, TTerminalForm::MemoLines + 10);
    EXPECT_LE(form.Transmit_Memo->blockCount(), TTerminalForm::MemoLines);
    EXPECT_TRUE(form.Transmit_Memo->toPlainText().endsWith(QStringLiteral("ping")));
}

// The screen's line breaks in hex output are the screen's own: the log file holds the hex text
// as it always has, one group per byte with no break.
TEST(TerminalLog, AHexStreamIsLoggedWithoutTheScreensLineBreaks)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/terminal.txt");
    QByteArray all;
    // Values go up by 7 and wrap in a char: the last, 39 × 7 = 273, is stored as 17.
    for (int i = 0; i < 40; ++i)
        all += char(i * 7);
    QList<QByteArray> pending;
    TTerminalHost host;
    host.PortOpen = [] { return true; };
    // Each call hands out one queued chunk, and an empty array once none is left.
    host.ReadAll = [&] { return pending.isEmpty() ? QByteArray() : pending.takeFirst(); };
    TRecordingNotifier notifier;
    TNotifierScope scope(notifier);
    TTerminalForm form(nullptr, host);
    form.ChooseLogFile = [&] { return path; };
    form.Hex_Radio->click();
    form.Log_ItemClick();
    ASSERT_TRUE(form.Session().Logging());
    // Chunks of 10, 20 and 10 bytes; the loop reads until all are taken.
    pending = {all.left(10), all.mid(10, 20), all.mid(30)};
    while (!pending.isEmpty())
        form.ReceiveTerminalData();
    form.Log_ItemClick();
    EXPECT_TRUE(notifier.Texts(TRecordingNotifier::TKind::Error).isEmpty());

    // Each byte as two upper-case digits and a space, trailing space included, so bytes 0 and 7
    // give "00 07 ".
    const QByteArray hex = all.toHex(' ').toUpper() + ' ';
    EXPECT_GT(form.Memo1->blockCount(), 1) << "40 bytes take more than one screen line";
    EXPECT_EQ(form.Memo1->toPlainText().remove(QLatin1Char('\n')), QString::fromLatin1(hex));
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray rule = QByteArray(38, '-') + "\r\n";
    const QByteArray text = log.readAll();
    // The body lies between the rule after the start line and the CR LF before the closing rule,
    // and must be the hex text with no line breaks.
    const qsizetype from = text.indexOf(rule) + rule.size();
    const qsizetype to = text.lastIndexOf("\r\n" + rule);
    ASSERT_GT(to, from) << text.constData();
    EXPECT_EQ(text.mid(from, to - from), hex);
}

TEST_F(TerminalTest, ClosingGivesThePortBackAndKeepsTheList)
{
    Open();
    SetText(QStringLiteral("$PASHQ,PRT"));
    form->SaveTxText_Btn->click();
    form->close();
    // Runs the deferred delete that closing posted, so the QPointer reads null if the form deleted
    // itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
    EXPECT_FALSE(inputTaken);
    EXPECT_FALSE(blocked);
    // A raw byte after closing must reach the command layer's own stream receiver again.
    sim->SendRaw("x");
    ASSERT_TRUE(WaitUntil([&] { return streamEvents > 0; }));

    Open();
    EXPECT_EQ(form->Session().TransmitList.count(QStringLiteral("$PASHQ,PRT")), 1);
    // The list read back holds the saved line once, and its first five entries are the built-in
    // items.
    EXPECT_EQ(form->Session().TransmitList.mid(0, 5), BuiltInTransmitItems());
}

TEST_F(TerminalTest, AListFileThatCannotBeReadIsKeptAsItIs)
{
    // Larger than the terminal reads: what it shows is only the built-in items.
    QByteArray bytes = "MY OWN COMMAND\r\n";
    // Grows the file past 1 MiB (1,048,576 bytes), each line made different by the size reached so
    // far.
    while (bytes.size() <= 1024 * 1024)
        bytes += "$PASHS,NME,ALL,A,OFF," + QByteArray::number(bytes.size()) + "\r\n";
    {
        QFile file(host.ListPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    Open();
    SetText(QStringLiteral("$PASHQ,PRT"));
    form->SaveTxText_Btn->click();
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QFile file(host.ListPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Saving must leave the over-large file exactly as it was and report one error that names its
    // path.
    EXPECT_TRUE(file.readAll() == bytes);
    const QStringList errors = notifier.Texts(TRecordingNotifier::TKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(TerminalText("IDS_CANTSAVELIST"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(host.ListPath)) << errors[0].toStdString();
}

TEST_F(TerminalTest, TheDiagnosticViewShowsWholePacketsOnly)
{
    Open();
    SetText(QStringLiteral("DAXO MINI DEBUG"));
    form->Send_TransmitClick();
    // Sending this text turns the session's diagnostic mode on.
    ASSERT_TRUE(form->Session().MiniDebug);
    QByteArray packet("$\x80", 2);
    packet += QByteArray(6, '\0');
    const char one[4] = {0x3F, char(0x80), 0, 0}; // 1.0f, most significant byte first
    for (int i = 0; i < 14; ++i)
        packet += QByteArray(one, 4);
    packet += QByteArray(2, '\0');
    // A '$', 0x80, six zero bytes, fourteen 4-byte floats and two zero bytes: 2 + 6 + 56 + 2 = 66.
    ASSERT_EQ(packet.size(), 66);
    sim->SendRaw(packet.left(40));
    Pump(100);
    // Forty bytes are not a whole packet, so nothing is shown yet.
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    sim->SendRaw(packet.mid(40));
    ASSERT_TRUE(WaitUntil([&] { return !form->Memo1->toPlainText().isEmpty(); }));
    // Values are numbered from 1 and shown with two decimals.
    EXPECT_TRUE(form->Memo1->toPlainText().startsWith(QStringLiteral("1 - 1.00  2 - 1.00")));
    // The lower-case command with "off" turns the mode back off.
    SetText(QStringLiteral("daxo mini debug off"));
    form->Send_TransmitClick();
    EXPECT_FALSE(form->Session().MiniDebug);
}

TEST_F(TerminalTest, TheAsciiChartOpensOnceAndListsTheControlNames)
{
    Open();
    form->TBItem2Click();
    TAsciiChart *chart = form->AsciiChart();
    ASSERT_TRUE(chart);
    form->TBItem2Click();
    // A second click gives back the same chart instead of opening another.
    EXPECT_EQ(form->AsciiChart(), chart);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5));
    // A right-click on the chart raises one info message listing the control character names from
    // NUL to DEL.
    QCoreApplication::sendEvent(chart, &click);
    const QStringList info = notifier.Texts(TRecordingNotifier::TKind::Info);
    ASSERT_EQ(info.size(), 1);
    EXPECT_TRUE(info[0].startsWith(QStringLiteral("NUL - Null char")));
    EXPECT_TRUE(info[0].endsWith(QStringLiteral("DEL - delete")));
}

} // namespace
