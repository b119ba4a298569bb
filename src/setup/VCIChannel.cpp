#include "setup/VCIChannel.h"

TVCIChannel DecodeVCIChannel(const std::array<int16_t, 5> &params)
{
    const auto word = [&params](int n) { return uint16_t(params[size_t(n - 1)]); };
    TVCIChannel c;
    c.Start = word(3) & 0xFF;
    c.Length = word(3) >> 8;
    c.Identifier = (uint32_t(word(2)) << 16) | word(1);
    const uint16_t flags = word(4);
    c.DLC = uint8_t((flags >> 8) & 0x0F);
    c.Extended = (flags & VCIFlags::Extended) != 0;
    if (flags & VCIFlags::PseudoSigned)
        c.Format = TVCIFormat::PseudoSigned;
    else if (flags & VCIFlags::Float32)
        c.Format = TVCIFormat::Float32;
    else if (flags & VCIFlags::Float64)
        c.Format = TVCIFormat::Float64;
    else if (flags & VCIFlags::Signed)
        c.Format = TVCIFormat::Signed;
    else
        c.Format = TVCIFormat::Unsigned;
    c.Intel = (flags & VCIFlags::Intel) != 0;
    return c;
}

void EncodeVCIChannel(const TVCIChannel &c, bool builtIn, std::array<int16_t, 5> &params)
{
    params[0] = int16_t(uint16_t(c.Identifier & 0xFFFF));
    params[1] = int16_t(uint16_t(c.Identifier >> 16));
    params[2] = int16_t(uint16_t(((c.Length & 0xFF) << 8) | (c.Start & 0xFF)));
    uint16_t flags = c.Intel ? VCIFlags::Intel : 0;
    switch (c.Format) {
    case TVCIFormat::Signed:
        flags |= VCIFlags::Signed;
        break;
    case TVCIFormat::Float64:
        flags |= VCIFlags::Float64;
        break;
    case TVCIFormat::Float32:
        flags |= VCIFlags::Float32;
        break;
    case TVCIFormat::PseudoSigned:
        flags |= VCIFlags::PseudoSigned;
        break;
    case TVCIFormat::Unsigned:
        break;
    }
    if (builtIn)
        flags |= uint16_t(((c.DLC & 0x0F) << 8) | (c.Extended ? VCIFlags::Extended : 0));
    params[3] = int16_t(flags);
}

std::optional<uint32_t> ParseVCIIdentifier(const QString &text)
{
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    bool ok = false;
    const uint32_t value = text.toUInt(&ok, 16);
    for (QChar c : text)
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return std::nullopt;
    return ok ? std::optional<uint32_t>(value) : std::nullopt;
}

std::optional<uint32_t> ReadSignalFileIdentifier(const QString &text)
{
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const qulonglong value = text.toULongLong();
    // An identifier has 29 bits and the extended mark bit 31; bits 29 and 30 (set, for one, on
    // the pseudo-message DBC files keep unattached signals in) cannot be taken off without
    // naming another message.
    if (value > 0xFFFFFFFFull || (value & 0x60000000ull) != 0)
        return std::nullopt;
    return uint32_t(value);
}

TVCISignalCheck CheckVCISignal(int start, int length, TVCIFormat format)
{
    // A signal file can put the start before bit 0 (a Motorola signal of a longer message), and
    // the fields hold any int: both lie outside the message as surely as a signal past bit 63,
    // and the words would carry them cut to 8 bits.
    if (start < 0 || length < 0 || int64_t(start) + length > 64)
        return TVCISignalCheck::TooLarge;
    if (length <= 0)
        return TVCISignalCheck::Nothing;
    if (length > (format == TVCIFormat::Float64 ? 64 : 32))
        return TVCISignalCheck::TooLong;
    return TVCISignalCheck::Fits;
}

std::vector<int> VCISignalCells(int start, int length, bool intel)
{
    std::vector<int> cells;
    if (start < 0 || length <= 0 || start + length > 64)
        return cells;
    int cell = intel ? 9 * (start / 8) + 8 - start % 8 : 71 - start - start / 8;
    while (int(cells.size()) < length && cell >= 0 && cell < VCICellCount) {
        if (IsVCISeparatorCell(cell)) {
            // Motorola runs on into the byte to the left; Intel into the next byte's low bit.
            cell = intel ? cell + 17 : cell - 1;
            continue;
        }
        cells.push_back(cell);
        --cell;
    }
    return cells;
}
