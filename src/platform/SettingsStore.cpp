#include "platform/SettingsStore.h"

#include "platform/FileRead.h"
#include "platform/Notifier.h"
#include "platform/SaveFile.h"
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringDecoder>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

Q_LOGGING_CATEGORY(lcSettings, "platform.settings")

namespace
{

const QString DwordPrefix = QStringLiteral("dword:");
const QString HexPrefix = QStringLiteral("hex:");
const QString TextPrefix = QStringLiteral("sz:");

const TTranslationEntry StoreTexts[] = {
    {"IDS_SETTINGSNOTSAVED",
     "The settings could not be saved. Changes made now last until the program closes.",
     "Les réglages n'ont pas pu être enregistrés. Les modifications faites maintenant sont "
     "perdues à la fermeture du programme.",
     "Die Einstellungen konnten nicht gespeichert werden. Änderungen gelten nur bis zum Beenden "
     "des Programms.",
     "Non è stato possibile salvare le impostazioni. Le modifiche fatte ora valgono solo fino "
     "alla chiusura del programma."},
    {"IDS_SETTINGSDAMAGED",
     "The settings file is damaged and cannot be read. The default settings are used.",
     "Le fichier des réglages est endommagé et illisible. Les réglages par défaut sont utilisés.",
     "Die Einstellungsdatei ist beschädigt und nicht lesbar. Es gelten die Standardeinstellungen.",
     "Il file delle impostazioni è danneggiato e illeggibile. Vengono usate le impostazioni "
     "predefinite."},
    {"IDS_SETTINGSSETASIDE", "The damaged file was kept as:",
     "Le fichier endommagé a été gardé "
     "sous le nom :",
     "Die beschädigte Datei wurde aufbewahrt als:", "Il file danneggiato è stato conservato come:"},
    {"IDS_SETTINGSNOTSETASIDE",
     "The damaged file could not be set aside, so nothing is saved over it:",
     "Le fichier endommagé n'a pas pu être mis de côté ; rien n'est enregistré à sa place :",
     "Die beschädigte Datei konnte nicht beiseitegelegt werden; sie wird nicht überschrieben:",
     "Non è stato possibile mettere da parte il file danneggiato; non viene sovrascritto:"},
};
const TTranslationRegistrar StoreRegistrar("TSettingsStore", StoreTexts);

QString StoreText(const char *id)
{
    return Tr("TSettingsStore", id);
}

QString &TitleOverride()
{
    static QString title;
    return title;
}

// ---- Names ---------------------------------------------------------------------------------
// A section component or value name as a hash key. Every comparison of two keys is counted:
// the cost of finding a value is the number of comparisons, which must not grow with the file.
struct TKey {
    QString Text;
    bool operator==(const TKey &other) const
    {
        ++SettingsStore::Statistics().KeyComparisons;
        return Text == other.Text;
    }
};
struct TKeyHash {
    size_t operator()(const TKey &key) const { return qHash(key.Text); }
};
TKey Folded(QStringView name)
{
    return {name.toString().toCaseFolded()};
}

// ---- The tree of sections ------------------------------------------------------------------
// Sections are matched without regard to letter case and keep the spelling they were created
// with; value names are matched exactly, with an index by folded name so that writing a name
// can remove its other-case twins. A node exists only while it or a subsection holds a value.
struct TNode {
    QString Name;
    TNode *Parent = nullptr;
    std::unordered_map<TKey, std::unique_ptr<TNode>, TKeyHash> Children; // by folded name
    std::unordered_map<TKey, QString, TKeyHash> Values;                  // by exact name
    std::unordered_multimap<TKey, QString, TKeyHash> Spellings;          // folded -> exact

    bool Empty() const { return Children.empty() && Values.empty(); }

