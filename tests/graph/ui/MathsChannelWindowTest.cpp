// The maths-channel window as the report generator opens it: five formulas stored with Apply
// (a rate of change picked with its button and one variable), and the formula library read,
// used and added to.
#include "GraphUnderTest.h"
#include "ShownCaption.h"

#include "core/numeric/MathsFunctions.h"
#include "core/settings/RegistryRoutines.h"
#include "graph/analysis/MathsChannel.h"
#include "graph/ui/MathsChannelWindow.h"
#include "platform/Translations.h"
#include "report/ReportEngine.h"
#include "report/ReportEnvironment.h"
#include "report/ReportFeeds.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

namespace
{
// Every test starts with a 50-sample, 10 Hz run at 36 km/h loaded through load item 1. Without a
// loaded file the window does not open, as NoFileNoWindow shows.
class MathsChannelWindowTest : public GraphUnderTest
{
protected:
    void SetUp() override
    {
        GraphUnderTest::SetUp();
        Load(WriteRun("main.kvo", 50, 10.0, 36.0), 1);
    }
    // Report mode (true) shows five formulas and graph mode shows one. The window is a single
    // instance, so Instance() is null when showing it was refused.
    TMathsChannelWindow *Open(bool forReport)
    {
        FMain.Services().Graph.ShowMathsChannel(nullptr, forReport);
        return TMathsChannelWindow::Instance();
    }
};
} // namespace

TEST_F(MathsChannelWindowTest, ReportModeAppliesAllFiveFormulas)
{
    TMathsChannelWindow *w = Open(true);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("Calc_Item"))->isVisible());
    // Typed in lower case: after Apply it is stored as "C*2", so the stored formula is
    // upper-cased.
    w->Expression(1)->setText(QStringLiteral("c*2"));
    // Rate of change: the button, then one variable from the list.
    w->findChild<QTabWidget *>()->setCurrentIndex(1);
    w->findChild<QPushButton *>(QStringLiteral("ROC2_Button"))->click();
    // The ROC button on the second tab starts formula 2 as "ROC " and disables its accumulative
    // box; the variable picked next completes it.
    EXPECT_EQ(w->Expression(2)->text(), QStringLiteral("ROC "));
    EXPECT_FALSE(w->Accumulative(2)->isEnabled());
    QListWidgetItem *speed = nullptr;
    // The speed variable is found by its "C - " caption prefix; if several match, the last one
    // wins.
    for (int i = 0; i < w->Variables()->count(); ++i)
        if (w->Variables()->item(i)->text().startsWith(QStringLiteral("C - ")))
            speed = w->Variables()->item(i);
    ASSERT_TRUE(speed);
    // Emitting itemClicked runs the same slot a click would, with no need to hit the item on
    // screen.
    emit w->Variables()->itemClicked(speed);
    EXPECT_EQ(w->Expression(2)->text(), QStringLiteral("ROC C"));
    EXPECT_FALSE(w->Variables()->isEnabled()) << "a rate of change takes one variable";
    // Formula 3 stays empty, and formula 4 is a constant with accumulation on, so the stored
    // arrays show both cases.
    w->Expression(4)->setText(QStringLiteral("1"));
    w->Accumulative(4)->setChecked(true);
    // Apply stores the formulas and closes the window; the window is deleted during Settle's
    // deferred deletes, so Instance() is then null.
    w->Apply();
    Settle();
    EXPECT_FALSE(TMathsChannelWindow::Instance());

    // MathsData is indexed from 0, so Expression(2) lands in Formula[1] and RateOfChange[1].
    const TMathsData &m = GlobalVariables->MathsData;
    EXPECT_EQ(m.Formula[0], QStringLiteral("C*2"));
    EXPECT_EQ(m.Formula[1], QStringLiteral("ROC C"));
    EXPECT_EQ(m.RateOfChange[1], 1);
    EXPECT_TRUE(m.Formula[2].isEmpty());
    EXPECT_EQ(m.Accumulative[3], 1);
    QString stored;
    // Each formula is also written under its own registry key numbered from 1: formula 2 goes
    // under "\Maths Channel\2".
    TRegistryRoutines::ReadWriteString(u"\\Maths Channel\\2", u"Formula", false, RegRead, stored);
    EXPECT_EQ(stored, QStringLiteral("ROC C"));

    // Opened again, the stored rate of change is shown locked.
    w = Open(true);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Expression(2)->text(), QStringLiteral("ROC C"));
    EXPECT_FALSE(w->Expression(2)->isEnabled());
    w->close();
    Settle();
}

