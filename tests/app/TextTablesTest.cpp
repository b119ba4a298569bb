// Checks over every text table of the program. A missing language shows a French, German or
// Italian user English in the middle of their own language; a translation that loses a
// placeholder, a line break, or the spaces and colon the code joins texts and values by,
// garbles the message it is part of.
#include <gtest/gtest.h>

#include "platform/Translations.h"

#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <set>
#include <span>
#include <string>

namespace
{

struct TLanguageText {
    const char *Name;
    const char *TTranslationEntry::*Text;
};
const TLanguageText Languages[] = {
    {"English", &TTranslationEntry::English},
    {"French", &TTranslationEntry::French},
    {"German", &TTranslationEntry::German},
    {"Italian", &TTranslationEntry::Italian},
};
const std::span<const TLanguageText> Translated = std::span(Languages).subspan(1);

QString TextOf(const TTranslationEntry &entry, const TLanguageText &language)
{
    const char *text = entry.*language.Text;
    return QString::fromUtf8(text ? text : "");
}

std::string Where(const std::string &form, const TTranslationEntry &entry, const char *language)
{
    return form + ' ' + entry.Id + " (" + language + ')';
}

QStringList Placeholders(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("%L?\\d+|%[sdn]"));
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

bool EndsWithColon(const QString &text)
{
    return text.trimmed().endsWith(QLatin1Char(':'));
}

} // namespace

TEST(TextTables, EveryTableOfTheProgramIsChecked)
{
    // Tables of files that nothing in this test refers to are there too: the check covers the
    // program as linked, not only what this test happens to use.
    std::set<std::string> forms;
    for (const TTranslationTable &table : RegisteredTranslationTables())
        forms.insert(table.Form);
    // One form at least from each library that has texts.
    for (const char *form :
         {"TSettingsStore", "UnitsOfMeasurement", "TChannels", "TKVO_File_Routines", "TDAXO_Comms",
          "TDAXODataMenu", "TLiveSetup",
          "TCOMPortForm", "TKalmanSmoother", "TRepGen", "TMain", "TMain.Items"})
        EXPECT_TRUE(forms.count(form)) << form;
}

TEST(TextTables, EveryEntryHasAllFourLanguages)
{
    for (const TTranslationTable &table : RegisteredTranslationTables()) {
        for (const TTranslationEntry &entry : table.Entries) {
            if (entry.Id == nullptr)
                continue;
            for (const TLanguageText &language : Languages)
                EXPECT_FALSE(TextOf(entry, language).isEmpty())
                    << Where(table.Form, entry, language.Name);
        }
    }
}

TEST(TextTables, TranslationsKeepWhatTheCodeJoinsTextsBy)
{
    for (const TTranslationTable &table : RegisteredTranslationTables()) {
        for (const TTranslationEntry &entry : table.Entries) {
            if (entry.Id == nullptr || TextOf(entry, Languages[0]).isEmpty())
                continue;
            const QString english = TextOf(entry, Languages[0]);
            for (const TLanguageText &language : Translated) {
                const QString text = TextOf(entry, language);
                if (text.isEmpty())
                    continue; // reported by the test above
                const std::string where = Where(table.Form, entry, language.Name);
                EXPECT_EQ(text.front().isSpace(), english.front().isSpace()) << where;
                EXPECT_EQ(text.back().isSpace(), english.back().isSpace()) << where;
                EXPECT_EQ(text.count(QLatin1Char('\n')), english.count(QLatin1Char('\n'))) << where;
                EXPECT_EQ(Placeholders(text), Placeholders(english)) << where;
                EXPECT_EQ(EndsWithColon(text), EndsWithColon(english)) << where;
            }
        }
    }
}

TEST(TextTables, AnIdentifierRegisteredTwiceInOneFormHasOneWording)
{
    // Which registration wins depends on the link order, so two wordings would make the text
    // shown an accident of the build.
    std::map<std::pair<std::string, std::string>, const TTranslationEntry *> seen;
    for (const TTranslationTable &table : RegisteredTranslationTables()) {
        for (const TTranslationEntry &entry : table.Entries) {
            if (entry.Id == nullptr)
                continue;
            const auto [it, first] = seen.emplace(std::pair(table.Form, entry.Id), &entry);
            if (first)
                continue;
            for (const TLanguageText &language : Languages)
                EXPECT_EQ(TextOf(entry, language), TextOf(*it->second, language))
                    << Where(table.Form, entry, language.Name);
        }
    }
}
