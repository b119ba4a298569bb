// The Memory Stores window writes what the user typed into the stores, or says which value is
// not a number and stays open.
#include "platform/Notifier.h"
#include "platform/widgets/NumericalEdit.h"
#include "report/ResultTable.h"
#include "report/ui/MemStoreWindows.h"

#include "ShownCaption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

TEST(MemStoreWindow, ApplyWritesEveryPageOrNamesTheBadValue)
{
    TMemoryStoreSet stores;
    stores.Store(3).Value = 7.0;
    stores.Store(5).Value = 3000.12345;
    auto *window = new TMemStore(stores);
    EXPECT_EQ(window->Pages[2].Value->text(), QStringLiteral("7.000"));
    window->Pages[0].Value->setText(QStringLiteral("-1.5"));
    window->Pages[0].ColumnAverage->setChecked(true);
    EXPECT_FALSE(window->Pages[0].Start->isEnabled()) << "the average locks the other boxes";
    window->Pages[1].Name->setText(QString());
    window->Pages[3].Value->setText(QString());

    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    EXPECT_FALSE(window->Apply());
    EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Warning),
              QStringList{QStringLiteral("Invalid data entered for Value parameter in M4")});
    window->Pages[3].Value->setText(QStringLiteral("2"));
    EXPECT_TRUE(window->Apply());
    EXPECT_EQ(stores.Store(1).Value, -1.5);
    EXPECT_EQ(stores.Store(1).CaptureFlags, TMemoryStore::ColumnAverage);
    EXPECT_EQ(stores.Store(2).Name, QStringLiteral("M2"));
    EXPECT_EQ(stores.Store(4).Value, 2.0);
    EXPECT_EQ(stores.Store(5).Value, 3000.12345) << "shown as 3000.123, left as it was";
    delete window;
}

TEST(MemStoreWindow, TheAssignDialogBindsAColumnWithItsHeading)
{
    TMemoryStoreSet stores;
    TResultTable table(10);
    table.Columns[4].ColType = 1;
    table.SetText(4, 0, QStringLiteral("Time (s)"));
    std::unique_ptr<TRepGenMemStore> dialog(TRepGenMemStore::ForColumn(stores, table, 4, nullptr));
    EXPECT_EQ(dialog->Name->text(), QStringLiteral("Time (s)"));
    EXPECT_TRUE(dialog->AllLines->isChecked());
    dialog->Store->setCurrentIndex(1);
    dialog->Line->setChecked(true);
    dialog->AllLines->setChecked(false);
    dialog->LineNumber->setText(QStringLiteral("3"));
    dialog->Apply();
    EXPECT_EQ(stores.Store(2).CapturedColumn, 4);
    EXPECT_EQ(stores.Store(2).CaptureFlags, TMemoryStore::AtLine);
    EXPECT_EQ(stores.Store(2).LineNumber, 3);

    table.Columns[5].ColType = 23; // a GRAPH column has no average
    std::unique_ptr<TRepGenMemStore> graph(TRepGenMemStore::ForColumn(stores, table, 5, nullptr));
    EXPECT_FALSE(graph->ColumnAverage->isEnabled());
}

// A heading set up on two lines names the store on one, with a blank where the line broke: the
// name the store's one-line edit can show and a test file gives back.
TEST(MemStoreWindow, ATwoLineHeadingNamesTheStoreOnOneLine)
{
    for (const char *heading : {"Time\n(s)", "Time\r\n(s)", "Time\r(s)", "Time (s)"}) {
        TMemoryStoreSet stores;
        TResultTable table(10);
        table.Columns[4].ColType = 1;
        table.SetText(4, 0, QString::fromLatin1(heading));
        std::unique_ptr<TRepGenMemStore> dialog(
            TRepGenMemStore::ForColumn(stores, table, 4, nullptr));
        EXPECT_EQ(dialog->Name->text(), QStringLiteral("Time (s)")) << heading;
        dialog->Store->setCurrentIndex(1);
        dialog->End->setChecked(true);
        dialog->Apply();
        EXPECT_EQ(stores.Store(2).Name, QStringLiteral("Time (s)")) << heading;
        EXPECT_EQ(stores.Store(2).CapturedColumn, 4) << heading;
        EXPECT_EQ(table.Text(4, 0), QString::fromLatin1(heading)) << "the heading stays as set up";
    }
}

