/*
 * Saves, reads and applies configuration files through the sections registered in TSavedSections.
 * Save keeps only the requested names that CanSave allows, writes the composed lines, and only
 * then calls each written section's Saved callback. ReadHeader parses the header versions, lists
 * the section names the file offers, and records the file name and versions that Apply uses. Apply
 * therefore relies on an earlier ReadHeader: it rereads that file and runs the chosen sections in
 * ApplyOrder. The set-up-mode callback splits the sections: "DAXO Settings" takes part only in
 * set-up mode, and every other section only outside it.
 */
#include "config/ConfigFiles.h"

#include "config/ConfigFormat.h"
#include "config/ConfigTexts.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcConfigFiles, "config.files")

namespace
{
// The one section tied to set-up mode; each mode test below compares names against this value.
const QString DAXOSettings = QStringLiteral("DAXO Settings");
const QString SectionsSaved = QStringLiteral("[Sections Saved]");

// The desktop reader may read other files' headers, so the versions of the file being applied
// are put back after it; the graph runs go before the channel settings that refer to them.
const QStringList &ApplyOrder()
{
    static const QStringList order = {
        QStringLiteral("Desktop Layout"),
        QStringLiteral("Graph Runs"),
        QStringLiteral("Graph Channels / Axis"),
        QStringLiteral("Advanced Graph Settings"),
        QStringLiteral("Report Generator Settings"),
        DAXOSettings,
    };
    return order;
}
} // namespace

const QStringList &ConfigListNames()
{
    static const QStringList names = {
        QStringLiteral("Desktop Layout"),
        QStringLiteral("Graph Channels / Axis"),
        QStringLiteral("Advanced Graph Settings"),
        QStringLiteral("Graph Runs"),
        QStringLiteral("Report Generator Settings"),
        DAXOSettings,
    };
    return names;
}

// Works in two passes: first the chosen names in ConfigListNames order, then each section's body.
// The order of `names` does not matter. Example: names {"Graph Runs", "Desktop Layout"}, both
// registered, give the header, "[Sections Saved]", "Desktop Layout", "Graph Runs", then an empty
// line with the desktop head line and records, then an empty line with the runs head line and
// records.
QStringList ComposeConfigFile(const TSavedSections &sections, const QStringList &names)
{
    QStringList lines{ConfigHeaderLine(), SectionsSaved};
    QList<const TSavedSection *> chosen;
    for (const QString &name : ConfigListNames()) {
        if (!names.contains(name))
            continue;
        if (const TSavedSection *s = sections.Find(name)) {
            lines << name;
            chosen << s;
        }
    }
    for (const TSavedSection *s : chosen) {
        lines << QString() << s->HeadLine;
        // A section without a writer still gets its name in the list and its head line.
        if (s->Save)
            s->Save(lines);
    }
    return lines;
}

QString LoadSection(const TSavedSection &section, const QStringList &fileLines,
                    const TConfigVersions &versions, const QString &fileName, bool *refused)
{
    if (refused)
        *refused = false;
    // VersionPosition counts from 1 into the header's six numbers. Outside 1..6, or with
    // RefusedFrom 0, no refusal happens. Example: position 4 and RefusedFrom 15 with header "hcf
    // 4.2.3.15.3.1" gives versions[3] = 15 ≥ 15, so the section is refused; with 14 in that place
    // it loads.
    const int position = section.VersionPosition;
    if (position >= 1 && position <= 6 && section.RefusedFrom > 0 &&
        versions[position - 1] >= section.RefusedFrom) {
        qCInfo(lcConfigFiles) << "section" << section.ListName << "refused: version"
                              << versions[position - 1];
        if (refused)
            *refused = true;
        // The refusal message is three parts joined by CR LF: the section's own text, or its list
        // name when it has none, then the two fixed lines.
        const QString first = section.RefusalText ? section.RefusalText() : section.ListName;
        return first + QStringLiteral("\r\n") + ConfigText("IDS_FORMAT_NOTRECOGNISED") +
               QStringLiteral("\r\n") + ConfigText("IDS_PLEASEUPGTRADE");
    }
    // A section with no reader counts as loaded: it gives an empty message.
    if (!section.Load)
        return QString();
    return section.Load(fileLines, versions, fileName);
}