    TNode *Child(QStringView name) const
    {
        const auto it = Children.find(Folded(name));
        return it == Children.end() ? nullptr : it->second.get();
    }
    TNode &ChildOrNew(const QString &name)
    {
        std::unique_ptr<TNode> &slot = Children[Folded(name)];
        if (!slot) {
            slot = std::make_unique<TNode>();
            slot->Name = name;
            slot->Parent = this;
        }
        return *slot;
    }
    const QString *Value(QStringView name) const
    {
        const auto it = Values.find(TKey{name.toString()});
        return it == Values.end() ? nullptr : &it->second;
    }
    // Removes every spelling of the name but `keep`; true when one was removed.
    bool RemoveSpellings(QStringView name, const QString *keep)
    {
        const TKey folded = Folded(name);
        bool removed = false;
        auto [first, last] = Spellings.equal_range(folded);
        for (auto it = first; it != last;) {
            if (keep && it->second == *keep) {
                ++it;
                continue;
            }
            Values.erase(TKey{it->second});
            it = Spellings.erase(it);
            removed = true;
        }
        return removed;
    }
    // False when the value was there already, as it is.
    bool SetValue(const QString &name, const QString &stored)
    {
        const bool twins = RemoveSpellings(name, &name);
        const QString *old = Value(name);
        if (old && *old == stored)
            return twins;
        auto [it, added] = Values.insert_or_assign(TKey{name}, stored);
        if (added)
            Spellings.emplace(Folded(name), name);
        return true;
    }
};

// Drops the node and every ancestor left without values.
void Prune(TNode *node)
{
    while (node && node->Parent && node->Empty()) {
        TNode *parent = node->Parent;
        parent->Children.erase(Folded(node->Name));
        node = parent;
    }
}

// ---- The file's notation -------------------------------------------------------------------
// The file is an INI file in the notation Qt's settings classes write, so files written by
// earlier versions read the same. Names carry two layers of escapes: '%' and '/' inside a name
// as "%25" and "%2F" (a '/' would split it), then the INI layer's escapes of anything but
// letters, digits, '_', '-' and '.' as "%XX" or "%UXXXX".
QString EscapeName(QStringView name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == QLatin1Char('%'))
            out += QLatin1String("%25");
        else if (c == QLatin1Char('/'))
            out += QLatin1String("%2F");
        else
            out += c;
    }
    return out;
}

QString UnescapeName(QStringView stored)
{
    if (!stored.contains(QLatin1Char('%')))
        return stored.toString();
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored[i] == QLatin1Char('%') && i + 2 < stored.size()) {
            const QStringView code = stored.mid(i + 1, 2);
            if (code == u"25" || code == u"2F") {
                out += code == u"25" ? QLatin1Char('%') : QLatin1Char('/');
                i += 2;
                continue;
            }
        }
        out += stored[i];
    }
    return out;
}

bool PlainKeyChar(char16_t u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '-' || u == '.';
}

void AppendHex(QString &out, uint value, int digits)
{
    static const char Digits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += QLatin1Char(Digits[(value >> shift) & 0xF]);
}

