/*
 * Encodes and decodes the text messages exchanged between running programs. Decoding refuses
 * anything oversized, foreign, malformed or of an unknown name before it is returned. The
 * hand-over helpers turn a command line into one directory and file name.
 */
#include "core/shell/InstanceMessages.h"

#include <QFileInfo>

namespace
{
// Identifies the wire form; a listener that meets anything else drops the connection.
constexpr char Magic[] = "HALVERN-MSG 1\n";
} // namespace

QString WindowTitleFor(const QString &applicationTitle)
{
    return QStringLiteral("Halvern - ") + applicationTitle;
}

QString RestoreMessageName(const QString &windowTitle)
{
    return windowTitle + QStringLiteral("Restore");
}

QByteArray EncodeInstanceMessage(const TInstanceMessage &message)
{
    // On the wire: the magic line, the name, one newline, then the payload with no terminator.
    QByteArray out(Magic);
    out += message.Name.toUtf8();
    out += '\n';
    out += message.Payload.toUtf8();
    return out;
}

std::optional<TInstanceMessage> DecodeInstanceMessage(const QByteArray &bytes,
                                                      const QString &windowTitle)
{
    if (bytes.size() > MaxInstanceMessageBytes || !bytes.startsWith(Magic))
        return std::nullopt;
    // sizeof counts the string's terminating zero, which the wire form does not carry.
    const QByteArray body = bytes.mid(qsizetype(sizeof(Magic) - 1));
    // The first newline ends the name, so a name holding a newline cannot round-trip.
    const qsizetype newline = body.indexOf('\n');
    if (newline < 0)
        return std::nullopt;
    const QByteArray payload = body.mid(newline + 1);
    // Control characters have no business in a file name or a title; a payload carrying them
    // is not one of ours.
    for (char c : payload)
        if (static_cast<unsigned char>(c) < 0x20)
            return std::nullopt;
    TInstanceMessage message;
    message.Name = QString::fromUtf8(body.left(newline));
    message.Payload = QString::fromUtf8(payload);
    // Invalid UTF-8 decodes to the replacement character, so this refuses badly encoded payloads
    // along with any that really contain it.
    if (message.Payload.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    const bool known = message.Name == RestoreMessageName(windowTitle) ||
                       message.Name == PresenceQueryName || message.Name == PresenceReplyName ||
                       message.Name == ClosingName;
    if (!known)
        return std::nullopt;
    return message;
}

QString JoinArguments(const QStringList &arguments)
{
    return arguments.join(QLatin1Char(' ')).trimmed();
}

THandOverFile SplitHandOver(const QString &joined)
{
    // Only '/' separates: "C:/logs/run 1.kvo" gives Path "C:/logs/" and Name "run 1.kvo". A path
    // with backslashes only comes back whole as Name.
    const qsizetype slash = joined.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), joined};
    return {joined.left(slash + 1), joined.mid(slash + 1)};
}
