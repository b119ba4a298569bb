/*
 * Tests the translation lookup and Qt's own texts. A table registered for "TTestForm" when the
 * program starts is read through Tr, which uses either the language set by SetLanguage or one
 * passed to it. Tables for a form can be registered at run time, and a later entry replaces an
 * earlier one with the same id. InstallQtTranslations decides which language Qt's built-in dialog
 * texts use. LanguageGuard sets English again at the end of each test that changes the language,
 * so later tests start in English.
 */
#include <gtest/gtest.h>

#include "platform/Translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

namespace
{

// Each row holds an id, the English text, then the texts for languages 2, 3 and 4 (French, German
// and Italian in the cases below). The null and empty cells test the fallback to English.
const TTranslationEntry kTestTexts[] = {
    {"IDS_RESTART", "You must now restart for your changes to take affect", "Vous devez redémarrer",
     "Sie müssen jetzt neu starten", "Ora è necessario riavviare"},
    {"IDS_ENGLISHONLY", "Only English", nullptr, "", nullptr},
    {"IDS_FRENCH", "French", "Français", "Französisch", "Francese"},
};
// Built at namespace scope, so the table is registered during static initialisation, before any
// test runs.
const TTranslationRegistrar kTestRegistrar("TTestForm", kTestTexts);

// Uses the same id as kTestTexts but under another form, to show that forms do not share entries.
const TTranslationEntry kOtherTexts[] = {
    {"IDS_FRENCH", "French (other form)", nullptr, nullptr, nullptr},
};

class LanguageGuard
{
public:
    // Runs even when an assertion ends the test early, so a failed case cannot leave a non-English
    // language for later tests.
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
        // The current-language call and the explicit-language call must give the same text for
        // every case.
        EXPECT_EQ(Tr("TTestForm", c.id), c.expected) << c.language << ' ' << c.id;
        EXPECT_EQ(Tr("TTestForm", c.id, c.language), c.expected);
    }
    // An out-of-range language is stored as English, not just shown as English.
    SetLanguage(9);
    EXPECT_EQ(Language(), LanguageEnglish);
}

TEST(Translations, UnknownIdsAndFormsGiveTheIdBack)
{
    // An unknown id, or an unknown form, gives the id back. FindTranslation shows the unknown form
    // as nullptr.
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
    // A second table for the same form adds IDS_EXTRA and replaces IDS_FRENCH, leaving the rest of
    // the form's entries in place.
    RegisterTranslations("TOtherForm", kMore);
    EXPECT_EQ(Tr("TOtherForm", "IDS_EXTRA", LanguageFrench), QStringLiteral("Supplément"));
    EXPECT_EQ(Tr("TOtherForm", "IDS_FRENCH"), QStringLiteral("French again"));

    // Both tables registered before the form's first look-up: the later one still wins.
    static const TTranslationEntry kFirst[] = {{"IDS_TWICE", "First", nullptr, nullptr, nullptr}};
    static const TTranslationEntry kSecond[] = {{"IDS_TWICE", "Second", nullptr, nullptr, nullptr}};
    RegisterTranslations("TThirdForm", kFirst);
    RegisterTranslations("TThirdForm", kSecond);
    EXPECT_EQ(Tr("TThirdForm", "IDS_TWICE"), QStringLiteral("Second"));
}

namespace
{
QString QtCancelText()
{
    // Qt's message boxes and file dialogs take their button texts from this context.
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

// Uses the French base file in Qt's translation path as the sign that Qt's translations are
// installed at all.
bool QtTranslationsPresent()
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                         QStringLiteral("/qtbase_fr.qm"));
}
} // namespace

TEST(Translations, QtsOwnTextsFollowTheInterfaceLanguage)
{
    if (!QtTranslationsPresent())
        GTEST_SKIP() << "Qt's translations are not installed";
    LanguageGuard guard;
    struct Case {
        int language;
        QString cancel;
    };
    const Case cases[] = {
        {LanguageFrench, QStringLiteral("Annuler")},
        {LanguageGerman, QStringLiteral("Abbrechen")},
        {LanguageItalian, QStringLiteral("Annulla")},
        {LanguageEnglish, QStringLiteral("Cancel")},
        // From one language straight to another, and an unknown one back to English.
        {LanguageGerman, QStringLiteral("Abbrechen")},
        {LanguageFrench, QStringLiteral("Annuler")},
        {9, QStringLiteral("Cancel")},
    };
    for (const Case &c : cases) {
        SetLanguage(c.language);
        EXPECT_EQ(QtCancelText(), c.cancel) << c.language;
    }
}

TEST(Translations, WithoutQtsTranslationFilesItsTextsStayEnglish)
{
    LanguageGuard guard;
    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // A language already switched to must not linger when the next one cannot be loaded.
    if (QtTranslationsPresent()) {
        // German is loaded first, so the check below shows that the failed French load removed
        // German instead of leaving it active.
        ASSERT_TRUE(InstallQtTranslations(LanguageGerman));
    }
    // The directory exists but has no .qm files, so loading fails and returns false.
    EXPECT_FALSE(InstallQtTranslations(LanguageFrench, empty.path()));
    EXPECT_EQ(QtCancelText(), QStringLiteral("Cancel"));
    // The program's own tables do not depend on Qt's files and still give French.
    EXPECT_EQ(Tr("TTestForm", "IDS_FRENCH", LanguageFrench), QStringLiteral("Français"));
}
