// Commands a subsystem adds to the main window's menus: where they go, when they are enabled,
// which language their captions speak.
#include "platform/widgets/CommandRegistry.h"
#include "platform/Translations.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{
// One row of captions for one id; the tests read its English and its German text.
const TTranslationEntry kTexts[] = {
    {"IDS_COLD", "ColdStart", "Démarrage à froid", "Kaltstart", "Avvio a freddo"},
};

class CommandRegistry : public ::testing::Test
{
protected:
    // The registry finds menus and items by object name, so Spec's "Tools_Item" and the Before
    // names "ExportData_Menu" and "Arrange" must match the names set here. The submenu is named
    // through its menu action, as that action is the item in Tools.
    CommandRegistry()
    {
        RegisterTranslations("TCommandRegistryTest", kTexts);
        Tools = new QMenu(&Owner);
        Tools->setObjectName(QStringLiteral("Tools_Item"));
        Tools->addAction(QStringLiteral("Arrange"))->setObjectName(QStringLiteral("Arrange"));
        auto *exports = new QMenu(&Owner);
        exports->menuAction()->setObjectName(QStringLiteral("ExportData_Menu"));
        Tools->addMenu(exports);
    }
    // Resets the language so that German, set by one test, does not leak into later tests.
    ~CommandRegistry() override { SetLanguage(LanguageEnglish); }

    // Every spec shares the one caption id and the Tools menu. An empty Before places the command
    // at the end.
    TCommandSpec Spec(const char *name, QString before = {},
                      TCommandSource source = TCommandSource::Any)
    {
        TCommandSpec spec;
        spec.ObjectName = QLatin1String(name);
        spec.CaptionForm = "TCommandRegistryTest";
        spec.CaptionId = "IDS_COLD";
        spec.Menu = QStringLiteral("Tools_Item");
        spec.Before = std::move(before);
        spec.Source = source;
        return spec;
    }
    QStringList Names() const
    {
        QStringList names;
        for (const QAction *a : Tools->actions())
            names << a->objectName();
        return names;
    }

    QWidget Owner;
    QMenu *Tools;
    // Declared after Owner and Tools, so the registry is built only once the owner and its menu
    // exist.
    TCommandRegistry Registry{Owner};
};
} // namespace

TEST_F(CommandRegistry, CommandsGoBeforeTheItemTheyNameOrAtTheEnd)
{
    ASSERT_TRUE(Registry.Add(Spec("Cold", QStringLiteral("ExportData_Menu"))));
    ASSERT_TRUE(Registry.Add(Spec("Last")));
    ASSERT_TRUE(Registry.Add(Spec("Orphan", QStringLiteral("NoSuchItem"))));
    // A Before name that matches no item does not fail the Add: "Orphan" is appended after "Last".
    EXPECT_EQ(Names(), (QStringList{"Arrange", "Cold", "ExportData_Menu", "Last", "Orphan"}));

    TCommandSpec elsewhere = Spec("Lost");
    elsewhere.Menu = QStringLiteral("NoSuchMenu");
    // An unknown menu makes Add return null, and no action is left under Owner.
    EXPECT_EQ(Registry.Add(elsewhere), nullptr);
    EXPECT_EQ(Owner.findChild<QAction *>(QStringLiteral("Lost")), nullptr);
}

TEST_F(CommandRegistry, EnabledFollowsTheSourceAndWhatTheSubsystemCanDoNow)
{
    bool available = true;
    const struct {
        TCommandSource Source;
        bool FileSource, Available, Enabled;
    } cases[] = {
        {TCommandSource::Any, true, true, true},
        {TCommandSource::Any, false, true, true},
        {TCommandSource::FileOnly, true, true, true},
        {TCommandSource::FileOnly, false, true, false},
        {TCommandSource::LiveOnly, false, true, true},
        {TCommandSource::LiveOnly, true, true, false},
        {TCommandSource::LiveOnly, false, false, false},
        {TCommandSource::Any, true, false, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n);
        // Each case has its own registry, so UpdateEnabled touches only this case's action.
        TCommandRegistry registry(Owner);
        TCommandSpec spec = Spec(("Case" + std::to_string(n++)).c_str(), {}, c.Source);
        spec.Available = [&available] { return available; };
        QAction *action = registry.Add(spec);
        // The flag changes after Add but before UpdateEnabled. The callback is therefore read when
        // the update runs: the last case, with Any, a file source and nothing available, is
        // disabled.
        available = c.Available;
        registry.UpdateEnabled(c.FileSource);
        EXPECT_EQ(action->isEnabled(), c.Enabled);
    }
}

TEST_F(CommandRegistry, CaptionsSpeakTheInterfaceLanguageAndTriggerTheHandler)
{
    int runs = 0;
    TCommandSpec spec = Spec("Cold");
    spec.Handler = [&runs] { ++runs; };
    QAction *action = Registry.Add(spec);
    EXPECT_EQ(action->text(), QStringLiteral("ColdStart"));
    SetLanguage(LanguageGerman);
    // The caption changes only once Retranslate runs after the language is switched.
    Registry.Retranslate();
    EXPECT_EQ(action->text(), QStringLiteral("Kaltstart"));
    action->trigger();
    EXPECT_EQ(runs, 1);
}