QString IniEscapeKey(QStringView key)
{
    if (std::all_of(key.begin(), key.end(), [](QChar c) { return PlainKeyChar(c.unicode()); }))
        return key.toString();
    QString out;
    out.reserve(key.size() + 8);
    for (QChar c : key) {
        const char16_t u = c.unicode();
        if (PlainKeyChar(u)) {
            out += c;
        } else if (u <= 0xFF) {
            out += QLatin1Char('%');
            AppendHex(out, u, 2);
        } else {
            out += QLatin1String("%U");
            AppendHex(out, u, 4);
        }
    }
    return out;
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The INI layer undone; '\' separates components, as '/' does.
QString IniUnescapeKey(QStringView key)
{
    if (!key.contains(QLatin1Char('%')) && !key.contains(QLatin1Char('\\')))
        return key.toString();
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key[i];
        if (c == QLatin1Char('\\')) {
            out += QLatin1Char('/');
        } else if (c == QLatin1Char('%') && i + 5 < key.size() && key[i + 1] == QLatin1Char('U') &&
                   HexValue(key[i + 2]) >= 0 && HexValue(key[i + 3]) >= 0 &&
                   HexValue(key[i + 4]) >= 0 && HexValue(key[i + 5]) >= 0) {
            out += QChar(char16_t((HexValue(key[i + 2]) << 12) | (HexValue(key[i + 3]) << 8) |
                                  (HexValue(key[i + 4]) << 4) | HexValue(key[i + 5])));
            i += 5;
        } else if (c == QLatin1Char('%') && i + 2 < key.size() && HexValue(key[i + 1]) >= 0 &&
                   HexValue(key[i + 2]) >= 0) {
            out += QChar(char16_t((HexValue(key[i + 1]) << 4) | HexValue(key[i + 2])));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The reader trims every Unicode blank around a line and a value, so a text that begins or
// ends with one (a no-break space, an ideographic space, U+0085) goes in quotes.
bool BlankAtAnEnd(const QString &text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

QString IniEscapeValue(const QString &text)
{
    // Most values ("dword:...", plain words) need nothing.
    const bool plain =
        !text.startsWith(QLatin1Char('@')) && !BlankAtAnEnd(text) &&
        std::all_of(text.begin(), text.end(), [](QChar c) {
            const char16_t u = c.unicode();
            return u > 0x1F && u != ';' && u != ',' && u != '=' && u != '"' && u != '\\';
        });
    if (plain)
        return text;
    QString out;
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    // A leading '@' marks the notation's typed values; a text of ours that starts with one
    // doubles it.
    if (text.startsWith(QLatin1Char('@')))
        out += QLatin1Char('@');
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ';' || u == ',' || u == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && HexValue(c) >= 0) {
            out += QStringLiteral("\\x") + QString::number(uint(u), 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (u) {
        case 0:
            out += QLatin1String("\\0");
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += QLatin1String("\\a");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\v':
            out += QLatin1String("\\v");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        default:
            if (u <= 0x1F) {
                out += QStringLiteral("\\x") + QString::number(uint(u), 16);
                escapeNextIfDigit = true;
            } else {
                out += c;
            }
        }
    }
    if (needsQuotes || BlankAtAnEnd(out))
        out = QLatin1Char('"') + out + QLatin1Char('"');
    return out;
}

// A value as the notation reads it: quotes group, backslash escapes, an unquoted ',' separates
// list items (joined back with ','), an unquoted ';' starts a comment, and unquoted blanks
// around items do not count.
QString IniUnescapeValue(QStringView raw)
{
    // No quotes, escapes, comments, or blanks a list would drop: the text as it stands.
    const bool plain = !raw.startsWith(QLatin1Char('@')) &&
                       std::none_of(raw.begin(), raw.end(),
                                    [](QChar c) {
                                        const char16_t u = c.unicode();
                                        return u == '"' || u == '\\' || u == ';';
                                    }) &&
                       (!raw.contains(QLatin1Char(',')) ||
                        std::none_of(raw.begin(), raw.end(), [](QChar c) { return c.isSpace(); }));
    if (plain)
        return raw.toString();
    QStringList items;
    QString current;
    qsizetype significant = 0; // length of `current` up to its last character that counts
    bool inQuotes = false;
    auto finishItem = [&] {
        current.truncate(significant);
        items.append(current);
        current.clear();
        significant = 0;
    };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            significant = current.size();
            continue;
        }
        if (!inQuotes && c == QLatin1Char(';'))
            break;
        if (!inQuotes && c == QLatin1Char(',')) {
            finishItem();
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (++i >= raw.size())
                break;
            const QChar e = raw[i];
            switch (e.unicode()) {
            case 'a':
                current += QLatin1Char('\a');
                break;
            case 'b':
                current += QLatin1Char('\b');
                break;
            case 'f':
                current += QLatin1Char('\f');
                break;
            case 'n':
                current += QLatin1Char('\n');
                break;
            case 'r':
                current += QLatin1Char('\r');
                break;
            case 't':
                current += QLatin1Char('\t');
                break;
            case 'v':
                current += QLatin1Char('\v');
                break;
            case 'x': {
                uint code = 0;
                while (i + 1 < raw.size() && HexValue(raw[i + 1]) >= 0)
                    code = ((code << 4) | uint(HexValue(raw[++i]))) & 0xFFFF;
                current += QChar(char16_t(code));
                break;
            }
            default:
                if (e >= QLatin1Char('0') && e <= QLatin1Char('7')) {
                    uint code = uint(e.unicode() - '0');
                    while (i + 1 < raw.size() && raw[i + 1] >= QLatin1Char('0') &&
                           raw[i + 1] <= QLatin1Char('7'))
                        code = ((code << 3) | uint(raw[++i].unicode() - '0')) & 0xFFFF;
                    current += QChar(char16_t(code));
                } else {
                    current += e; // \" \' \? \\ and anything else as itself
                }
            }
            significant = current.size();
            continue;
        }
        if (!inQuotes && c.isSpace() && significant == current.size() && current.isEmpty())
            continue; // blanks before an item
        current += c;
        if (inQuotes || !c.isSpace())
            significant = current.size();
    }
    finishItem();
    QString text = items.join(QLatin1Char(','));
    if (text.startsWith(QLatin1String("@@")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("@String(")) && text.endsWith(QLatin1Char(')')))
        text = text.mid(8, text.size() - 9);
    return text;
}

// A section header's or key's components as the program names them.
QStringList NameComponents(QStringView escaped)
{
    const QString unescaped = IniUnescapeKey(escaped);
    QStringList parts;
    for (QStringView part : QStringView(unescaped).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(UnescapeName(part));
    return parts;
}

// Deeper than any section the program uses, and than the registry allowed; a file that nests
// further is not ours.
constexpr qsizetype MaxDepth = 512;

// Parses the whole file into `root`; false when it is not a settings file at all.
bool Parse(const QByteArray &bytes, TNode &root)
{
    if (bytes.contains('\0'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    TNode *section = &root;
    const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // A line ending in an unpaired backslash goes on in the next; each piece is looked at
        // once, so a file of continued lines reads in one pass.
        QString line;
        for (;;) {
            QStringView piece = lines[n];
            while (piece.endsWith(QLatin1Char('\r')))
                piece.chop(1);
            qsizetype backslashes = 0;
            while (backslashes < piece.size() &&
                   piece[piece.size() - 1 - backslashes] == QLatin1Char('\\'))
                ++backslashes;
            if (backslashes % 2 == 0 || n + 1 >= lines.size()) {
                line += piece;
                break;
            }
            line += piece.chopped(1);
            ++n;
        }
        const QStringView trimmed = QStringView(line).trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
            trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            if (!trimmed.endsWith(QLatin1Char(']')))
                return false;
            const QStringView header = trimmed.mid(1, trimmed.size() - 2).trimmed();
            section = &root;
            if (header.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                continue;
            const QStringList parts =
                header.compare(QLatin1String("%General"), Qt::CaseInsensitive) == 0
                    ? QStringList{QStringLiteral("General")}
                    : NameComponents(header);
            if (parts.size() > MaxDepth)
                return false;
            for (const QString &part : parts)
                section = &section->ChildOrNew(part);
            continue;
        }
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return false;
        QStringList path = NameComponents(trimmed.left(equals).trimmed());
        if (path.isEmpty())
            return false;
        if (path.size() > MaxDepth)
            return false;
        const QString name = path.takeLast();
        TNode *node = section;
        for (const QString &part : path)
            node = &node->ChildOrNew(part);
        node->SetValue(name, IniUnescapeValue(trimmed.mid(equals + 1).trimmed()));
    }
    // Headers with nothing under them leave empty leaves behind; dropping a leaf may leave its
    // parent empty in turn, which Prune follows up.
    std::vector<TNode *> stack{&root};
    std::vector<TNode *> emptyLeaves;
    while (!stack.empty()) {
        TNode *node = stack.back();
        stack.pop_back();
        if (node->Empty())
            emptyLeaves.push_back(node);
        for (auto &child : node->Children)
            stack.push_back(child.second.get());
    }
    for (TNode *leaf : emptyLeaves)
        Prune(leaf);
    return true;
}

template <typename Map> std::vector<QString> SortedNames(const Map &map)
{
    std::vector<QString> names;
    names.reserve(map.size());
    for (const auto &entry : map)
        names.push_back(entry.first.Text);
    std::sort(names.begin(), names.end());
    return names;
}

void WriteSection(const TNode &node, const QString &header, QString &out)
{
    if (!node.Values.empty()) {
        // Values directly in the file's root go in the notation's "General" section.
        out += QLatin1Char('[') + (header.isEmpty() ? QStringLiteral("General") : header) +
               QLatin1String("]\n");
        for (const QString &name : SortedNames(node.Values))
            out += IniEscapeKey(EscapeName(name)) + QLatin1Char('=') +
                   IniEscapeValue(*node.Value(name)) + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    std::vector<const TNode *> children;
    for (const auto &child : node.Children)
        children.push_back(child.second.get());
    std::sort(children.begin(), children.end(),
              [](const TNode *a, const TNode *b) { return a->Name < b->Name; });
    for (const TNode *child : children) {
        QString component = IniEscapeKey(EscapeName(child->Name));
        if (node.Parent == nullptr && child->Name == QLatin1String("General"))
            component = QStringLiteral("%General");
        WriteSection(*child, header.isEmpty() ? component : header + QLatin1Char('\\') + component,
                     out);
    }
}

QByteArray Serialise(const TNode &root)
{
    QString out;
    WriteSection(root, QString(), out);
    return out.toUtf8();
}

// ---- The file ------------------------------------------------------------------------------
struct TStamp {
    bool Exists = false;
    bool Regular = false;
    qint64 Size = 0;
    qint64 Seconds = 0, Nanoseconds = 0;
    quint64 Device = 0, Inode = 0;
    bool operator==(const TStamp &) const = default;
};

TStamp StampOf(const QString &path)
{
    struct stat st {
    };
    TStamp s;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.Exists = true;
    s.Regular = S_ISREG(st.st_mode);
    s.Size = st.st_size;
    s.Seconds = st.st_mtim.tv_sec;
    s.Nanoseconds = st.st_mtim.tv_nsec;
    s.Device = st.st_dev;
    s.Inode = st.st_ino;
    return s;
}

// The settings of one file, held for the whole session. Every operation first checks the
// file's stamp (one stat call) and reads it again only when it changed on disk; lookups then
// cost a few hash probes whatever the file's size. Changes not yet written (inside a batch, or
// after a failed write) stay in memory and take precedence over the disk.
class TStore
{
public:
    // Brings the held settings up to date with the file named by the application title.
    void Refresh()
    {
        const QString path = SettingsStore::FilePath();
        if (path != FPath) {
            if (FDirty)
                Save();
            FPath = path;
            FLoaded = false;
            FDirty = false;
            FWriteFailureReported = false;
            FUnreadableReported = false;
        }
        if (FDirty)
            return;
        const TStamp stamp = StampOf(FPath);
        if (FLoaded && stamp == FStamp)
            return;
        Load(stamp);
    }

    bool Readable() const { return FReadable; }
    TNode &Root() { return FRoot; }

    // The section's node, or null when it holds nothing.
    TNode *Find(QStringView section)
    {
        TNode *node = &FRoot;
        for (QStringView part : section.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
            node = node->Child(part);
            if (!node)
                return nullptr;
        }
        return node;
    }
    TNode &FindOrCreate(QStringView section)
    {
        TNode *node = &FRoot;
        for (QStringView part : section.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
            node = &node->ChildOrNew(part.toString());
        return *node;
    }

    // A change was made to the held settings: written now outside a batch.
    bool Changed(bool inBatch)
    {
        FDirty = true;
        return inBatch ? true : Save();
    }

    // False also with nothing to write when the file cannot be read: it cannot be written.
    bool Save()
    {
        if (!FDirty)
            return FReadable;
        QString reason;
        if (!FReadable)
            reason = QStringLiteral("the file cannot be read");
        else if (FKeepOff)
            reason = QStringLiteral("a damaged file is in the way");
        else if (Write(reason)) {
            FDirty = false;
            FWriteFailureReported = false;
            return true;
        }
        qCWarning(lcSettings).noquote() << "settings not saved to" << FPath << ":" << reason;
        if (!FWriteFailureReported) {
            FWriteFailureReported = true;
            Notifier().ShowWarning(StoreText("IDS_SETTINGSNOTSAVED") + QLatin1Char('\n') + FPath +
                                   QLatin1Char('\n') + reason);
        }
        return false;
    }

private:
    bool Write(QString &reason)
    {
        QDir().mkpath(QFileInfo(FPath).absolutePath());
        TSaveFile file(FPath);
        // Unbuffered, so that a short write (a full disk, a file-size limit) shows in what
        // write() answers: a buffered flush has been seen to take one for success.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            reason = file.errorString();
            return false;
        }
        const QByteArray bytes = Serialise(FRoot);
        errno = 0;
        if (file.write(bytes) != bytes.size()) {
            // The system's reason is that of the write that stopped short.
            reason = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
            file.cancelWriting();
            return false;
        }
        if (!file.commit()) {
            reason = file.errorString();
            return false;
        }
        FStamp = StampOf(FPath);
        qCDebug(lcSettings).noquote() << "settings written:" << FPath << bytes.size() << "bytes";
        return true;
    }

    void Load(const TStamp &stamp)
    {
        FRoot = TNode();
        FLoaded = true;
        FStamp = stamp;
        FReadable = true;
        FKeepOff = false;
        ++SettingsStore::Statistics().FileLoads;
        if (!stamp.Exists)
            return;
        // A settings file is a few kilobytes; far beyond that it is not one to hold in memory.
        const TFileBytes read = ReadFileBounded(FPath, qint64(64) << 20);
        if (!read.Ok()) {
            FReadable = false;
            if (!FUnreadableReported) {
                FUnreadableReported = true;
                qCWarning(lcSettings).noquote()
                    << "settings file cannot be read:" << read.Message(FPath);
            }
            return;
        }
        const QByteArray &bytes = read.Bytes;
        qCDebug(lcSettings).noquote() << "settings read:" << FPath << bytes.size() << "bytes";
        if (Parse(bytes, FRoot))
            return;
        FRoot = TNode();
        SetAside();
    }

    // A file that is not a settings file is kept under another name, so that the defaults
    // about to be written do not destroy what someone may still want to look at.
    void SetAside()
    {
        QString target = FPath + QStringLiteral(".damaged");
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = FPath + QStringLiteral(".damaged-%1").arg(n);
        QString text = StoreText("IDS_SETTINGSDAMAGED") + QLatin1Char('\n');
        QFile file(FPath);
        if (file.rename(target)) {
            qCWarning(lcSettings).noquote() << "damaged settings file set aside as" << target;
            text += StoreText("IDS_SETTINGSSETASIDE") + QLatin1Char('\n') + target;
            FStamp = StampOf(FPath);
        } else {
            qCWarning(lcSettings).noquote()
                << "damaged settings file cannot be set aside:" << FPath << file.errorString();
            text += StoreText("IDS_SETTINGSNOTSETASIDE") + QLatin1Char('\n') + FPath +
                    QLatin1Char('\n') + file.errorString();
            FKeepOff = true;
        }
        Notifier().ShowWarning(text);
    }

    QString FPath;
    TStamp FStamp;
    TNode FRoot;
    bool FLoaded = false;
    bool FReadable = true;
    bool FDirty = false;
    bool FKeepOff = false; // a damaged file could not be set aside: never written over
    bool FWriteFailureReported = false;
    bool FUnreadableReported = false;
};

TStore &Store()
{
    static TStore store;
    return store;
}

int BatchDepth = 0;

// The store, up to date; null when the file cannot be read.
TStore *Ready()
{
    TStore &store = Store();
    store.Refresh();
    return store.Readable() ? &store : nullptr;
}

} // namespace

TSettingValue TSettingValue::FromText(const QString &text)
{
    TSettingValue v;
    v.Kind = TSettingKind::Text;
    v.Text = text;
    return v;
}

TSettingValue TSettingValue::FromInteger(int32_t value)
{
    TSettingValue v;
    v.Kind = TSettingKind::Integer;
    v.Integer = value;
    return v;
}

TSettingValue TSettingValue::FromBinary(const QByteArray &bytes)
{
    TSettingValue v;
    v.Kind = TSettingKind::Binary;
    v.Binary = bytes;
    return v;
}

QString TSettingValue::Encode() const
{
    switch (Kind) {
    case TSettingKind::Integer:
        return DwordPrefix +
               QStringLiteral("%1").arg(static_cast<uint32_t>(Integer), 8, 16, QLatin1Char('0'));
    case TSettingKind::Binary:
        return HexPrefix + QString::fromLatin1(Binary.toHex(','));
    case TSettingKind::Text:
        if (Text.startsWith(DwordPrefix) || Text.startsWith(HexPrefix) ||
            Text.startsWith(TextPrefix))
            return TextPrefix + Text;
        return Text;
    case TSettingKind::Missing:
        break;
    }
    return QString();
}

TSettingValue TSettingValue::Decode(const QString &stored)
{
    if (stored.startsWith(TextPrefix))
        return FromText(stored.mid(TextPrefix.size()));
    if (stored.startsWith(DwordPrefix)) {
        const QStringView digits = QStringView(stored).mid(DwordPrefix.size());
        bool ok = false;
        const uint value = digits.toUInt(&ok, 16);
        if (ok && digits.size() == 8)
            return FromInteger(static_cast<int32_t>(value));
        return FromText(stored);
    }
    if (stored.startsWith(HexPrefix)) {
        const QStringView hex = QStringView(stored).mid(HexPrefix.size());
        QByteArray bytes;
        bool ok = true;
        if (!hex.isEmpty()) {
            for (QStringView part : hex.split(QLatin1Char(','))) {
                bool partOk = false;
                const uint byte = part.toUInt(&partOk, 16);
                if (!partOk || part.size() != 2) {
                    ok = false;
                    break;
                }
                bytes.append(static_cast<char>(byte));
            }
        }
        return ok ? FromBinary(bytes) : FromText(stored);
    }
    return FromText(stored);
}

namespace SettingsStore
{

TStatistics &Statistics()
{
    static TStatistics statistics;
    return statistics;
}

QString ApplicationTitle()
{
    return TitleOverride().isEmpty() ? QCoreApplication::applicationName() : TitleOverride();
}

void SetApplicationTitle(const QString &title)
{
    TitleOverride() = title;
}

QString FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Halvern/") + ApplicationTitle() + QStringLiteral(".ini");
}

QStringList SectionComponents(QStringView section)
{
    QStringList parts;
    for (QStringView part : section.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts.append(part.toString());
    return parts;
}

bool SectionExists(QStringView section)
{
    TStore *store = Ready();
    return store && store->Find(section) != nullptr;
}

QStringList ValueNames(QStringView section)
{
    TStore *store = Ready();
    const TNode *node = store ? store->Find(section) : nullptr;
    if (!node)
        return {};
    QStringList names;
    for (const auto &entry : node->Values)
        names.append(entry.first.Text);
    names.sort(); // in a fixed order, as the file lists them
    return names;
}

TSettingValue Read(QStringView section, QStringView name)
{
    TStore *store = Ready();
    if (!store) {
        TSettingValue failed;
        failed.StoreError = true;
        return failed;
    }
    const TNode *node = store->Find(section);
    const QString *stored = node ? node->Value(name) : nullptr;
    return stored ? TSettingValue::Decode(*stored) : TSettingValue();
}

bool Write(QStringView section, QStringView name, const TSettingValue &value)
{
    if (value.Kind == TSettingKind::Missing || name.isEmpty())
        return false;
    TStore *store = Ready();
    if (!store)
        return false;
    // Writing what is there already changes nothing, and costs no rewrite of the file.
    if (!store->FindOrCreate(section).SetValue(name.toString(), value.Encode()))
        return true;
    return store->Changed(BatchDepth > 0);
}

bool DeleteSection(QStringView section)
{
    TStore *store = Ready();
    TNode *node = store ? store->Find(section) : nullptr;
    if (!node || !node->Parent)
        return false;
    TNode *parent = node->Parent;
    parent->Children.erase(Folded(node->Name));
    Prune(parent);
    return store->Changed(BatchDepth > 0);
}

bool DeleteValue(QStringView section, QStringView name)
{
    TStore *store = Ready();
    TNode *node = store ? store->Find(section) : nullptr;
    // As in the registry, a value is one value whatever the letter case of its name: deleting
    // it by another spelling deletes it.
    if (!node || !node->RemoveSpellings(name, nullptr))
        return false;
    Prune(node);
    return store->Changed(BatchDepth > 0);
}

TBatch::TBatch()
{
    ++BatchDepth;
}

TBatch::~TBatch()
{
    if (--BatchDepth == 0)
        Flush();
}

bool Flush()
{
    return Store().Save();
}

} // namespace SettingsStore
