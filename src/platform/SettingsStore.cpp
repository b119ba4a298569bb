#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcSettings, "platform.settings")

namespace
{

const QString DwordPrefix = QStringLiteral("dword:");
const QString HexPrefix = QStringLiteral("hex:");
const QString TextPrefix = QStringLiteral("sz:");

QString &TitleOverride()
{
    static QString title;
    return title;
}

bool ReadableStatus(const QSettings &settings)
{
    if (settings.status() == QSettings::NoError)
        return true;
    qCWarning(lcSettings) << "settings file cannot be read:" << settings.fileName();
    return false;
}

// QSettings splits every key at '/', where the registry allows it inside a name. A '/' in a
// section component or value name is therefore kept as "%2F", and '%' as "%25" so that the
// form stays unambiguous.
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

// The stored text of a key. QSettings reads an unquoted value with commas as a list, which is
// how a binary value looks when the file is edited by hand in the notation it documents.
QString StoredText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// The group path of a section: existing components in the spelling they were created with,
// new ones as given. Empty for the root.
QString ResolveGroup(QSettings &settings, QStringView section)
{
    QString path;
    bool existing = true;
    for (const QString &raw : SettingsStore::SectionComponents(section)) {
        const QString component = EscapeName(raw);
        QString chosen = component;
        if (existing) {
            settings.beginGroup(path);
            const QStringList groups = settings.childGroups();
            settings.endGroup();
            existing = false;
            for (const QString &group : groups) {
                if (group.compare(component, Qt::CaseInsensitive) == 0) {
                    chosen = group;
                    existing = true;
                    break;
                }
            }
        }
        path += path.isEmpty() ? chosen : QLatin1Char('/') + chosen;
    }
    return path;
}

bool GroupExists(QSettings &settings, const QString &group)
{
    if (group.isEmpty())
        return true;
    settings.beginGroup(group);
    const bool exists = !settings.allKeys().isEmpty();
    settings.endGroup();
    return exists;
}

// The key of a value name (given as the program spells it) in a resolved group.
QString KeyOf(const QString &group, QStringView name)
{
    const QString key = EscapeName(name);
    return group.isEmpty() ? key : group + QLatin1Char('/') + key;
}

// Whether the group holds a value under exactly this name.
bool HasValue(QSettings &settings, const QString &group, QStringView name)
{
    settings.beginGroup(group);
    const bool present = settings.childKeys().contains(EscapeName(name), Qt::CaseSensitive);
    settings.endGroup();
    return present;
}

bool Synced(QSettings &settings)
{
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    qCWarning(lcSettings) << "settings file cannot be written:" << settings.fileName();
    return false;
}

// Inside a batch every operation works on one long-lived QSettings whose changes stay in memory;
// the outermost batch's end writes them to the file once. Outside a batch each operation opens
// the file and a change is written before the operation returns.
int BatchDepth = 0;
std::unique_ptr<QSettings> &Held()
{
    static std::unique_ptr<QSettings> held;
    return held;
}

// The settings object one operation works on, and how its changes reach the file.
class TAccess
{
public:
    TAccess()
    {
        const QString path = SettingsStore::FilePath();
        if (BatchDepth == 0) {
            FOwn.emplace(path, QSettings::IniFormat);
            FSettings = &*FOwn;
            return;
        }
        std::unique_ptr<QSettings> &held = Held();
        // The file changes when the application title does; the old one gets its changes first.
        if (held && held->fileName() != path) {
            Synced(*held);
            held.reset();
        }
        if (!held)
            held = std::make_unique<QSettings>(path, QSettings::IniFormat);
        FSettings = held.get();
    }

    QSettings &Settings() { return *FSettings; }

    // Outside a batch the change is written now; inside, at the end of the batch.
    bool Commit() { return FOwn ? Synced(*FOwn) : FSettings->status() == QSettings::NoError; }

private:
    std::optional<QSettings> FOwn;
    QSettings *FSettings = nullptr;
};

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
    TAccess access;
    QSettings &settings = access.Settings();
    if (!ReadableStatus(settings))
        return false;
    return GroupExists(settings, ResolveGroup(settings, section));
}

QStringList ValueNames(QStringView section)
{
    TAccess access;
    QSettings &settings = access.Settings();
    if (!ReadableStatus(settings))
        return {};
    const QString group = ResolveGroup(settings, section);
    settings.beginGroup(group);
    QStringList names;
    for (const QString &key : settings.childKeys())
        names.append(UnescapeName(key));
    settings.endGroup();
    return names;
}

TSettingValue Read(QStringView section, QStringView name)
{
    TAccess access;
    QSettings &settings = access.Settings();
    if (!ReadableStatus(settings)) {
        TSettingValue failed;
        failed.StoreError = true;
        return failed;
    }
    const QString group = ResolveGroup(settings, section);
    if (!HasValue(settings, group, name))
        return {};
    return TSettingValue::Decode(StoredText(settings.value(KeyOf(group, name))));
}

bool Write(QStringView section, QStringView name, const TSettingValue &value)
{
    if (value.Kind == TSettingKind::Missing || name.isEmpty())
        return false;
    TAccess access;
    QSettings &settings = access.Settings();
    if (!ReadableStatus(settings))
        return false;
    const QString group = ResolveGroup(settings, section);
    settings.beginGroup(group);
    const QStringList names = settings.childKeys();
    settings.endGroup();
    const QString key = EscapeName(name);
    for (const QString &existing : names) {
        if (existing != key && existing.compare(key, Qt::CaseInsensitive) == 0)
            settings.remove(group.isEmpty() ? existing : group + QLatin1Char('/') + existing);
    }
    settings.setValue(KeyOf(group, name), value.Encode());
    return access.Commit();
}

bool DeleteSection(QStringView section)
{
    TAccess access;
    QSettings &settings = access.Settings();
    if (!ReadableStatus(settings))
        return false;
    const QString group = ResolveGroup(settings, section);
    if (group.isEmpty() || !GroupExists(settings, group))
        return false;
    settings.remove(group);
    return access.Commit();
}

bool DeleteValue(QStringView section, QStringView name)
{
    TAccess access;
    QSettings &settings = access.Settings();
    if (!ReadableStatus(settings))
        return false;
    const QString group = ResolveGroup(settings, section);
    if (!GroupExists(settings, group))
        return false;
    // As in the registry, a value is one value whatever the letter case of its name: deleting
    // it by another spelling deletes it.
    settings.beginGroup(group);
    const QStringList names = settings.childKeys();
    settings.endGroup();
    const QString key = EscapeName(name);
    bool found = false;
    for (const QString &existing : names) {
        if (existing.compare(key, Qt::CaseInsensitive) == 0) {
            settings.remove(group.isEmpty() ? existing : group + QLatin1Char('/') + existing);
            found = true;
        }
    }
    return found && access.Commit();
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
    std::unique_ptr<QSettings> &held = Held();
    if (!held)
        return true;
    const bool written = Synced(*held);
    // Dropped so that the next operation sees the file as it is now, edits from outside included.
    if (BatchDepth == 0)
        held.reset();
    return written;
}

} // namespace SettingsStore
