// The batch list dialog: editing the list, loading and saving list files, and the question
// before changes are lost.
#include "report/ui/BatchTestSetup.h"
#include "platform/Notifier.h"
#include "report/TestConditions.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Creates or overwrites `name` in the temporary folder with exactly `bytes` and returns the full
// path. A failed open is reported through EXPECT_TRUE, but the path is still returned, so the
// dialog's own assertion shows the failure too.
QString Write(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    QFile f(dir.filePath(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}
// These are contents the dialog takes as a test file: the header line, then "[Sections Saved]" and
// "Report Generator Settings". The desk.hcf contents below lack them and are refused with one
// error.
const QByteArray kTest = "header\r\n[Sections Saved]\r\nReport Generator Settings\r\n";
} // namespace

TEST(BatchTestSetup, EditingChangesOnlyTheListUntilSaved)
{
    QTemporaryDir dir;
    // While scope lives, the dialog's errors and questions go to notices. It records their texts
    // and answers questions from its Answers list, in order.
    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    TTestConditions c;
    c.BatchTest.Files = {QStringLiteral("old.hcf")};
    c.BatchTest.ListName = QStringLiteral("Old");
    TRepGenBatchTestSetup dialog(c);
    EXPECT_EQ(dialog.ShownFiles(), QStringList{"old.hcf"});
    EXPECT_EQ(dialog.ShownName(), QStringLiteral("Old"));

    EXPECT_FALSE(dialog.AddTest(Write(dir, "desk.hcf", "header\r\nDesktop Layout\r\n")));
    ASSERT_EQ(notices.Texts(TRecordingNotifier::TKind::Error).size(), 1);
    const QString a = Write(dir, "a.hcf", kTest);
    const QString b = Write(dir, "b.hcf", kTest);
    ASSERT_TRUE(dialog.AddTest(a));
    ASSERT_TRUE(dialog.AddTest(b));
    // Adding files clears the shown name, because the list no longer matches the one named "Old".
    EXPECT_TRUE(dialog.ShownName().isEmpty());
    // The rows are old.hcf, a, b. Moving row 2 up swaps b with a, and the selection follows b to
    // row 1.
    dialog.List->setCurrentRow(2);
    dialog.MoveUp();
    EXPECT_EQ(dialog.ShownFiles(), (QStringList{"old.hcf", b, a}));
    EXPECT_EQ(dialog.List->currentRow(), 1);
    dialog.List->setCurrentRow(0);
    dialog.RemoveTest();
    EXPECT_EQ(dialog.ShownFiles(), (QStringList{b, a}));
    EXPECT_EQ(c.BatchTest.Files, QStringList{"old.hcf"}) << "not yet saved";

    // Closing with changes asks; No keeps the dialog, Yes closes and keeps the old list.
    notices.Answers = {TAnswer::No, TAnswer::Yes};
    // The first question is answered No, so the dialog stays open and its result stays 0.
    dialog.reject();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Question).size(), 1);
    // This time the question is answered Yes, so the dialog closes without writing the edited list
    // into c.
    dialog.reject();
    EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Question).size(), 2);
    EXPECT_EQ(c.BatchTest.Files, QStringList{"old.hcf"});
}

TEST(BatchTestSetup, SavedAndLoadedListsTakeTheFileName)
{
    QTemporaryDir dir;
    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    TTestConditions c;
    TRepGenBatchTestSetup dialog(c);
    const QString a = Write(dir, "a.hcf", kTest);
    ASSERT_TRUE(dialog.AddTest(a));
    // A name given without an extension is saved as "brakes.btf". Saving writes the list into c
    // and clears the changed flag.
    ASSERT_TRUE(dialog.SaveList(dir.filePath("brakes")));
    EXPECT_EQ(c.BatchTest.Files, QStringList{a});
    EXPECT_EQ(c.BatchTest.ListName, QStringLiteral("brakes.btf"));
    EXPECT_FALSE(dialog.Changed());
    QFile saved(dir.filePath("brakes.btf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().contains("[brakes")) << "a user's list has no name line";

    // A list with a name line of its own is still named after its file.
    const QString named =
        Write(dir, "named.btf", "[Report Generator Batch Test Settings]\r\n[Inner]\r\nx.hcf\r\n");
    ASSERT_TRUE(dialog.LoadList(named));
    EXPECT_EQ(dialog.ShownName(), QStringLiteral("named.btf"));
    EXPECT_EQ(c.BatchTest.Files, QStringList{"x.hcf"});
    EXPECT_FALSE(dialog.LoadList(Write(dir, "bad.btf", "no header\r\n")));
    EXPECT_EQ(c.BatchTest.Files, QStringList{"x.hcf"}) << "a bad file changes nothing";
    // Saving over an existing list asks first.
    notices.Answers = {TAnswer::No};
    EXPECT_FALSE(dialog.SaveList(dir.filePath("brakes.btf")));
}
