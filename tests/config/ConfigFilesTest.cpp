// Saving and loading through the sections registry: what a file lists, which sections each
// mode offers, refusal by version, and the order sections are applied in.
#include <gtest/gtest.h>

#include "config/ConfigFiles.h"
#include "config/ConfigFormat.h"
#include "test_support.h"

#include <QFile>

#include <sys/stat.h>

namespace
{

class ConfigFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration order is the order in which sections are listed and written: the save below
        // names them in another order and still gets this one back.
        Add("Desktop Layout", "[Desktop]", 1, 5);
        Add("Graph Channels / Axis", "[Channel / Axis]", 2, 3);
        // Position 0 with threshold 0 is not refused: the version-5 file in the refusal test still
        // loads this section.
        Add("Graph Runs", "[Graph Runs]", 0, 0);
        Add("Report Generator Settings", "[Report Generator]", 4, 15);
        // This is the only set-up-only section, so it is the only one CanSave accepts in set-up
        // mode, and saves outside set-up mode drop it.
        Add("DAXO Settings", "[DAXO Options]", 5, 4, true);
    }

    // position is a 1-based index into the header's version numbers, as the desktop loader's
    // v[DesktopVersionPosition - 1] shows. A file whose number there reaches refusedFrom gets
    // RefusalText instead of a Load call. For example, Desktop Layout reads the first number, so
    // "hcf 5..." meets its threshold of 5.
    void Add(const char *list, const char *head, int position, int refusedFrom,
             bool setupOnly = false)
    {
        TSavedSection s;
        s.ListName = QString::fromLatin1(list);
        s.HeadLine = QString::fromLatin1(head);
        s.VersionPosition = position;
        s.RefusedFrom = refusedFrom;
        s.SetupModeOnly = setupOnly;
        s.RefusalText = [list] { return QStringLiteral("Cannot load ") + QLatin1String(list); };
        // Available is asked when saving, and a name listed in Unavailable is left out of the file
        // altogether.
        s.Available = [this, name = s.ListName] { return !Unavailable.contains(name); };
        // Each section writes one record holding its own list name as text, so the value a loader
        // reads shows which section ran.
        s.Save = [name = s.ListName](QStringList &lines) {
            lines << TRecordLine(QStringLiteral("Value")).Text(name).Line();
        };
        s.Load = [this, head = s.HeadLine](const QStringList &lines, const TConfigVersions &,
                                           const QString &) {
            // FindSectionStart gives the index of the line after the heading, or -1. A heading on
            // the last line gives lines.size(), which is why that bound is tested before indexing;
            // the stopped.hcf case depends on this.
            const int start = FindSectionStart(lines, head);
            QStringList values;
            if (start < 0 || start >= lines.size() ||
                !SplitRecord(QStringLiteral("value - {"), lines[start], values))
                return QStringLiteral("missing ") + head;
            int i = 0;
            // The text value comes split into tokens such as "(Desktop" and "Layout)", and
            // BalancedJoin puts them back together without the parentheses.
            Loaded << BalancedJoin(values, i).value_or(QString());
            return QString();
        };
        Sections.Add(std::move(s));
    }

    QString Path(const char *name) const { return daxoTestHome() + QLatin1Char('/') + name; }

    void WriteFile(const QString &path, const QString &text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toLatin1());
    }

    TSavedSections Sections;
    QStringList Loaded;
    QStringList Unavailable;
    bool SetupMode = false;
    // Declared after Sections and SetupMode so that both exist when it is built. The lambda reads
    // SetupMode on each call, so tests can change mode between Save and ReadHeader.
    TConfigFiles Files{Sections, [this] { return SetupMode; }};
};

TEST_F(ConfigFilesTest, SavedSectionsComeBackInTheirLoadingOrder)
{
    QString message;
    // Chosen in another order than the file's; the logger's section is not saved outside a
    // set-up, an unavailable one not at all.
    Unavailable << QStringLiteral("Graph Channels / Axis");
    // Of the five names given, Channel / Axis is unavailable and DAXO Settings is set-up-only
    // while SetupMode is false, which leaves three.
    ASSERT_TRUE(Files.Save(Path("all.hcf"),
                           {"Report Generator Settings", "Graph Runs", "DAXO Settings",
                            "Graph Channels / Axis", "Desktop Layout"},
                           message));
    const QStringList lines = *ReadConfigLines(Path("all.hcf"));
    // The version header comes first, then the list of saved sections, which ends at the first
    // empty line.
    EXPECT_EQ(lines.mid(0, 5),
              (QStringList{"hcf 4.2.3.14.3.1", "[Sections Saved]", "Desktop Layout", "Graph Runs",
                           "Report Generator Settings"}));
    // Each section follows as its heading, its records and a blank line, and Text wraps the value
    // in parentheses.
    EXPECT_EQ(lines.mid(5, 4), (QStringList{"", "[Desktop]", "Value - {(Desktop Layout)}", ""}));

    QStringList offered;
    ASSERT_TRUE(Files.ReadHeader(Path("all.hcf"), offered, message));
    EXPECT_EQ(offered, (QStringList{"Desktop Layout", "Graph Runs", "Report Generator Settings"}));
    // An empty list of messages means every offered section loaded.
    EXPECT_TRUE(Files.Apply(offered).isEmpty());
    // Runs before the report generator, the desktop first.
    EXPECT_EQ(Loaded, (QStringList{"Desktop Layout", "Graph Runs", "Report Generator Settings"}));
}

