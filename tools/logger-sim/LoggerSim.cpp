/*
 * Simulates a logger behind a pseudo-terminal. Received bytes collect in FInput. Parse cuts whole,
 * CRC-checked frames off the front and drops single bytes where no frame starts. Handle dispatches
 * each frame by type: block reads and writes on a sparse paged memory, the seed and key unlock,
 * pass-through text to the engine simulators, and command frames. Replies go through Reply, which
 * applies the set faults, and then through Send, which adds the wire delay. A timer feeds the
 * stream source while streaming is on.
 */
#include "LoggerSim.h"

#include "Pty.h"
#include "link/FrameBuilders.h"
#include "setup/NumberedCommands.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSim, "sim.logger")

namespace
{
// Pages of this size are made on first write; an address never written reads as zero.
constexpr uint32_t PageSize = 256;
// A whole frame arrives in one go over a pseudo-terminal and within a few milliseconds over a
// real line; the program waits far longer than this for its reply.
constexpr int DefaultPartialFrameTimeoutMs = 50;
} // namespace

TLoggerSim::TLoggerSim(uint16_t polynomial, QObject *parent)
    : QObject(parent), FPolynomial(polynomial), FPty(new TPty(this)), FIdentity("\x02SIM0001", 8),
      FStreamTimer(new QTimer(this)), FPartialTimer(new QTimer(this))
{
    connect(FPty, &TPty::Received, this, &TLoggerSim::OnReceived);
    FStreamTimer->setInterval(10);
    connect(FStreamTimer, &QTimer::timeout, this, &TLoggerSim::Tick);
    FPartialTimer->setSingleShot(true);
    FPartialTimer->setInterval(DefaultPartialFrameTimeoutMs);
    connect(FPartialTimer, &QTimer::timeout, this, &TLoggerSim::PartialFrameTimedOut);
    // Both lambdas read this logger's state at each call, so a later SetIdentity or revision
    // change still moves the outputs' layout.
    FOutputs.Memory = [this](uint32_t address, int count) { return Memory(address, count); };
    FOutputs.Layout = [this] {
        return TSimOutputLayout::For(uint8_t(FIdentity.isEmpty() ? 0 : FIdentity[0]),
                                     FSetup.HardwareRevision);
    };
}

TLoggerSim::~TLoggerSim() = default;

bool TLoggerSim::Start(const QString &linkPath)
{
    FLinkPath = linkPath;
    if (!FPty->Open(linkPath))
        return false;
    FStreamTimer->start();
    return true;
}

QString TLoggerSim::PortName() const
{
    return FPty->PortName();
}

void TLoggerSim::Unplug()
{
    // Dropping half-received input stops bytes from before the unplug from joining those after it.
    // The stream timer keeps running, but Tick does nothing while the port is closed.
    FPty->Close();
    FInput.clear();
    FPartialTimer->stop();
}

bool TLoggerSim::Replug()
{
    // A replugged logger has powered up again: it streams until told to be quiet.
    FStreaming = true;
    return FPty->Open(FLinkPath);
}

bool TLoggerSim::Plugged() const
{
    return FPty->IsOpen();
}

QByteArray TLoggerSim::Memory(uint32_t address, int count) const
{
    QByteArray out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // A run may cross a page edge: address 0x1FF with count 2 reads offset 255 of page 1, then
        // offset 0 of page 2.
        const uint32_t a = (address + uint32_t(i)) & MaxMemoryAddress;
        const auto page = FPages.constFind(a / PageSize);
        out.append(page == FPages.constEnd() ? char(0) : page->at(a % PageSize));
    }
    return out;
}

void TLoggerSim::SetMemory(uint32_t address, const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uint32_t a = (address + uint32_t(i)) & MaxMemoryAddress;
        QByteArray &page = FPages[a / PageSize];
        // A new page starts all zero, so bytes around a partial write read like unwritten memory.
        if (page.isEmpty())
            page = QByteArray(PageSize, 0);
        page[a % PageSize] = bytes[i];
    }
}

void TLoggerSim::ClearWriteTrace()
{
    FWriteTrace.clear();
    FForbiddenWrites.clear();
}

void TLoggerSim::ForbidWrites(uint32_t first, uint32_t last)
{
    // A write into a range is only recorded: Handle still stores and acknowledges it.
    FForbidden.append({first, last});
}

