#pragma once
// Saving and loading configuration files through the sections the subsystems registered.
// The dialog is a thin view over this: it picks the file and the sections, this composes the
// file, reads its header and applies the chosen sections in their order, and answers with
// the messages to show.
//
// Outside a logger set-up only the five desktop, graph and report-generator sections take
// part; during a set-up only the logger's own settings ("DAXO Settings").
#include "seams/SavedSections.h"

#include <QString>
#include <QStringList>

#include <functional>

// The six list names, in the order they are listed and written.
const QStringList &ConfigListNames();

// The header, "[Sections Saved]", the names and each named section (empty line, head line,
// records), in list order; names without a registered section are left out.
QStringList ComposeConfigFile(const TSavedSections &sections, const QStringList &names);

// Runs one section's reader on the lines of `fileName`, or refuses it by its version: the answer
// is the message to show (empty when it loaded); `refused` tells a refusal by version from a
// reader that stopped.
QString LoadSection(const TSavedSection &section, const QStringList &fileLines,
                    const TConfigVersions &versions, const QString &fileName,
                    bool *refused = nullptr);

class TConfigFiles
{
public:
    TConfigFiles(const TSavedSections &sections, std::function<bool()> setupMode);

    bool SetupMode() const { return FSetupMode && FSetupMode(); }
    // Whether the section behind a list name can be chosen for saving now.
    bool CanSave(const QString &listName) const;

    // Composes and commits the file; false with the message when it cannot be written (the
    // file that was there stays as it was).
    bool Save(const QString &fileName, const QStringList &names, QString &message);

    // Reads the header and the list of saved sections: false with "Invalid file type" in
    // `message` when the header is not one, and false without a message when the file cannot
    // be read. `offered` gets the listed sections the current mode can load.
    bool ReadHeader(const QString &fileName, QStringList &offered, QString &message);

    // Applies the chosen sections of the file read last, in their loading order; the
    // messages of the sections that were refused or stopped.
    QStringList Apply(const QStringList &names);
    // True when a section of the last Apply stopped at a record it could not take (a section
    // refused by its version does not count): the dialog then stays open.
    bool ApplyStopped() const { return FApplyStopped; }

    const TConfigVersions &Versions() const { return FVersions; }
    const QString &FileName() const { return FFileName; }

private:
    const TSavedSections &FSections;
    std::function<bool()> FSetupMode;
    TConfigVersions FVersions{};
    QString FFileName;
    bool FApplyStopped = false;
};
