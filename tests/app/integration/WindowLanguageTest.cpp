// The windows a new user meets, shown in French, German and Italian as the program assembles
// them: no caption, title, button, menu item, column header or cell the program writes is left
// in English where the program's text tables hold a translation. The text tables' own check
// (TextTablesTest) sees every entry has four languages; this one sees the windows use them.
#include <gtest/gtest.h>

#include "../../core/ui/MainUnderTest.h"
#include "../../graph/analysis/RunFixture.h"
#include "config/desktop/ui/DesktopInstall.h"
#include "config/ui/ConfigInstall.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "graph/ui/GraphMenu.h"
#include "live/ui/DAXODataMenu.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "report/ui/RepGen.h"
#include "report/ui/ReportInstall.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>

#include <map>
#include <set>

namespace
{

const char *TTranslationEntry::*LanguageField(int language)
{
    switch (language) {
    case LanguageFrench:
        return &TTranslationEntry::French;
    case LanguageGerman:
        return &TTranslationEntry::German;
    case LanguageItalian:
        return &TTranslationEntry::Italian;
    default:
        return &TTranslationEntry::English;
    }
}

QString Plain(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

// English texts that have a translation of their own in the language, less those that are
// also, in that language, the text of some entry (a word both languages share).
std::map<QString, std::string> EnglishLeftOver(int language)
{
    std::set<QString> translated;
    std::map<QString, std::string> english;
    for (const TTranslationTable &table : RegisteredTranslationTables())
        for (const TTranslationEntry &entry : table.Entries) {
            if (!entry.Id || !entry.English)
                continue;
            const char *own = entry.*LanguageField(language);
            const QString e = Plain(QString::fromUtf8(entry.English));
            const QString t = Plain(QString::fromUtf8(own ? own : ""));
            translated.insert(t);
            // Words, not numbers, units or single letters.
            if (t.isEmpty() || t == e || e.size() < 3 ||
                !std::any_of(e.begin(), e.end(), [](QChar c) { return c.isLetter(); }))
                continue;
            english.emplace(e, table.Form + '.' + entry.Id);
        }
    for (const QString &t : translated)
        english.erase(t);
    return english;
}

// Every text the user can read in the program's windows, with where it is.
std::vector<std::pair<QString, std::string>> ShownTexts()
{
    std::vector<std::pair<QString, std::string>> out;
    auto add = [&out](const QString &text, const QObject *o, const char *what) {
        const std::string where =
            o->objectName().toStdString() + " (" + o->metaObject()->className() + ") " + what;
        // A title such as "Report Generator - Accel Test" is read in its parts too.
        out.emplace_back(Plain(text), where);
        for (const QString &part : text.split(QStringLiteral(" - ")))
            if (part != text)
                out.emplace_back(Plain(part), where);
    };
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        add(top->windowTitle(), top, "title");
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (auto *l = qobject_cast<QLabel *>(w); l && l->isVisible())
                add(l->text(), l, "label");
            if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->isVisible())
                add(b->text(), b, "button");
            if (auto *g = qobject_cast<QGroupBox *>(w); g && g->isVisible())
                add(g->title(), g, "group");
            if (auto *t = qobject_cast<QTabWidget *>(w); t && t->isVisible())
                for (int i = 0; i < t->count(); ++i)
                    add(t->tabText(i), t, "tab");
            if (qobject_cast<QMenu *>(w) || qobject_cast<QToolBar *>(w) ||
                qobject_cast<QMenuBar *>(w)) {
                if (auto *m = qobject_cast<QMenu *>(w))
                    add(m->title(), m, "menu");
                for (QAction *a : w->actions())
                    if (a->isVisible())
                        add(a->text(), a, "item");
            }
            if (auto *v = qobject_cast<QAbstractItemView *>(w); v && v->isVisible() && v->model()) {
                const QAbstractItemModel *m = v->model();
                for (int c = 0; c < std::min(m->columnCount(), 40); ++c) {
                    add(m->headerData(c, Qt::Horizontal).toString(), v, "column header");
                    for (int r = 0; r < std::min(m->rowCount(), 30); ++r)
                        add(m->index(r, c).data().toString(), v, "cell");
                }
            }
        }
    }
    return out;
}

