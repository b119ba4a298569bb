#pragma once
// Translated user-visible texts.
//
// Each window (form) owns a table of its texts keyed by "IDS_..." identifiers, with the English,
// French, German and Italian wording; the code that owns the form registers the table once under
// the form's name, and everything that shows a text looks it up by form and identifier in the
// current interface language. The language is a program-wide setting read from the settings at
// start-up (1 English, 2 French, 3 German, 4 Italian).
//
//   static const TTranslationEntry kMainTexts[] = {
//       {"IDS_INVALIDFILE", "The file is invalid", "Le fichier ...", nullptr, nullptr},
//   };
//   static const TTranslationRegistrar kMainRegistrar("TMain", kMainTexts);
//   ...
//   Tr("TMain", "IDS_INVALIDFILE");
//
// A registrar at namespace scope registers during static initialisation; keep it in the .cpp of
// the form itself, since a static library's object file that nothing references is not linked.
// Texts are UTF-8; a missing (null or empty) translation falls back to English, an identifier the
// form does not know comes back as the identifier itself.
//
// Setting the language also switches Qt's own texts (file dialogs, message-box buttons) to it,
// from Qt's translation files where the system has them, so the program speaks one language.
#include <QString>

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TTranslationEntry {
    const char *Id;
    const char *English;
    const char *French;
    const char *German;
    const char *Italian;
};

enum TLanguage : int {
    LanguageEnglish = 1,
    LanguageFrench = 2,
    LanguageGerman = 3,
    LanguageItalian = 4,
};

// The interface language, 1..4.
int Language();
// Values outside 1..4 select English. Once the application object exists, Qt's own
// translations follow (InstallQtTranslations).
void SetLanguage(int language);

// Loads Qt's translations for the language (qtbase_fr/de/it.qm from Qt's translations folder,
// or from `folder` when given) into the application in place of the previous language's;
// English removes them. False when there is no application object or no such file: Qt's texts
// then stay English, which is all the user loses.
bool InstallQtTranslations(int language);
bool InstallQtTranslations(int language, const QString &folder);

// Adds the entries to the form's table (an identifier registered again takes the new texts).
// The entries must outlive the program (static data).
void RegisterTranslations(std::string_view form, std::span<const TTranslationEntry> entries);

struct TTranslationRegistrar {
    TTranslationRegistrar(std::string_view form, std::span<const TTranslationEntry> entries)
    {
        RegisterTranslations(form, entries);
    }
};

// The text in the current language.
QString Tr(std::string_view form, std::string_view id);
// The text in a given language (1..4; others give English).
QString Tr(std::string_view form, std::string_view id, int language);

// The entry itself, or nullptr when the form or the identifier is unknown.
const TTranslationEntry *FindTranslation(std::string_view form, std::string_view id);

// Every table registered so far, in registration order, including entries a later registration
// replaced: for checks over all of the program's texts.
struct TTranslationTable {
    std::string Form;
    std::span<const TTranslationEntry> Entries;
};
std::vector<TTranslationTable> RegisteredTranslationTables();