void TLoggerSim::SetIdentity(const QByteArray &eightBytes)
{
    // Cut or zero-padded to exactly eight bytes; the first byte also picks the output layout.
    FIdentity = eightBytes.left(8).leftJustified(8, '\0', true);
}

void TLoggerSim::SetRAMTest(uint8_t result, int durationMs)
{
    FRAMResult = result;
    FRAMDurationMs = durationMs;
}

void TLoggerSim::SetStreamSource(std::unique_ptr<TStreamSource> source)
{
    FSource = std::move(source);
}

void TLoggerSim::SetStreamTiming(int intervalMs, int simulatedStepMs)
{
    // The interval is real time between ticks; the step is how far the simulated clock given to
    // the source moves per tick.
    FStreamTimer->setInterval(qMax(1, intervalMs));
    FSimulatedStepMs = qMax(1, simulatedStepMs);
}

void TLoggerSim::SetStreaming(bool on)
{
    // The source restarts only on a change from off to on.
    if (on && !FStreaming && FSource)
        FSource->Restart();
    FStreaming = on;
}

void TLoggerSim::SetLineRate(int baud)
{
    FPty->SetLineRate(baud);
}

int TLoggerSim::ProgramLineRate() const
{
    return FPty->ProgramRate();
}

void TLoggerSim::SendRaw(const QByteArray &bytes)
{
    FPty->Write(bytes);
}

void TLoggerSim::Tick()
{
    if (!FStreaming || FFaults.Silent || !FSource || !FPty->IsOpen())
        return;
    // Simulated time advances only on ticks that stream, so quiet, silent or unplugged spells do
    // not skip the source ahead.
    FSimulatedMs += FSimulatedStepMs;
    const QByteArray bytes = FSource->NextBytes(FSimulatedMs);
    if (!bytes.isEmpty())
        FPty->Write(bytes);
}

void TLoggerSim::SetPartialFrameTimeout(int milliseconds)
{
    FPartialTimer->setInterval(qMax(1, milliseconds));
}

void TLoggerSim::OnReceived(const QByteArray &bytes)
{
    FInput.append(bytes);
    Parse();
    // Counted from the last byte received: a frame still coming in is not given up.
    if (FInput.isEmpty())
        FPartialTimer->stop();
    else
        FPartialTimer->start();
}

void TLoggerSim::PartialFrameTimedOut()
{
    if (FInput.isEmpty())
        return;
    // What looked like a frame start was a stray byte (or the rest never came): step over it
    // and search again, as the program's framer does.
    qCDebug(lcSim) << "incomplete frame given up:" << FInput.left(8).toHex(' ');
    // Only one byte goes, so a real frame start just behind it is still found.
    FInput.remove(0, 1);
    Parse();
    if (!FInput.isEmpty())
        FPartialTimer->start();
}

// Returns -1 when more bytes are needed, 0 when the first byte cannot start a frame, and otherwise
// the whole frame length. A block write's count byte 0 means 256 data bytes, plus seven for the
// type, count, three address bytes and two check bytes.
qsizetype TLoggerSim::FrameLengthAtFront() const
{
    if (FInput.isEmpty())
        return -1;
    const uint8_t type = uint8_t(FInput[0]);
    const auto &c = TDAXOCommands;
    const bool known = type == c.CommandFrame || type == c.BlockWrite || type == c.BlockRead ||
                       type == c.GPSPassThrough || type == c.DeviceString ||
                       type == c.SeedRequest || type == c.KeyAnswer;
    if (!known)
        return 0;
    if (FInput.size() < 2)
        return -1;
    const int second = uint8_t(FInput[1]);
    if (type == c.CommandFrame)
        return second >= 5 ? second : 0;
    if (type == c.BlockWrite)
        return (second == 0 ? 256 : second) + 7;
    if (type == c.BlockRead)
        return second == 8 ? 8 : 0;
    // By the usual rule "$JSAVE\r" with length byte 6 would be 10 bytes long. It is taken as 11
    // bytes only if the check holds over 11; otherwise the usual length follows.
    if (type == c.GPSPassThrough && second == 6 && FInput.size() >= 9 &&
        FInput.mid(2, 7) == "$JSAVE\r") {
        // The engine save keeps the length byte 6 when its line end follows.
        if (FInput.size() < 11)
            return -1;
        if (DaxoFrames::CheckCRC(QByteArrayView(FInput).first(11), FPolynomial))
            return 11;
    }
    if (type == c.GPSPassThrough || type == c.DeviceString)
        return second + 4;
    if (type == c.SeedRequest)
        return second == 4 ? 4 : 0;
    return second == 6 ? 6 : 0; // key answer
}

