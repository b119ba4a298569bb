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
#include <QString>

#include <span>
#include <string_view>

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
// Values outside 1..4 select English.
void SetLanguage(int language);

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
