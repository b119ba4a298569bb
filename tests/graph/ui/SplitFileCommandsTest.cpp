// The main window's start/finish and split-file items: saved lines load back, a damaged file
// changes nothing and says where it is damaged, and an existing file is replaced only when the
// user agrees.
#include "GraphUnderTest.h"

#include "graph/ui/SplitFileCommands.h"

#include <cerrno>

namespace
{

// The fixture keeps the dialog hooks to restore in TearDown, then sets three splits with known
// coordinates and one name, so a save has data to write and a reload can be checked against it.
class SplitFileCommands : public GraphUnderTest
{
protected:
    void SetUp() override
    {
        GraphUnderTest::SetUp();
        FSaved = SplitFileDialogs();
        GlobalVariables->SetNumberOfSplits(QStringLiteral("3"));
        TSplitInfo &info = GlobalVariables->SplitInfo;
        info.StartFinish = {-1234.5, 3000.25, -1234.6, 3000.2, {}};
        info.Finish = {10.5, 20.5, 10.6, 20.6, {}};
        info.Splits[2] = {100.125, -200.5, 100.2, -200.6, QStringLiteral("Hairpin")};
    }
    void TearDown() override
    {
        SplitFileDialogs() = FSaved;
        GraphUnderTest::TearDown();
    }
    // Both the open and save hooks return the same path and filter, so no dialog is shown.
    void Answer(const QString &path, int filter)
    {
        auto pick = [path, filter](QWidget *, const QStringList &, int) {
            return TSplitFileChoice{path, filter};
        };
        SplitFileDialogs().Open = pick;
        SplitFileDialogs().Save = pick;
    }
    // The test fails if the item is missing or disabled, rather than silently triggering nothing.
    void Click(const char *item)
    {
        QAction *a = MainItem(item);
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
    }
    TSplitFileDialogs FSaved;
};

} // namespace

TEST_F(SplitFileCommands, SavedLinesLoadBackInEitherFormat)
{
    struct TCase {
        const char *Name; // as typed in the dialog
        // Filter 0 keeps the extension as typed; filters 1 and 2 add their own.
        int Filter;       // 0 logged data, 1 .spl, 2 .ksf
        const char *Written;
    } const cases[] = {
        {"track", 2, "track.ksf"},
        {"lines.SPL", 0, "lines.SPL"},
        {"plain", 1, "plain.spl"},
        // A dot in the name is no extension of a split file: the chosen entry's is added.
        {"Brands 2.4km", 1, "Brands 2.4km.spl"},
        {"Monza 12.05", 2, "Monza 12.05.ksf"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Answer(FDir.filePath(QLatin1String(c.Name)), c.Filter);
        Click("SaveSplits_Item");
        const QString written = FDir.filePath(QLatin1String(c.Written));
        ASSERT_TRUE(QFileInfo::exists(written));

        const TSplitInfo &info = GlobalVariables->SplitInfo;
        const QString name = info.Splits[2].Name;
        // Clear unsets the lines but keeps their names, so only the reload can bring the
        // coordinates back.
        Click("ClearSplits_Item");
        EXPECT_FALSE(info.StartFinish.IsSet());
        EXPECT_FALSE(info.Splits[2].IsSet());
        EXPECT_EQ(info.Splits[2].Name, name) << "clear keeps the names";

        Answer(written, 0);
        Click("LoadSplits_Item");
        EXPECT_NEAR(info.StartFinish.Long1, -1234.5, 1e-5);
        EXPECT_NEAR(info.Finish.Lat2, 20.6, 1e-5);
        EXPECT_NEAR(info.Splits[2].Lat1, -200.5, 1e-5);
        // After a round trip the name comes back in lower case.
        EXPECT_EQ(info.Splits[2].Name, QStringLiteral("hairpin"));
    }
    // The logged-data entry with no extension typed writes nothing.
    Answer(FDir.filePath(QStringLiteral("nothing")), 0);
    Click("SaveSplits_Item");
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("nothing.spl"))));
    EXPECT_TRUE(FNotices.Notices.isEmpty());
}

TEST_F(SplitFileCommands, DamagedFileChangesNothing)
{
    const QString path = FDir.filePath(QStringLiteral("bad.spl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Start finish]\r\n1 2 3 4\r\n\r\n[finish]\r\n5 6 seven 8\r\n");
    file.close();
    Answer(path, 0);
    Click("LoadSplits_Item");
    ASSERT_EQ(FNotices.Notices.size(), 1);
    EXPECT_TRUE(FNotices.Notices[0].Text.contains(QStringLiteral("Line 5")))
        << FNotices.Notices[0].Text.toStdString();
    EXPECT_DOUBLE_EQ(GlobalVariables->SplitInfo.StartFinish.Long1, -1234.5)
        << "the good lines before the fault are not taken either";

    // A file handed over by a second launch goes the same way; one that is gone is ignored.
    EXPECT_TRUE(FMain.Services().Graph.LoadSplitFile(FDir.filePath(QStringLiteral("gone.spl"))));
    EXPECT_EQ(FNotices.Notices.size(), 1);
}

TEST_F(SplitFileCommands, ExistingFileIsReplacedOnlyWhenAsked)
{
    const QString path = FDir.filePath(QStringLiteral("keep.spl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();
    Answer(path, 1);
    // The queued No answers the replace question, so the existing content stays; the Yes that
    // follows lets the save overwrite it.
    FNotices.Answers = {TAnswer::No};
    Click("SaveSplits_Item");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("mine"));
    file.close();
    FNotices.Answers = {TAnswer::Yes};
    Click("SaveSplits_Item");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("Start finish line and splits datafile"));
}

TEST_F(SplitFileCommands, AFileThatCannotBeWrittenSaysWhy)
{
    // The folder "missing" does not exist, so the write fails; the notice names the path and ends
    // with the system's text for ENOENT.
    const QString path = FDir.filePath(QStringLiteral("missing/lines.spl"));
    Answer(path, 1);
    Click("SaveSplits_Item");
    ASSERT_EQ(FNotices.Notices.size(), 1);
    const QString text = FNotices.Notices[0].Text;
    EXPECT_TRUE(text.contains(path)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(": ") + qt_error_string(ENOENT)))
        << text.toStdString();
}