void TLoggerSim::Parse()
{
    for (;;) {
        const qsizetype length = FrameLengthAtFront();
        if (length < 0 || (length > 0 && FInput.size() < length))
            return;
        if (length == 0) {
            FInput.remove(0, 1);
            continue;
        }
        const QByteArray frame = FInput.left(length);
        if (!DaxoFrames::CheckCRC(frame, FPolynomial)) {
            // Not a frame after all (or a damaged one): step over one byte and look again.
            ++FRejected;
            FInput.remove(0, 1);
            continue;
        }
        FInput.remove(0, length);
        FFrames.append(frame);
        emit FrameReceived(frame);
        // Set before Handle so the first Send charges this frame's line time with its reply; Send
        // then clears it.
        FFrameBytes = frame.size();
        // Under the Silent fault, frames are still recorded and signalled, just not answered.
        if (!FFaults.Silent)
            Handle(frame);
        if (FFrameBytes > 0)
            WireDelayMs(FFrameBytes, 0); // a frame nobody answers still took the line
        FFrameBytes = 0;
    }
}

void TLoggerSim::Handle(const QByteArray &frame)
{
    const auto &c = TDAXOCommands;
    const uint8_t type = uint8_t(frame[0]);
    // The body leaves out the type, the length byte and the two trailing check bytes.
    const QByteArray body = frame.mid(2, frame.size() - 4);
    const QByteArray ack("\xFF\x01", 2);
    const QByteArray nak("\xFF\x00", 2);

    if (type == c.CommandFrame) {
        HandleCommand(uint8_t(frame[2]), frame.mid(3, frame.size() - 5));
    } else if (type == c.BlockWrite) {
        if (FLocked) {
            Reply(nak);
            return;
        }
        const uint32_t address = *DaxoFrames::AddressFromBytes(body.left(3));
        const TSimWrite write{address, int(body.size() - 3)};
        FWriteTrace.append(write);
        const uint32_t last = address + uint32_t(write.Length) - 1;
        for (const auto &[first, end] : FForbidden) {
            if (address <= end && last >= first) {
                FForbiddenWrites.append(write);
                break;
            }
        }
        NoteSetupWrite(address, body.mid(3));
        SetMemory(address, body.mid(3));
        Reply(ack);
    } else if (type == c.BlockRead) {
        if (FLocked) {
            Reply(nak);
            return;
        }
        // A count byte of 0 asks for 256 bytes; the reply echoes the byte as it was sent.
        const int countByte = uint8_t(body[3]);
        const int count = countByte == 0 ? 256 : countByte;
        Reply(ack + char(countByte) + Memory(*DaxoFrames::AddressFromBytes(body.left(3)), count));
    } else if (type == c.SeedRequest) {
        FLastSeed = FNextSeed;
        FSeedIssued = true;
        // Each request moves to seed*31+7 modulo 65536: 1, then 38, then 1185.
        FNextSeed = uint16_t(FNextSeed * 31u + 7u);
        Reply(ack + char(FLastSeed >> 8) + char(FLastSeed & 0xFF));
    } else if (type == c.KeyAnswer) {
        const uint16_t key = uint16_t((uint8_t(body[0]) << 8) | uint8_t(body[1]));
        // A correct key uses up the seed, so the same answer fails next time. A wrong key leaves
        // the seed in force.
        if (FSeedIssued && key == WriteLockKey(FLastSeed)) {
            FLocked = false;
            FSeedIssued = false;
            Reply(ack);
        } else {
            Reply(nak);
        }
    } else if (type == c.GPSPassThrough) {
        // Engine answers go out as raw text, not through Reply, so of the faults only the reply
        // delay applies.
        if (const auto answer = FEngine.Answer(body))
            Send(*answer, FFaults.ReplyDelayMs);
    } else if (type == c.DeviceString) {
        FDeviceStrings.append(body);
        if (!FTwoEngines) {
            Send(FDeviceAnswer, FFaults.ReplyDelayMs);
        } else if (const auto answer = FEngine2.Answer(body)) {
            Send(*answer, FFaults.ReplyDelayMs);
        }
    }
}