TEST_F(MathsChannelWindowTest, LibraryFormulasAreOfferedUsedAndSaved)
{
    const QString path = FormulaLibraryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two CRLF lines, both offered as menu entries: one holds a bracketed formula and a bracketed
    // flag pair, the other is plain text. With [0,-1], radians stays chosen and the accumulative
    // box comes checked, as the checks below expect.
    file.write("Lap [C*3.6][0,-1]\r\nOld - C/2\r\n");
    file.close();

    TMathsChannelWindow *w = Open(false);
    ASSERT_TRUE(w);
    QMenu *library = w->findChild<QMenu *>(QStringLiteral("UserFormula_Menu"));
    ASSERT_TRUE(library);
    ASSERT_EQ(library->actions().size(), 2);
    library->actions()[0]->trigger();
    EXPECT_EQ(w->Expression(1)->text(), QStringLiteral("C*3.6"));
    EXPECT_TRUE(w->Accumulative(1)->isChecked());
    EXPECT_TRUE(w->findChildren<QRadioButton *>()[0]->isChecked()) << "radians";

    // AskText is replaced so Save takes names in order without a dialog. The first name holds
    // brackets and is refused with a notice; the second is accepted.
    QStringList names{QStringLiteral("bad [name]"), QStringLiteral("Lap km/h")};
    w->AskText = [&names](const QString &, const QString &) -> std::optional<QString> {
        return names.takeFirst();
    };
    w->findChild<QAction *>(QStringLiteral("Save_Item"))->trigger();
    ASSERT_EQ(FNotices.Notices.size(), 1);
    EXPECT_TRUE(FNotices.Notices[0].Text.contains(QStringLiteral("Formula not saved")));
    w->findChild<QAction *>(QStringLiteral("Save_Item"))->trigger();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved formula is appended as name, bracketed formula and flag pair, and the library menu
    // grows from two entries to three.
    EXPECT_TRUE(file.readAll().endsWith("Lap km/h [C*3.6][0,-1]\r\n"));
    EXPECT_EQ(library->actions().size(), 3);
    w->close();
    Settle();
}

// Library formulas and memory stores are offered under the names the user gave them, "&" and all.
TEST_F(MathsChannelWindowTest, NamesHoldingAnAmpersandAreOfferedAsWritten)
{
    const QString path = FormulaLibraryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("P&L [C*3.6][0,-1]\r\n");
    file.close();
    GlobalVariables->MemoryStores[0].Name = QStringLiteral("R&D");

    TMathsChannelWindow *w = Open(false);
    ASSERT_TRUE(w);
    QMenu *library = w->findChild<QMenu *>(QStringLiteral("UserFormula_Menu"));
    ASSERT_TRUE(library);
    ASSERT_EQ(library->actions().size(), 1);
    // The caption is compared as the menu shows it, not as the raw action text, so the "&" must
    // appear as written.
    EXPECT_EQ(ShownCaption(library->actions()[0]->text()), QStringLiteral("P&L [C*3.6][0,-1]"));
    library->actions()[0]->trigger();
    EXPECT_EQ(w->Expression(1)->text(), QStringLiteral("C*3.6"));
    QMenu *stores = w->findChild<QMenu *>(QStringLiteral("MemStore_SubMenu"));
    ASSERT_TRUE(stores);
    // The store submenu fills its entries as it is about to show, so the signal is emitted by hand
    // before the actions are read.
    emit stores->aboutToShow();
    ASSERT_FALSE(stores->actions().isEmpty());
    EXPECT_EQ(ShownCaption(stores->actions()[0]->text()), QStringLiteral("M1 - R&D"));
    w->close();
    Settle();
    // Store names live in the shared global state, so the name set above is cleared for the tests
    // that follow.
    GlobalVariables->MemoryStores[0].Name.clear();
}

// The report generator scans the loaded file as its window does, one maths column shown, and
// answers formula 1's value at the last sample.
double ReportedFormula1()
{
    TTestConditions conditions;
    conditions.StartImmediately = true;
    TMemoryStoreSet stores;
    TReportEngine engine(conditions, stores, 40);
    engine.Env = ReportEnvironmentFor(*GlobalVariables, *MathsFunctions);
    engine.Table.Columns[0].ColType = 17;
    TReportFeed feed(engine);
    // The source reads slot 0, the run the fixture loaded; the count check stops a scan over no
    // samples from passing quietly.
    const TModelSampleSource source(*GlobalVariables, 0);
    EXPECT_GT(source.SampleCount(), 0);
    // The feed is reset and started before ScanFile, so the scan begins from a fresh state.
    feed.Reset();
    feed.Start();
    feed.ScanFile(source);
    // Latest holds formula 1's value after the last scanned sample.
    return engine.Maths[0].Latest;
}