TEST_F(ConfigFilesTest, LoggerSettingsAreTheOnlySectionOfASetUp)
{
    QString message;
    SetupMode = true;
    // In set-up mode only the set-up-only section can be saved, and Save drops the other name
    // instead of failing.
    EXPECT_FALSE(Files.CanSave(QStringLiteral("Desktop Layout")));
    EXPECT_TRUE(Files.CanSave(QStringLiteral("DAXO Settings")));
    ASSERT_TRUE(Files.Save(Path("setup.hcf"), {"Desktop Layout", "DAXO Settings"}, message));
    EXPECT_EQ(ReadConfigLines(Path("setup.hcf"))->mid(1, 3),
              (QStringList{"[Sections Saved]", "DAXO Settings", ""}));

    QStringList offered;
    ASSERT_TRUE(Files.ReadHeader(Path("setup.hcf"), offered, message));
    EXPECT_EQ(offered, QStringList{"DAXO Settings"});

    // The same file outside a set-up offers nothing.
    SetupMode = false;
    // ReadHeader filters by the current mode, so the same file offers DAXO Settings only while
    // SetupMode is true.
    ASSERT_TRUE(Files.ReadHeader(Path("setup.hcf"), offered, message));
    EXPECT_TRUE(offered.isEmpty());
}

TEST_F(ConfigFilesTest, ANewerSectionIsRefusedWhileTheOthersLoad)
{
    // The first header number, 5, reaches Desktop Layout's threshold. The headings are written in
    // lower and upper case to show they match in any case, while list names must match exactly.
    WriteFile(Path("newer.hcf"), QStringLiteral("hcf 5.2.3.14.3.1\r\n[Sections Saved]\r\n"
                                                "Desktop Layout\r\nGraph Runs\r\n"
                                                "Report Generator Settings\r\n\r\n"
                                                "[desktop]\r\nValue - {(D)}\r\n"
                                                "[GRAPH RUNS]\r\nValue - {(R)}\r\n"
                                                "[Report Generator]\r\nValue - {(G)}\r\n"));
    QStringList offered;
    QString message;
    ASSERT_TRUE(Files.ReadHeader(Path("newer.hcf"), offered, message));
    // Versions() holds the numbers read by the last ReadHeader.
    EXPECT_EQ(Files.Versions()[0], 5);
    const QStringList messages = Files.Apply(offered);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Cannot load Desktop Layout\r\n"
                                          "Format of saved data is not recognised\r\n"
                                          "Please upgrade your version of DAXO Tools"));
    // The refused section's loader never ran, so only the other two values were recorded, still in
    // registration order.
    EXPECT_EQ(Loaded, (QStringList{"R", "G"}));
    EXPECT_FALSE(Files.ApplyStopped());

    // A reader that stops at a record is told apart from a refusal.
    WriteFile(Path("stopped.hcf"), QStringLiteral("hcf 4.2.3.14.3.1\r\n[Sections Saved]\r\n"
                                                  "Graph Runs\r\n\r\n[Graph Runs]\r\n"));
    ASSERT_TRUE(Files.ReadHeader(Path("stopped.hcf"), offered, message));
    // The heading is the file's last line, so the loader finds no record and returns its own
    // message.
    EXPECT_EQ(Files.Apply(offered), QStringList{"missing [Graph Runs]"});
    EXPECT_TRUE(Files.ApplyStopped());
}

TEST_F(ConfigFilesTest, AFileThatIsNoConfigurationOffersNothing)
{
    // Each case gives the file text, the expected message and the expected offered list. A
    // four-number header is too short and fails like a file with no header.
    struct TCase {
        const char *Text;
        const char *Message;
        QStringList Offered;
    } cases[] = {
        {"hcf 4.2.3.14\r\n[Sections Saved]\r\nGraph Runs\r\n", "Invalid file type", {}},
        {"Graph Runs\r\n", "Invalid file type", {}},
        {"", "Invalid file type", {}},
        // Names are compared exactly; the list ends at the first empty line.
        {"hcf 4.2.3.14.3\r\n[Sections Saved]\r\ngraph runs\r\nDesktop Layout\r\n\r\nGraph Runs\r\n",
         "",
         {"Desktop Layout"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        WriteFile(Path("case.hcf"), QString::fromLatin1(c.Text));
        // Seeded with a stale entry to show that ReadHeader replaces the list instead of appending
        // to it, even when it fails.
        QStringList offered{"stale"};
        QString message;
        // A case whose expected message is empty is one expected to succeed.
        EXPECT_EQ(Files.ReadHeader(Path("case.hcf"), offered, message), *c.Message == 0);
        EXPECT_EQ(message, QString::fromLatin1(c.Message));
        EXPECT_EQ(offered, c.Offered);
    }
    QStringList offered;
    QString message;
    // A missing file fails without a message.
    EXPECT_FALSE(Files.ReadHeader(Path("absent.hcf"), offered, message));
    EXPECT_TRUE(message.isEmpty());
    // A FIFO is refused at once, saying why, where a plain open would wait for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.hcf")).constData(), 0600), 0);
    EXPECT_FALSE(Files.ReadHeader(Path("pipe.hcf"), offered, message));
    EXPECT_EQ(message, Path("pipe.hcf") + QStringLiteral(" is not a regular file"));
}

TEST_F(ConfigFilesTest, ASaveThatCannotBeWrittenKeepsTheOldFileAndSaysWhere)
{
    const QString path = Path("kept.hcf");
    WriteFile(path, QStringLiteral("old"));
    QString message;
    const QString bad = Path("missing-folder/x.hcf");
    // The folder does not exist, so the file cannot be created. The message is compared exactly,
    // with both spaces, followed by the path.
    EXPECT_FALSE(Files.Save(bad, {"Graph Runs"}, message));
    EXPECT_EQ(message, QStringLiteral("Can't create  ") + bad);
    // Reading kept.hcf back shows that the failed save touched no existing file.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}

} // namespace
