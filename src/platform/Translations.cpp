#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTranslator>

#include <map>
#include <string>

Q_LOGGING_CATEGORY(lcTranslations, "platform.translations")

namespace
{

int gLanguage = LanguageEnglish;
// The language Qt's own texts were last switched to; 0 before the first switch.
int gQtLanguage = 0;
// Owned by the application object, so it goes with it.
QPointer<QTranslator> gQtTranslator;

using TFormTable = std::map<std::string, const TTranslationEntry *, std::less<>>;

// Function-local so that registrars in other translation units may run before this one is
// initialised.
std::map<std::string, TFormTable, std::less<>> &Tables()
{
    static std::map<std::string, TFormTable, std::less<>> tables;
    return tables;
}

std::vector<TTranslationTable> &Registered()
{
    static std::vector<TTranslationTable> registered;
    return registered;
}

const char *QtLanguageCode(int language)
{
    switch (language) {
    case LanguageFrench:
        return "fr";
    case LanguageGerman:
        return "de";
    case LanguageItalian:
        return "it";
    default:
        return nullptr;
    }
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
    if (gQtLanguage != gLanguage && QCoreApplication::instance() != nullptr)
        InstallQtTranslations(gLanguage);
}

bool InstallQtTranslations(int language)
{
    return InstallQtTranslations(language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool InstallQtTranslations(int language, const QString &folder)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    gQtLanguage = language;
    // Whatever happens below, the previous language's texts must not stay.
    delete gQtTranslator.data();
    const char *code = QtLanguageCode(language);
    if (code == nullptr)
        return true;
    auto *translator = new QTranslator(app);
    const QString name = QStringLiteral("qtbase_") + QLatin1String(code);
    if (!translator->load(name, folder)) {
        qCInfo(lcTranslations) << "Qt's own texts stay English:" << name << "not found in"
                               << folder;
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    gQtTranslator = translator;
    return true;
}

void RegisterTranslations(std::string_view form, std::span<const TTranslationEntry> entries)
{
    Registered().push_back({std::string(form), entries});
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

std::vector<TTranslationTable> RegisteredTranslationTables()
{
    return Registered();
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
