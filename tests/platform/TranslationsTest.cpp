#include <gtest/gtest.h>

#include "platform/Translations.h"

namespace
{

const TTranslationEntry kTestTexts[] = {
    {"IDS_RESTART", "You must now restart for your changes to take affect", "Vous devez redémarrer",
     "Sie müssen jetzt neu starten", "Ora è necessario riavviare"},
    {"IDS_ENGLISHONLY", "Only English", nullptr, "", nullptr},
    {"IDS_FRENCH", "French", "Français", "Französisch", "Francese"},
};
const TTranslationRegistrar kTestRegistrar("TTestForm", kTestTexts);

const TTranslationEntry kOtherTexts[] = {
    {"IDS_FRENCH", "French (other form)", nullptr, nullptr, nullptr},
};

class LanguageGuard
{
public:
    ~LanguageGuard() { SetLanguage(LanguageEnglish); }
};

} // namespace

TEST(Translations, LooksUpTheTextInTheCurrentLanguage)
{
    LanguageGuard guard;
    struct Case {
        int language;
        const char *id;
        QString expected;
    };
    const Case cases[] = {
        {1, "IDS_FRENCH", QStringLiteral("French")},
        {2, "IDS_FRENCH", QStringLiteral("Français")},
        {3, "IDS_FRENCH", QStringLiteral("Französisch")},
        {4, "IDS_FRENCH", QStringLiteral("Francese")},
        {3, "IDS_RESTART", QStringLiteral("Sie müssen jetzt neu starten")},
        // Missing (null or empty) translations fall back to English.
        {2, "IDS_ENGLISHONLY", QStringLiteral("Only English")},
        {3, "IDS_ENGLISHONLY", QStringLiteral("Only English")},
        // Languages outside 1..4 are English.
        {0, "IDS_FRENCH", QStringLiteral("French")},
        {7, "IDS_FRENCH", QStringLiteral("French")},
    };
    for (const Case &c : cases) {
        SetLanguage(c.language);
        EXPECT_EQ(Tr("TTestForm", c.id), c.expected) << c.language << ' ' << c.id;
        EXPECT_EQ(Tr("TTestForm", c.id, c.language), c.expected);
    }
    SetLanguage(9);
    EXPECT_EQ(Language(), LanguageEnglish);
}

TEST(Translations, UnknownIdsAndFormsGiveTheIdBack)
{
    EXPECT_EQ(Tr("TTestForm", "IDS_NOSUCHTEXT"), QStringLiteral("IDS_NOSUCHTEXT"));
    EXPECT_EQ(Tr("TNoSuchForm", "IDS_FRENCH"), QStringLiteral("IDS_FRENCH"));
    EXPECT_EQ(FindTranslation("TNoSuchForm", "IDS_FRENCH"), nullptr);
}

TEST(Translations, FormsKeepTheirOwnTablesAndLaterEntriesReplaceEarlierOnes)
{
    RegisterTranslations("TOtherForm", kOtherTexts);
    EXPECT_EQ(Tr("TOtherForm", "IDS_FRENCH"), QStringLiteral("French (other form)"));
    EXPECT_EQ(Tr("TTestForm", "IDS_FRENCH"), QStringLiteral("French"));

    static const TTranslationEntry kMore[] = {
        {"IDS_EXTRA", "Extra", "Supplément", nullptr, nullptr},
        {"IDS_FRENCH", "French again", nullptr, nullptr, nullptr},
    };
    RegisterTranslations("TOtherForm", kMore);
    EXPECT_EQ(Tr("TOtherForm", "IDS_EXTRA", LanguageFrench), QStringLiteral("Supplément"));
    EXPECT_EQ(Tr("TOtherForm", "IDS_FRENCH"), QStringLiteral("French again"));
}
