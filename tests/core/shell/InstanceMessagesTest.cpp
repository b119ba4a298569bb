/*
 * Pins down the messages one running instance sends another: their names, their byte encoding, and
 * what the receiver accepts. The names come from the window title, so the restore name differs
 * between editions and a hand-over meant for one edition is refused by the other. Encoding and
 * decoding must round-trip every kind of message. Decoding rejects input with no header, an
 * unknown name, a control character, invalid UTF-8 or an oversized payload. The remaining helpers
 * turn command-line arguments into the file to open and classify that file by extension.
 */
#include <gtest/gtest.h>

#include "core/shell/InstanceMessages.h"

namespace
{
// This is built once and serves both as the expected title and as the title that every decode
// checks names against.
const QString Title = WindowTitleFor(QStringLiteral("DAXO Tools"));
}

TEST(InstanceMessages, NamesFollowTheWindowTitle)
{
    EXPECT_EQ(Title, QStringLiteral("Halvern - DAXO Tools"));
    EXPECT_EQ(RestoreMessageName(Title), QStringLiteral("Halvern - DAXO ToolsRestore"));
}

TEST(InstanceMessages, EveryKindSurvivesTheWire)
{
    // The list includes a non-ASCII path and an empty payload, so the encoding must keep both
    // intact.
    const TInstanceMessage messages[] = {
        {RestoreMessageName(Title), QStringLiteral("/home/u/runs/Track day 3.kvo")},
        {RestoreMessageName(Title), QString()}, // a second launch without arguments
        {PresenceQueryName, QString()},
        {PresenceReplyName, QStringLiteral("Tarvik Tools")},
        {ClosingName, QStringLiteral("DAXO Tools")},
        {RestoreMessageName(Title), QStringLiteral("/tmp/Müller/Läufe.kvo")},
    };
    for (const auto &m : messages) {
        const auto decoded = DecodeInstanceMessage(EncodeInstanceMessage(m), Title);
        ASSERT_TRUE(decoded.has_value()) << m.Name.toStdString();
        EXPECT_EQ(*decoded, m);
    }
}

TEST(InstanceMessages, RefusesWhatIsNotOneOfOurMessages)
{
    // Because good is a valid message, the two cases built on it fail only because of the bytes
    // appended after it.
    const QByteArray good = EncodeInstanceMessage({RestoreMessageName(Title), "/a/b.kvo"});
    // The encoder still builds this 9000-character message, so only the decoder refuses it.
    const QByteArray oversized =
        EncodeInstanceMessage({RestoreMessageName(Title), QString(9000, QLatin1Char('a'))});
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"no header", QByteArray("Halvern - DAXO ToolsRestore\n/a/b.kvo")},
        {"header only", QByteArray("HALVERN-MSG 1\n")},
        {"hand-over meant for the other edition",
         EncodeInstanceMessage({RestoreMessageName("Halvern - Tarvik Tools"), "/a/b.kvo"})},
        {"unknown name", EncodeInstanceMessage({QStringLiteral("Halvern Product: hi"), ""})},
        {"control character in the payload", good + QByteArray("\n/etc/passwd")},
        {"not UTF-8", good + QByteArray("\xff\xfe")},
        {"too long", oversized},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(DecodeInstanceMessage(c.bytes, Title).has_value()) << c.name;
}

TEST(InstanceMessages, ArgumentsSplitAtBlanksAreJoinedBack)
{
    // Blanks split a path into several arguments. Empty arguments are dropped and the rest are
    // joined back with single spaces.
    EXPECT_EQ(JoinArguments({"/home/u/My", "Runs/track.kvo"}),
              QStringLiteral("/home/u/My Runs/track.kvo"));
    EXPECT_EQ(JoinArguments({}), QString());
    EXPECT_EQ(JoinArguments({"", "a.kvo", ""}), QStringLiteral("a.kvo"));
}

TEST(InstanceMessages, HandOverSplitsIntoFolderAndName)
{
    // Path keeps its trailing separator, and a bare name leaves Path empty.
    const THandOverFile withFolder = SplitHandOver(QStringLiteral("/home/u/My Runs/track.kvo"));
    EXPECT_EQ(withFolder.Path, QStringLiteral("/home/u/My Runs/"));
    EXPECT_EQ(withFolder.Name, QStringLiteral("track.kvo"));
    const THandOverFile bare = SplitHandOver(QStringLiteral("track.kvo"));
    EXPECT_EQ(bare.Path, QString());
    EXPECT_EQ(bare.Name, QStringLiteral("track.kvo"));
}

TEST(InstanceMessages, OnlyTheListedExtensionsAreOpened)
{
    // Extensions match without regard to case and only on the last path component. A name that is
    // only an extension, or that carries a further suffix, is ignored.
    const struct {
        const char *name;
        THandOverKind kind;
    } cases[] = {
        {"run.kvo", THandOverKind::LoggedData},
        {"RUN.KVO", THandOverKind::LoggedData},
        {"drift.Tkn", THandOverKind::LoggedData},
        {"lines.spl", THandOverKind::SplitLines},
        {"lines.KSF", THandOverKind::SplitLines},
        {"notes.txt", THandOverKind::Text},
        {"run.kvo.exe", THandOverKind::Ignored},
        {"run.csv", THandOverKind::Ignored},
        {"run.cir", THandOverKind::Ignored},
        {"kvo", THandOverKind::Ignored},
        {"", THandOverKind::Ignored},
        {"/a.kvo/b", THandOverKind::Ignored},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HandOverKindOf(QString::fromLatin1(c.name)), c.kind) << c.name;
}