TConfigFiles::TConfigFiles(const TSavedSections &sections, std::function<bool()> setupMode)
    : FSections(sections), FSetupMode(std::move(setupMode))
{
}

bool TConfigFiles::CanSave(const QString &listName) const
{
    const TSavedSection *s = FSections.Find(listName);
    // Set-up-only sections can be saved only in set-up mode, and the others only outside it. A
    // missing Available check means the section is available.
    if (!s || s->SetupModeOnly != SetupMode())
        return false;
    return !s->Available || s->Available();
}

bool TConfigFiles::Save(const QString &fileName, const QStringList &names, QString &message)
{
    QStringList chosen;
    for (const QString &name : names) {
        if (CanSave(name))
            chosen << name;
    }
    QString error;
    // FFileName and the Saved callbacks change only after the write has been committed.
    if (!WriteConfigLines(fileName, ComposeConfigFile(FSections, chosen), &error)) {
        qCWarning(lcConfigFiles) << "cannot write" << fileName << error;
        message = ConfigText("IDS_CANTCREATE") + QLatin1Char(' ') + fileName;
        return false;
    }
    FFileName = fileName;
    for (const QString &name : chosen)
        if (const TSavedSection *s = FSections.Find(name); s && s->Saved)
            s->Saved(fileName);
    return true;
}

bool TConfigFiles::ReadHeader(const QString &fileName, QStringList &offered, QString &message)
{
    offered.clear();
    message.clear();
    // The name is recorded before reading, so even after a failed read Apply works on this file.
    FFileName = fileName;
    QString reason;
    const std::optional<QStringList> lines = ReadConfigLines(fileName, &reason);
    if (!lines) {
        // A file that is gone says nothing; one that is no file to read says why.
        if (QFileInfo::exists(fileName))
            message = reason;
        return false;
    }
    // An empty file counts as an invalid one. The current versions are passed in so that a
    // five-number header keeps the sixth number from the previous read.
    const std::optional<TConfigVersions> versions =
        lines->isEmpty() ? std::nullopt : ParseConfigHeader(lines->first(), FVersions);
    if (!versions) {
        message = ConfigText("IDS_INVALID_FILE");
        return false;
    }
    FVersions = *versions;
    // A header with no section list is valid but offers nothing.
    const int start = lines->indexOf(SectionsSaved);
    if (start < 0)
        return true;
    const bool setup = SetupMode();
    // The list ends at the first empty line or at the end of the file. Unknown names, names for
    // the other mode, unregistered sections and repeats are skipped.
    for (int i = start + 1; i < lines->size() && !(*lines)[i].isEmpty(); ++i) {
        const QString &name = (*lines)[i];
        if (!ConfigListNames().contains(name) || (name == DAXOSettings) != setup)
            continue;
        const TSavedSection *s = FSections.Find(name);
        if (s && !offered.contains(name))
            offered << name;
    }
    return true;
}

QStringList TConfigFiles::Apply(const QStringList &names)
{
    QStringList messages;
    FApplyStopped = false;
    // The file is read again here, so edits made since ReadHeader are seen. An unreadable file
    // gives no messages and leaves ApplyStopped false.
    const std::optional<QStringList> lines = ReadConfigLines(FFileName);
    if (!lines)
        return messages;
    // Every section receives this copy, and FVersions is restored from it after each section.
    const TConfigVersions kept = FVersions;
    const bool setup = SetupMode();
    for (const QString &name : ApplyOrder()) {
        if (!names.contains(name) || (name == DAXOSettings) != setup)
            continue;
        const TSavedSection *s = FSections.Find(name);
        if (!s)
            continue;
        bool refused = false;
        const QString message = LoadSection(*s, *lines, kept, FFileName, &refused);
        FVersions = kept;
        if (!message.isEmpty())
            messages << message;
        // Becomes true at the first non-empty message from a section that was not refused, and
        // stays true; the remaining sections still run.
        FApplyStopped = FApplyStopped || (!message.isEmpty() && !refused);
    }
    return messages;
}
