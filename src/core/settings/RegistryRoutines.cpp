/*
 * Implements the settings routines on top of SettingsStore. The three numeric typed calls share
 * one path through WriteValue and the ReadWriteValue template: check the mode, read the store,
 * then handle a missing or misfit value. The string call spells that path out itself because text
 * is never repaired. Raw access first maps a root and path onto a section below the program key
 * through ProgramSection, so every other root or path answers as unopenable. A double is kept as
 * its raw host bytes in a binary value, and every outcome goes through Report to the optional
 * result pointer.
 */
#include "core/settings/RegistryRoutines.h"

#include "platform/SettingsStore.h"

#include <cstring>
#include <optional>

// Stays null until created elsewhere; nothing in this file dereferences it.
TRegistryRoutines *RegistryRoutines = nullptr;

namespace
{

// Writes only when the caller passed a result pointer, so each routine can report without checking
// it.
void Report(TRegistryResult *result, TRegistryResult value)
{
    if (result)
        *result = value;
}

// Mode 0 for every kind: write when the section exists, or create it when asked to.
TRegistryResult WriteValue(QStringView section, QStringView name, bool writeIfMissing,
                           const TSettingValue &value)
{
    // Without writeIfMissing a missing section skips the write and reports Ignored rather than
    // creating the section.
    if (!writeIfMissing && !SettingsStore::SectionExists(section))
        return TRegistryResult::Ignored;
    return SettingsStore::Write(section, name, value) ? TRegistryResult::Done
                                                      : TRegistryResult::Failed;
}

// The numeric kinds: mode 0 writes, mode 1 reads, any other mode does nothing. Decode gives
// the value when the stored kind fits, nothing otherwise; a misfit is repaired by writing the
// default in its place.
template <typename T, typename Decoder>
T ReadWriteValue(QStringView section, QStringView name, bool writeIfMissing, uint8_t mode,
                 T fallback, const TSettingValue &defaultValue, Decoder decode,
                 TRegistryResult *result)
{
    // A write stores defaultValue, which the callers build from the value given, and returns that
    // value unchanged.
    if (mode == RegWrite) {
        Report(result, WriteValue(section, name, writeIfMissing, defaultValue));
        return fallback;
    }
    if (mode != RegRead) {
        Report(result, TRegistryResult::Ignored);
        return fallback;
    }
    const TSettingValue stored = SettingsStore::Read(section, name);
    // A store error returns before the missing check, so an unreadable file never triggers a
    // write.
    if (stored.StoreError) {
        Report(result, TRegistryResult::Failed);
        return fallback;
    }
    if (stored.Kind == TSettingKind::Missing) {
        // This write's result is not checked: the report is Defaulted whether or not storing the
        // default succeeded.
        if (writeIfMissing)
            SettingsStore::Write(section, name, defaultValue);
        Report(result, TRegistryResult::Defaulted);
        return fallback;
    }
    // decode gives nullopt for a kind it does not accept, for example Text under an integer read,
    // which falls through to the repair.
    if (const std::optional<T> value = decode(stored)) {
        Report(result, TRegistryResult::Done);
        return *value;
    }
    // The misfit is overwritten with the default whatever writeIfMissing says, and the write's
    // success is not checked.
    SettingsStore::Write(section, name, defaultValue);
    Report(result, TRegistryResult::WrongKind);
    return fallback;
}

QByteArray DoubleBytes(double value)
{
    // sizeof(double) raw host bytes; the float decoder accepts only a binary value of exactly this
    // length.
    QByteArray bytes(sizeof(double), '\0');
    std::memcpy(bytes.data(), &value, sizeof(double));
    return bytes;
}

std::optional<int32_t> AsInteger(const TSettingValue &v)
{
    // Only an Integer-kind value decodes; Binary or Text stored under an integer name counts as a
    // misfit.
    if (v.Kind == TSettingKind::Integer)
        return v.Integer;
    return std::nullopt;
}

// The section below the program key that a raw path names, or nothing when the path lies
// outside it.
std::optional<QString> ProgramSection(TRegistryRoot root, QStringView path)
{
    // Only CurrentUser maps onto the store; LocalMachine always gives nothing, so raw access
    // treats it as unopenable.
    if (root != TRegistryRoot::CurrentUser)
        return std::nullopt;
    const QStringList key = SettingsStore::SectionComponents(TRegistryRoutines::ProgramKey());
    const QStringList parts = SettingsStore::SectionComponents(path);
    // Each component of the program key must match the path's leading component
    // case-insensitively, so a path ending in "\Options" below the key yields "\Options".
    if (parts.size() < key.size())
        return std::nullopt;
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (parts[i].compare(key[i], Qt::CaseInsensitive) != 0)
            return std::nullopt;
    }
    // The remaining components are rejoined behind a leading backslash; a path equal to the key
    // itself gives just "\".
    return QLatin1Char('\\') + parts.mid(key.size()).join(QLatin1Char('\\'));
}

} // namespace