// A store's name goes into test files' records, which a "}" would end: both name fields refuse it
// as typed or pasted.
TEST(MemStoreWindow, AStoreNameRefusesTheBraceThatWouldEndItsRecord)
{
    TMemoryStoreSet stores;
    auto *window = new TMemStore(stores);
    TResultTable table(10);
    std::unique_ptr<TRepGenMemStore> dialog(TRepGenMemStore::ForColumn(stores, table, 4, nullptr));
    for (QLineEdit *edit : {window->Pages[0].Name, dialog->Name}) {
        edit->clear();
        for (const char *typed : {"Brake (dry)", "}", " 1", "a}b"})
            edit->insert(QLatin1String(typed));
        EXPECT_EQ(edit->text(), QStringLiteral("Brake (dry) 1"));
    }
    EXPECT_TRUE(window->Apply());
    EXPECT_EQ(stores.Store(1).Name, QStringLiteral("Brake (dry) 1"));
    delete window;
}

// The window is kept while the stores change behind it (assign dialog, column commands, a loaded
// test). Showing it again brings the pages the user left alone up to date and keeps the user's
// edits; the page captions follow the stores' names.
TEST(MemStoreWindow, ShowingItAgainRefreshesThePagesTheUserLeftAlone)
{
    TMemoryStoreSet stores;
    stores.Store(1).CapturedColumn = 5;
    stores.Store(1).CaptureFlags = TMemoryStore::AtEnd;
    stores.Store(4).Value = 2.0;
    std::unique_ptr<TMemStore> window(new TMemStore(stores));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->ShowCurrent();
    window->Pages[0].Name->setText(QStringLiteral("Mine"));
    window->Pages[2].Column->setCurrentIndex(7);

    stores.ColumnInserted(2);
    TResultTable table(10);
    TAssignStoreForm assign;
    assign.Store = 2;
    assign.Name = QStringLiteral("Brake");
    assign.ValueMode = false;
    assign.Column = 4;
    assign.ColumnAverage = true;
    ApplyAssignStore(stores, table, assign);
    stores.Store(1).Name = QStringLiteral("Loaded");
    stores.Store(3).CapturedColumn = 1;
    stores.Store(4).Value = 9.0;

    window->ShowCurrent();
    const TMemStore::TPage &m2 = window->Pages[1];
    EXPECT_EQ(m2.Name->text(), QStringLiteral("Brake"));
    EXPECT_EQ(m2.Column->currentIndex(), 4);
    EXPECT_TRUE(m2.ColumnAverage->isChecked());
    EXPECT_FALSE(m2.Start->isEnabled());
    EXPECT_EQ(window->Pages[0].Column->currentIndex(), 6) << "moved by the insert";
    EXPECT_TRUE(window->Pages[0].End->isChecked());
    EXPECT_EQ(window->Pages[0].Name->text(), QStringLiteral("Mine")) << "the user's edit stays";
    EXPECT_EQ(window->Pages[2].Column->currentIndex(), 7) << "the user's edit stays";
    EXPECT_EQ(window->Pages[3].Value->text(), QStringLiteral("2.000"))
        << "values are shown as they were when the window was made";
    auto *tabs = window->findChild<QTabWidget *>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Loaded"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Brake"));

    ASSERT_TRUE(window->Apply());
    EXPECT_EQ(stores.Store(1).Name, QStringLiteral("Mine"));
    EXPECT_EQ(stores.Store(1).CapturedColumn, 6);
    EXPECT_EQ(stores.Store(2).CapturedColumn, 4);
    EXPECT_EQ(stores.Store(2).CaptureFlags, TMemoryStore::ColumnAverage);
    EXPECT_EQ(stores.Store(3).CapturedColumn, 7);
    EXPECT_EQ(stores.Store(4).Value, 9.0);
}

// A store's tab carries its name as the user wrote it, "&" and all, before and after a rename.
TEST(MemStoreWindow, AStoreNamedWithAnAmpersandShowsItOnItsTab)
{
    TMemoryStoreSet stores;
    stores.Store(1).Name = QStringLiteral("P&L");
    std::unique_ptr<TMemStore> window(new TMemStore(stores));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *tabs = window->findChild<QTabWidget *>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(ShownCaption(tabs->tabText(0)), QStringLiteral("P&L"));
    EXPECT_EQ(window->Pages[0].Name->text(), QStringLiteral("P&L"));

    stores.Store(2).Name = QStringLiteral("R&D && Co");
    window->ShowCurrent();
    EXPECT_EQ(ShownCaption(tabs->tabText(1)), QStringLiteral("R&D && Co"));
    ASSERT_TRUE(window->Apply());
    EXPECT_EQ(stores.Store(1).Name, QStringLiteral("P&L"));
    EXPECT_EQ(stores.Store(2).Name, QStringLiteral("R&D && Co"));
}
