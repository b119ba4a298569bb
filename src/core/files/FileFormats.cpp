/*
 * Holds the fixed table of file formats and answers every lookup from it by extension. The text
 * from a file name's last dot onward is compared, in any letter case, against the rows in table
 * order. Dialog wording is chosen per edition and passed through the translations registered here
 * under the TFileFormats context, and filters are built from the rows of the extensions asked for.
 * Names without a known extension fall back to the text kind and an ignored hand-over.
 */
#include "core/files/FileFormats.h"

#include "platform/Translations.h"

#include <QFileInfo>
#include <QStringList>

#include <array>

namespace
{

using kvo::TFileKind;

// Row order matters: lookups return the first match, and FileFormats() exposes this order. ".csv"
// has only a writer and ".txt" has neither.
constexpr std::array<TFileFormat, 7> Formats{{
    {".kvo", TFileKind::Kvo, "DAXO Data Files", "DAXO Data Files", "Data Files", TFormatCodec::Text,
     TFormatCodec::Text, THandOverKind::LoggedData},
    {".tkn", TFileKind::Tkn, "DAXO Mini Binary Files", "Tarvik Binary Files", "Binary Files",
     TFormatCodec::Tarvik, TFormatCodec::Tarvik, THandOverKind::LoggedData},
    {".cir", TFileKind::Cir, "Circuit files", "Circuit files", "Circuit files", TFormatCodec::Text,
     TFormatCodec::Text, THandOverKind::Ignored},
    {".csv", TFileKind::Csv, "Comma delimited", "Comma delimited", "Comma delimited",
     TFormatCodec::None, TFormatCodec::Text, THandOverKind::Ignored},
    {".spl", TFileKind::Kvo, "Split files", "Split files", "Split files", TFormatCodec::GraphLines,
     TFormatCodec::GraphLines, THandOverKind::SplitLines},
    {".ksf", TFileKind::Kvo, "Split files", "Split files", "Split files", TFormatCodec::GraphLines,
     TFormatCodec::GraphLines, THandOverKind::SplitLines},
    {".txt", TFileKind::Kvo, "Text files", "Text files", "Text files", TFormatCodec::None,
     TFormatCodec::None, THandOverKind::Text},
}};

// The type names the file dialogs show, in the interface language; the table above holds the
// English ones, which are the identifiers here.
const TTranslationEntry FormatNames[] = {
    {"DAXO Data Files", "DAXO Data Files", "Fichiers de données DAXO", "DAXO-Datendateien",
     "File dati DAXO"},
    {"DAXO Mini Binary Files", "DAXO Mini Binary Files", "Fichiers binaires DAXO Mini",
     "DAXO-Mini-Binärdateien", "File binari DAXO Mini"},
    {"Tarvik Binary Files", "Tarvik Binary Files", "Fichiers binaires Tarvik",
     "Tarvik-Binärdateien", "File binari Tarvik"},
    {"Data Files", "Data Files", "Fichiers de données", "Datendateien", "File dati"},
    {"Binary Files", "Binary Files", "Fichiers binaires", "Binärdateien", "File binari"},
    {"Circuit files", "Circuit files", "Fichiers de circuit", "Streckendateien",
     "File del circuito"},
    {"Comma delimited", "Comma delimited", "Séparateur virgule", "Kommagetrennt",
     "Delimitato da virgole"},
    {"Split files", "Split files", "Fichiers d'intermédiaires", "Zwischenzeitdateien",
     "File intermedi"},
    {"Text files", "Text files", "Fichiers texte", "Textdateien", "File di testo"},
};
// Registered under the same context that FormatDescription passes to Tr, so the English wording in
// the table is the key that gets looked up.
const TTranslationRegistrar FormatNameRegistrar("TFileFormats", FormatNames);

// Expects the dot: ".KVO" finds the .kvo row, while "kvo" finds nothing.
const TFileFormat *ByExtension(QStringView extension)
{
    for (const TFileFormat &f : Formats) {
        if (extension.compare(QLatin1String(f.Extension), Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

} // namespace

std::span<const TFileFormat> FileFormats()
{
    return Formats;
}

const TFileFormat *FileFormatOf(const QString &fileName)
{
    // Only the name after the last path separator counts, so a dot in a directory is ignored.
    // "run.backup.kvo" yields ".kvo", and "notes" yields nullptr.
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return nullptr;
    return ByExtension(QStringView(name).mid(dot));
}

QString FormatDescription(const TFileFormat &format, int edition)
{
    // Editions 1 and 2 use the drift wording, 3 uses the NESK wording, and 0, 4 or any other value
    // use the plain one.
    const char *text = edition == 1 || edition == 2 ? format.DriftDescription
                       : edition == 3               ? format.NeskDescription
                                                    : format.Description;
    return Tr("TFileFormats", text);
}

QString FileFilter(const std::vector<const char *> &extensions, int edition, bool qtStyle)
{
    QStringList parts;
    for (const char *extension : extensions) {
        const TFileFormat *format = ByExtension(QString::fromLatin1(extension));
        // Extensions not in the table are skipped without notice, so an empty or unknown list
        // gives an empty string.
        if (!format)
            continue;
        const QString pattern = QLatin1Char('*') + QLatin1String(format->Extension);
        QString part =
            FormatDescription(*format, edition) + QStringLiteral(" (") + pattern + QLatin1Char(')');
        // For {".kvo"} in edition 0 this gives "DAXO Data Files (*.kvo)|*.kvo"; in Qt style it
        // gives just "DAXO Data Files (*.kvo)".
        if (!qtStyle)
            part += QLatin1Char('|') + pattern;
        parts << part;
    }
    return parts.join(qtStyle ? QStringLiteral(";;") : QStringLiteral("|"));
}

std::vector<const char *> LoggedDataExtensions(int edition)
{
    if (edition == 1 || edition == 2)
        return {".tkn", ".kvo"};
    return {".kvo", ".tkn"};
}

kvo::TFileKind kvo::FileKindOf(const QString &fileName)
{
    // Only the logged-data rows name a kind of their own; everything else reads as text.
    const TFileFormat *format = FileFormatOf(fileName);
    // ".spl" and ".ksf", which the graph module reads, and unknown names all come back as the text
    // kind. ".tkn", ".cir" and ".csv" return their own kinds.
    return format && format->Reader != TFormatCodec::GraphLines ? format->Kind : TFileKind::Kvo;
}

THandOverKind HandOverKindOf(const QString &fileName)
{
    const TFileFormat *format = FileFormatOf(fileName);
    // Names with an unknown extension or none are ignored on hand-over.
    return format ? format->HandOver : THandOverKind::Ignored;
}