QString TRegistryRoutines::ProgramKey()
{
    // Built on each call from the store's application title, so section matching always uses the
    // current title.
    return QStringLiteral("\\Software\\Halvern\\") + SettingsStore::ApplicationTitle();
}

void TRegistryRoutines::ReadWriteString(QStringView section, QStringView name, bool writeIfMissing,
                                        uint8_t mode, QString &value, TRegistryResult *result)
{
    // The write stores value as given; no write path changes value.
    if (mode == RegWrite) {
        Report(result, WriteValue(section, name, writeIfMissing, TSettingValue::FromText(value)));
        return;
    }
    if (mode != RegRead) {
        Report(result, TRegistryResult::Ignored);
        return;
    }
    const TSettingValue stored = SettingsStore::Read(section, name);
    if (stored.StoreError) {
        Report(result, TRegistryResult::Failed);
        return;
    }
    switch (stored.Kind) {
    case TSettingKind::Missing:
        if (writeIfMissing)
            SettingsStore::Write(section, name, TSettingValue::FromText(value));
        Report(result, TRegistryResult::Defaulted);
        return;
    case TSettingKind::Text:
        value = stored.Text;
        Report(result, TRegistryResult::Done);
        return;
    default:
        // No repair for text: another kind leaves Value as given and the store untouched.
        Report(result, TRegistryResult::WrongKind);
        return;
    }
}

bool TRegistryRoutines::ReadWriteBool(QStringView section, QStringView name, bool writeIfMissing,
                                      uint8_t mode, bool value, TRegistryResult *result)
{
    // Booleans are stored as integer 0 or 1; any nonzero stored integer reads as true.
    return ReadWriteValue<bool>(
        section, name, writeIfMissing, mode, value, TSettingValue::FromInteger(value ? 1 : 0),
        [](const TSettingValue &v) -> std::optional<bool> {
            if (v.Kind == TSettingKind::Integer)
                return v.Integer != 0;
            return std::nullopt;
        },
        result);
}

double TRegistryRoutines::ReadWriteFloat(QStringView section, QStringView name, bool writeIfMissing,
                                         uint8_t mode, double value, TRegistryResult *result)
{
    return ReadWriteValue<double>(
        section, name, writeIfMissing, mode, value, TSettingValue::FromBinary(DoubleBytes(value)),
        [](const TSettingValue &v) -> std::optional<double> {
            if (v.Kind != TSettingKind::Binary || v.Binary.size() != sizeof(double))
                return std::nullopt;
            double d;
            std::memcpy(&d, v.Binary.constData(), sizeof(double));
            return d;
        },
        result);
}

int32_t TRegistryRoutines::ReadWriteInteger(QStringView section, QStringView name,
                                            bool writeIfMissing, uint8_t mode, int32_t value,
                                            TRegistryResult *result)
{
    // AsInteger is the decoder, returning the stored int32 unchanged.
    return ReadWriteValue<int32_t>(section, name, writeIfMissing, mode, value,
                                   TSettingValue::FromInteger(value), AsInteger, result);
}

bool TRegistryRoutines::KeyMissing(TRegistryRoot root, QStringView path)
{
    const std::optional<QString> section = ProgramSection(root, path);
    // Missing when the path lies outside the program key or its section is absent.
    return !section || !SettingsStore::SectionExists(*section);
}

bool TRegistryRoutines::DeleteSection(QStringView section)
{
    return SettingsStore::DeleteSection(section);
}

bool TRegistryRoutines::DeleteValue(QStringView section, QStringView name)
{
    return SettingsStore::DeleteValue(section, name);
}

bool TRegistryRoutines::AccessValue(TRegistryRoot root, QStringView path, uint8_t mode, int &size,
                                    QString &data, QStringView name)
{
    const std::optional<QString> section = ProgramSection(root, path);
    // Both an unopenable path and a missing section answer false before any read.
    if (!section || !SettingsStore::SectionExists(*section))
        return false;
    // Read in both modes: a write also needs the existing kind.
    const TSettingValue stored = SettingsStore::Read(*section, name);
    if (mode == RegRead) {
        if (stored.Kind == TSettingKind::Missing)
            return false;
        if (stored.Kind == TSettingKind::Text) {
            data = stored.Text;
        } else if (stored.Kind == TSettingKind::Binary) {
            // Binary bytes become Latin-1 characters, one per byte, so size equals data's length;
            // a text read leaves size untouched.
            data = QString::fromLatin1(stored.Binary);
            size = static_cast<int>(stored.Binary.size());
        }
        // Other kinds, such as Integer, leave data and size as they were yet still answer true.
        return true;
    }
    // Any mode other than read writes only over an existing text value: a missing value gives
    // false, another kind gives true without writing.
    if (stored.Kind != TSettingKind::Text)
        return stored.Kind != TSettingKind::Missing;
    return SettingsStore::Write(*section, name, TSettingValue::FromText(data));
}