// The trigonometric mode chosen in the window, by its buttons or with a library formula, is the
// one the report generator computes the formulas with, as the graph does.
TEST_F(MathsChannelWindowTest, TheReportComputesInTheTrigonometricModeChosen)
{
    const QString path = FormulaLibraryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two entries with empty formulas that differ only in the first flag: 0 picks radians, 1 picks
    // degrees.
    file.write("In radians [][0,0]\r\nIn degrees [][1,0]\r\n");
    file.close();

    // ARCTAN(1) is pi/4, which is 0.785398 in radians and 45 in degrees. The last case returns to
    // radians after degrees, so a mode left over from the previous opening cannot pass it.
    const struct {
        const char *How;
        double Expected;
    } cases[] = {
        {"Radians", 0.785398},        {"Degrees", 45.0},     {"In radians [][0,0]", 0.785398},
        {"In degrees [][1,0]", 45.0}, {"Radians", 0.785398},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.How);
        TMathsChannelWindow *w = Open(true);
        ASSERT_TRUE(w);
        bool chosen = false;
        // The case text is matched against both the radio buttons and the library entries; either
        // match counts, and the ASSERT fails if neither does.
        for (QRadioButton *b : w->findChildren<QRadioButton *>())
            if (b->text() == QLatin1String(c.How)) {
                b->click();
                chosen = true;
            }
        for (QAction *a : w->findChild<QMenu *>(QStringLiteral("UserFormula_Menu"))->actions())
            if (a->text() == QLatin1String(c.How)) {
                a->trigger();
                chosen = true;
            }
        ASSERT_TRUE(chosen);
        w->Expression(1)->setText(QStringLiteral("ARCTAN(1)"));
        w->Apply();
        Settle();
        EXPECT_NEAR(ReportedFormula1(), c.Expected, 1e-3);
    }
}

TEST_F(MathsChannelWindowTest, NoFileNoWindow)
{
    // Clearing slot 0's file name is enough to make Open return null and give exactly one notice.
    GlobalVariables->FileData.SetFileName(0, QString());
    EXPECT_FALSE(Open(false));
    ASSERT_EQ(FNotices.Notices.size(), 1);
    EXPECT_EQ(FNotices.Notices[0].Text, QStringLiteral("No file loaded"));
}

// Opened from the graph (one formula) and from the report generator (five), every control the
// user sees lies on its own: none drawn over another, so the formula being typed shows. The
// formulas the graph does not offer once stood outside the tabs, drawn over the first.
TEST_F(MathsChannelWindowTest, NoVisibleControlLiesOverAnother)
{
    for (const bool forReport : {false, true}) {
        TMathsChannelWindow *w = Open(forReport);
        ASSERT_TRUE(w);
        w->show();
        Settle();
        QList<QWidget *> controls;
        // Only visible line edits, labels and buttons are compared; containers are left out
        // because they enclose their children.
        for (QWidget *c : w->findChildren<QWidget *>())
            if (c->isVisible() && (qobject_cast<QLineEdit *>(c) || qobject_cast<QLabel *>(c) ||
                                   qobject_cast<QAbstractButton *>(c)))
                controls << c;
        ASSERT_FALSE(controls.isEmpty());
        EXPECT_TRUE(w->Expression(1)->isVisible()) << forReport;
        for (QWidget *a : controls)
            for (QWidget *b : controls) {
                // A pair where one widget contains the other overlaps by nature and is skipped;
                // every other pair is checked in both orders.
                if (a == b || a->isAncestorOf(b) || b->isAncestorOf(a))
                    continue;
                // Both rectangles are mapped into the window's coordinates, so widgets with
                // different parents are compared on one frame.
                const QRect ra(a->mapTo(w, QPoint()), a->size());
                const QRect rb(b->mapTo(w, QPoint()), b->size());
                EXPECT_FALSE(ra.intersects(rb))
                    << (forReport ? "report: " : "graph: ") << a->objectName().toStdString()
                    << " '" << a->property("text").toString().toStdString() << "' over "
                    << b->objectName().toStdString() << " '"
                    << b->property("text").toString().toStdString() << "'";
            }
        w->close();
        Settle();
    }
}

TEST_F(MathsChannelWindowTest, EveryMenuShowsOnTheBarInEveryLanguage)
{
    // The language is restored when this scope ends, even when an ASSERT returns from the test
    // early.
    struct TLanguageBack {
        int Was = Language();
        ~TLanguageBack() { SetLanguage(Was); }
    } back;
    for (const int language : {LanguageEnglish, LanguageFrench, LanguageGerman, LanguageItalian})
        for (const bool forReport : {false, true}) {
            SCOPED_TRACE(testing::Message() << "language " << language << ", report " << forReport);
            SetLanguage(language);
            TMathsChannelWindow *w = Open(forReport);
            ASSERT_TRUE(w);
            w->show();
            Settle();
            auto *bar = w->findChild<QMenuBar *>();
            ASSERT_TRUE(bar);
            // A menu that does not fit is put behind the bar's ">>" and has no place on it.
            for (QAction *menu : bar->actions()) {
                if (!menu->isVisible())
                    continue;
                // A menu moved behind the extension has an empty geometry, so a non-empty place
                // inside the bar's rect means the menu sits on the bar.
                const QRect place = bar->actionGeometry(menu);
                EXPECT_FALSE(place.isEmpty()) << menu->text().toStdString();
                EXPECT_TRUE(bar->rect().contains(place)) << menu->text().toStdString();
            }
            w->close();
            Settle();
        }
}