void TLoggerSim::HandleCommand(uint8_t sub, const QByteArray &payload)
{
    const auto &c = TDAXOCommands;
    const QByteArray ack("\xFF\x01", 2);
    if (sub == c.QuietNoise && payload.size() == 1) {
        // 0xFF asks for quiet, which the IgnoreQuiet fault refuses; any other byte resumes
        // streaming.
        if (uint8_t(payload[0]) == 0xFF) {
            if (!FFaults.IgnoreQuiet)
                SetStreaming(false);
        } else {
            SetStreaming(true);
        }
    } else if (sub == c.CloseCard && payload.size() == 1) {
        // 0xFF closes the card file and any other byte opens it. Two frames follow: the
        // acknowledgement, then the status.
        FCardFileOpen = uint8_t(payload[0]) != 0xFF;
        Reply(ack);
        Reply(QByteArray(1, char(0xFF)) + char(FCloseCardStatus));
        if (FCardFileOpen)
            AfterCardReopen();
    } else if (sub == c.Identity) {
        Reply(QByteArray(1, char(0xFF)) + char(FIdentityStatus) + FIdentity);
    } else if (sub == c.RAMTest) {
        Reply(QByteArray(1, char(0xFF)) + char(FRAMResult), FRAMDurationMs);
    } else if (sub == c.CardDetect) {
        Reply(QByteArray(1, char(0xFF)) + char(0x01) + char(FCardPresent ? 0x01 : 0x00));
    } else if (sub == c.RealTimeClock && payload.size() == 5) {
        FClock = payload; // taken without an answer, as the loggers do
    } else if (sub == c.ScanBus) {
        ++FBusScans;
        // The logger enumerates its bus into the module table's 16 records; the bytes read
        // after them are not the table's (the SX/SL units keep analogue output 1 there).
        SetMemory(256, FSetup.ModuleTable().left(16 * 12));
        Reply(ack);
    } else if (sub == c.ColdStart) {
        ++FColdStarts;
    } else if (sub == c.ReinitialiseCAN) {
        ++FCANReinits;
        Reply(ack);
    } else {
        HandleNumbered(sub, payload);
    }
    // The frame after the RAM test and unknown sub-commands need no answer.
}

void TLoggerSim::Reply(QByteArray body, int extraDelayMs)
{
    // A missing reply is taken first, so it uses up none of the other faults' counts.
    if (FFaults.MissingReplies > 0) {
        --FFaults.MissingReplies;
        return;
    }
    QByteArray reply = DaxoFrames::WithCRC(body, FPolynomial);
    if (FFaults.BadCRCReplies > 0) {
        --FFaults.BadCRCReplies;
        // Altering the last byte leaves the reply failing its check at the receiving end.
        reply[reply.size() - 1] = char(uint8_t(reply[reply.size() - 1]) ^ 0x5A);
    }
    if (FFaults.DroppedReplyBytes > 0) {
        // Happens once: up to the whole reply is cut from its end, and the count is then cleared.
        reply.chop(qMin<qsizetype>(FFaults.DroppedReplyBytes, reply.size()));
        FFaults.DroppedReplyBytes = 0;
    }
    if (!FFaults.GarbageBeforeReply.isEmpty()) {
        // Added after the check bytes, so the garbage is stray bytes ahead of the frame.
        reply.prepend(FFaults.GarbageBeforeReply);
        FFaults.GarbageBeforeReply.clear();
    }
    Send(reply, FFaults.ReplyDelayMs + extraDelayMs);
}

void TLoggerSim::Send(const QByteArray &bytes, int delayMs)
{
    // Clearing FFrameBytes keeps a second reply to the same frame, such as the card status, from
    // being charged for it again.
    delayMs += WireDelayMs(FFrameBytes, bytes.size());
    FFrameBytes = 0;
    if (delayMs <= 0) {
        FPty->Write(bytes);
        return;
    }
    // The bytes are written later; with this object as context, the write is dropped if the
    // simulator is destroyed first.
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, bytes] { FPty->Write(bytes); });
}
