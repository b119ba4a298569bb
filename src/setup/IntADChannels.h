#pragma once
// The DX3 family's internal A/D channel records in logger memory, for the DX3 window's grid
// and channel dialog: channel j (0..3) at 3940 + 43 j, 27 bytes: scale and offset (IEEE
// singles, least significant byte first), the name (10 characters) and the units (9), padded
// with zero bytes. Only these 27 bytes of each 43-byte slot are read or written.
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"

#include <QString>

#include <array>
#include <optional>

struct TIntADChannel {
    float Scale = 1.0f;
    float Offset = 0.0f;
    QString Name;  // up to the first zero, at most 10 characters
    QString Units; // up to the first zero, at most 9

    static constexpr int Size = 27;
    static constexpr uint32_t Address(int channel) { return 3940 + 43 * uint32_t(channel); }
    static std::optional<TIntADChannel> FromBytes(const QByteArray &bytes);
    // Name and units cut to their fields and padded with zero bytes.
    QByteArray Bytes() const;
};

// Name and units are one byte per character, read back as Latin-1, and a zero byte ends them:
// any other character could only be stored as something else. Module channel names are
// stored the same way.
bool FitsByteField(QChar c);
// `text` without the characters its byte field cannot hold.
QString ByteFieldText(const QString &text);

std::optional<TIntADChannel> ReadIntADChannel(TSetupLink &link, int channel);
bool WriteIntADChannel(TSetupLink &link, int channel, const TIntADChannel &record);
// The four channels' live values (command 31); nothing when the logger does not answer.
std::optional<std::array<float, 4>> ReadIntADValues(TSetupLink &link);

// The inputs' Log and Serial ticks are bits 12 to 15 of the log and serial masks. A Log tick,
// from the grid or from a configuration file alike, counts against the CAN-channel limit and is
// refused at it, so the close never meets more CAN channels than were let in; a Log change
// clears the input's Serial bit (the box beside it is shown clear, so what is written is what
// is seen).
namespace IntADMasks
{
constexpr int Bit(int input)
{
    return 12 + input;
}

enum class TResult { Changed, TooManyCAN, NotEditable };

bool Ticked(const TDAXO_Info &info, int input, bool serial);
// A Serial tick is offered only beside a Log tick.
bool Editable(const TDAXO_Info &info, int input, bool serial);
TResult Set(TDAXO_Info &info, int input, bool serial, bool ticked);
// Inputs found logged in the masks as read add to the logged CAN count.
void CountLogged(TDAXO_Info &info);
} // namespace IntADMasks
