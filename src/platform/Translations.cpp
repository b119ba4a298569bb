#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTranslator>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

Q_LOGGING_CATEGORY(lcTranslations, "platform.translations")

namespace
{

int gLanguage = LanguageEnglish;
// The language Qt's own texts were last switched to; 0 before the first switch.
int gQtLanguage = 0;
// Owned by the application object, so it goes with it.
QPointer<QTranslator> gQtTranslator;

// A form's texts: its registered tables, and the index of their identifiers, made at the form's
// first look-up. Indexing every table as it registered cost each start thousands of
// allocations before main(), for the few forms a start shows.
struct TForm {
    std::vector<std::span<const TTranslationEntry>> Tables;
    std::map<std::string_view, const TTranslationEntry *, std::less<>> Index;
    std::atomic<bool> Indexed{false};
};

void IndexTable(TForm &form, std::span<const TTranslationEntry> entries)
{
    for (const TTranslationEntry &entry : entries) {
        if (entry.Id != nullptr)
            form.Index.insert_or_assign(std::string_view(entry.Id), &entry);
    }
}

// Function-local so that registrars in other translation units may run before this one is
// initialised.
std::map<std::string, TForm, std::less<>> &Forms()
{
    static std::map<std::string, TForm, std::less<>> forms;
    return forms;
}

// Texts are looked up from worker threads too; a form is indexed once.
std::mutex &IndexMutex()
{
    static std::mutex mutex;
    return mutex;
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
    auto &forms = Forms();
    auto it = forms.find(form);
    if (it == forms.end())
        it = forms.emplace(std::piecewise_construct, std::forward_as_tuple(form),
                           std::forward_as_tuple())
                 .first;
    TForm &f = it->second;
    const std::lock_guard lock(IndexMutex());
    f.Tables.push_back(entries);
    if (f.Indexed.load(std::memory_order_relaxed))
        IndexTable(f, entries);
}

const TTranslationEntry *FindTranslation(std::string_view form, std::string_view id)
{
    auto &forms = Forms();
    const auto it = forms.find(form);
    if (it == forms.end())
        return nullptr;
    TForm &f = it->second;
    if (!f.Indexed.load(std::memory_order_acquire)) {
        const std::lock_guard lock(IndexMutex());
        if (!f.Indexed.load(std::memory_order_relaxed)) {
            // In registration order: an identifier registered again takes the later texts.
            for (const std::span<const TTranslationEntry> &table : f.Tables)
                IndexTable(f, table);
            f.Indexed.store(true, std::memory_order_release);
        }
    }
    const auto entry = f.Index.find(id);
    return entry == f.Index.end() ? nullptr : entry->second;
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
