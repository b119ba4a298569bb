#pragma once
// What programs of the Halvern family say to each other, and what a second launch hands to the
// running instance: the message names, the wire form of one message, the joining of a command
// line into one file name and the choice of what a handed-over file is opened as.
//
// The transport (a per-user local socket) lives with the window layer; everything here is text,
// so a damaged or foreign message can be refused before it reaches any window.
#include <QByteArray>

#include "core/files/FileFormats.h"
#include <QString>
#include <QStringList>

#include <optional>

// Names of the messages shared by the family. The hand-over message is named by the window
// title of the receiving program followed by "Restore".
inline const QString PresenceQueryName = QStringLiteral("Halvern Product: Is Anyone There");
inline const QString PresenceReplyName = QStringLiteral("Halvern Product: yes I am");
inline const QString ClosingName = QStringLiteral("Halvern Product Closing");

QString WindowTitleFor(const QString &applicationTitle); // "Halvern - " + title
QString RestoreMessageName(const QString &windowTitle);  // window title + "Restore"

struct TInstanceMessage {
    QString Name;    // one of the names above
    QString Payload; // the joined arguments or an application title; may be empty
    bool operator==(const TInstanceMessage &) const = default;
};

// A message is at most this long on the wire; anything longer is refused unread.
inline constexpr qsizetype MaxInstanceMessageBytes = 8192;

QByteArray EncodeInstanceMessage(const TInstanceMessage &message);
// Refuses anything that is not exactly one well-formed message of a known kind addressed to
// `windowTitle`'s program (hand-over) or to the family (the other three).
std::optional<TInstanceMessage> DecodeInstanceMessage(const QByteArray &bytes,
                                                      const QString &windowTitle);

// Arguments 1..n joined with single blanks and trimmed: a path that the shell split at its
// blanks is whole again. Only one file per command line.
QString JoinArguments(const QStringList &arguments);

struct THandOverFile {
    QString Path; // directory part, with its trailing separator; empty when none was given
    QString Name; // file-name part
};
THandOverFile SplitHandOver(const QString &joined);

// What a handed-over file is opened as: THandOverKind and HandOverKindOf in the file-format
// table (core/files/FileFormats.h).
