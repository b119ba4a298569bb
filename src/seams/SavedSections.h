#pragma once
// The sections a configuration file can hold. Each subsystem that has state worth saving (the
// desktop, the graph, the report generator, the logger options) adds its section when it is
// installed; the configuration-file subsystem writes and reads files through this list alone,
// so it never links the subsystems it saves.
//
// A section writes its records as lines after its head line and reads them back from the
// lines of a whole file (it finds its own head line there). The file's header carries one
// format version per section; a section that names its position there is refused by the
// configuration files before its reader runs when the file's number has reached RefusedFrom.
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// The six format numbers of a configuration file's header, in header order.
using TConfigVersions = std::array<int, 6>;

struct TSavedSection {
    QString ListName; // as listed under "[Sections Saved]", e.g. "Desktop Layout"
    QString HeadLine; // e.g. "[Desktop]"
    std::function<void(QStringList &lines)> Save;
    // Reads from the whole file; an empty answer means loaded, otherwise the message to show
    // (what the reader applied before it stopped stays applied). `fileName` is the file the
    // lines came from, empty for one the user did not pick (a start-up file).
    std::function<QString(const QStringList &fileLines, const TConfigVersions &versions,
                          const QString &fileName)>
        Load;
    // 1..6: which header number is this section's format version; 0: it has none.
    int VersionPosition = 0;
    // Files whose number has reached this are refused (0: never).
    int RefusedFrom = 0;
    // The first line of the refusal message, in the current language.
    std::function<QString()> RefusalText;
    // Saved and loaded only while a logger set-up is connected (the logger's own settings);
    // every other section only outside it.
    bool SetupModeOnly = false;
    // Whether the section can be saved now (its owner's window is open); empty: always.
    std::function<bool()> Available;
    // Told the file's name once a file holding the section has been written.
    std::function<void(const QString &fileName)> Saved;
};

class TSavedSections
{
public:
    // A second section of the same list name replaces the first, in the first's place.
    void Add(TSavedSection section)
    {
        for (TSavedSection &s : FSections) {
            if (s.ListName == section.ListName) {
                s = std::move(section);
                return;
            }
        }
        FSections.push_back(std::move(section));
    }
    const TSavedSection *Find(const QString &listName) const
    {
        for (const TSavedSection &s : FSections) {
            if (s.ListName == listName)
                return &s;
        }
        return nullptr;
    }
    // In the order they were added.
    const std::vector<TSavedSection> &All() const { return FSections; }

private:
    std::vector<TSavedSection> FSections;
};
