#include "platform/Translations.h"

#include <map>
#include <string>

namespace
{

int gLanguage = LanguageEnglish;

using TFormTable = std::map<std::string, const TTranslationEntry *, std::less<>>;

// Function-local so that registrars in other translation units may run before this one is
// initialised.
std::map<std::string, TFormTable, std::less<>> &Tables()
{
    static std::map<std::string, TFormTable, std::less<>> tables;
    return tables;
}

const char *TextFor(const TTranslationEntry &entry, int language)
{
    const char *text = nullptr;
    switch (language) {
    case LanguageFrench:
        text = entry.French;
        break;
    case LanguageGerman:
        text = entry.German;
        break;
    case LanguageItalian:
        text = entry.Italian;
        break;
    default:
        break;
    }
    if (text == nullptr || *text == '\0')
        text = entry.English;
    return text;
}

} // namespace

int Language()
{
    return gLanguage;
}

void SetLanguage(int language)
{
    gLanguage =
        (language >= LanguageEnglish && language <= LanguageItalian) ? language : LanguageEnglish;
}

void RegisterTranslations(std::string_view form, std::span<const TTranslationEntry> entries)
{
    auto &tables = Tables();
    auto it = tables.find(form);
    if (it == tables.end())
        it = tables.emplace(std::string(form), TFormTable{}).first;
    for (const TTranslationEntry &entry : entries) {
        if (entry.Id != nullptr)
            it->second.insert_or_assign(std::string(entry.Id), &entry);
    }
}

const TTranslationEntry *FindTranslation(std::string_view form, std::string_view id)
{
    const auto &tables = Tables();
    const auto table = tables.find(form);
    if (table == tables.end())
        return nullptr;
    const auto entry = table->second.find(id);
    return entry == table->second.end() ? nullptr : entry->second;
}

QString Tr(std::string_view form, std::string_view id, int language)
{
    const TTranslationEntry *entry = FindTranslation(form, id);
    if (entry == nullptr)
        return QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
    const char *text = TextFor(*entry, language);
    return text ? QString::fromUtf8(text) : QString();
}

QString Tr(std::string_view form, std::string_view id)
{
    return Tr(form, id, gLanguage);
}