void SettleWindows()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

template <typename F> bool WaitUntil(F done, int milliseconds = 20000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A standing start to 110 km/h and a stop, so the Accel Test finds a result row.
QByteArray StandingStart()
{
    std::vector<TLine> lines = SteadyLines(260, 10.0, 0.0, 90.0);
    for (size_t i = 0; i < lines.size(); ++i) {
        const double k = double(i);
        lines[i].Kmh = i < 20 ? 0.0 : i < 130 ? (k - 20) : i < 150 ? 110.0 : std::max(0.0, 110.0 - (k - 150) * 2);
    }
    return KvoText(lines, 10.0);
}

class WindowLanguage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }
    void TearDown() override
    {
        Close();
        TRegistryRoutines::DeleteValue(Sections::Options, u"Language");
        SetLanguage(LanguageEnglish);
    }
    // The interface language as the program keeps it; it takes effect at the next start.
    static void ChooseLanguage(int language)
    {
        TRegistryRoutines::ReadWriteInteger(Sections::Options, u"Language", true, RegWrite,
                                            language);
        SetLanguage(language);
    }
    void Start()
    {
        Main = TMainUnderTest(QStringLiteral("DAXO Tools"));
        TServices &s = Main.Services();
        InstallConfigFiles(s, *Main);
        InstallDesktop(s, *Main);
        InstallGraphModule(s, *Main);
        InstallReportGenerator(s, *Main, *GlobalVariables);
        Live = InstallLiveWindows(s, *Main);
        Main->show();
        SettleWindows();
    }
    void Close()
    {
        if (!Main.get())
            return;
        if (TGraphMenuService *menu = Main.Services().Graph.Menu)
            menu->Close();
        if (TRepGenService *repGen = Main.Services().Report.RepGen)
            repGen->Close();
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        if (Live)
            Live->CloseAllLiveWindows();
        SettleWindows();
        Main.reset();
        Live = nullptr;
    }

    QTemporaryDir Dir;
    TMainUnderTest Main;
    TDAXODataMenu *Live = nullptr;
    TRecordingNotifier Notes;
    TNotifierScope Scope{Notes};
};

TEST_F(WindowLanguage, NoCaptionIsLeftInEnglishWhereATranslationExists)
{
    const QString run = Dir.filePath(QStringLiteral("start.kvo"));
    {
        QFile f(run);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(StandingStart());
    }
    // The default live windows opened in English and kept in the default desktop, as a user
    // leaves them before changing the language (which takes a restart).
    ChooseLanguage(LanguageEnglish);
    Start();
    Live->DefaultLayout();
    SettleWindows();
    Main.Services().Config.SaveDefaultDesktop();
    Close();

    for (int language : {LanguageFrench, LanguageGerman, LanguageItalian}) {
        SCOPED_TRACE(language);
        ChooseLanguage(language);
        Start();
        TServices &s = Main.Services();
        s.Config.LoadDefaultDesktop();
        SettleWindows();
        ASSERT_GT(Live->Count(), 0);
        const QFileInfo info(run);
        TFileRoutinesWindow::Ensure(*Main, s.Graph)
            ->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
        Main->Load_ItemClick(1);
        SettleWindows();
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        Main->Graph_ItemClick();
        Main->ppRepGen_ItemClick();
        SettleWindows();
        auto *repGen = dynamic_cast<TRepGen *>(s.Report.RepGen);
        ASSERT_NE(repGen, nullptr);
        repGen->findChild<QAction *>(QStringLiteral("Accel_Test"))->trigger();
        SettleWindows();
        repGen->findChild<QAction *>(QStringLiteral("Start_Item"))->trigger();
        ASSERT_TRUE(WaitUntil([&] { return !repGen->FileScanRunning(); }));
        SettleWindows();

        const std::map<QString, std::string> english = EnglishLeftOver(language);
        std::set<std::string> reported;
        for (const auto &[text, where] : ShownTexts()) {
            const auto hit = english.find(text);
            if (hit == english.end() || !reported.insert(where + text.toStdString()).second)
                continue;
            ADD_FAILURE() << "language " << language << ": \"" << text.toStdString()
                          << "\" in " << where << " (" << hit->second << ")";
        }
        Close();
    }
}

} // namespace
