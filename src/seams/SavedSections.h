#pragma once
// The sections a configuration file can hold. Each subsystem that has state worth saving (the
// desktop, the graph, the report generator, the modules) adds its section when it is installed;
// the configuration-file subsystem writes and reads files through this list alone, so it never
// links the subsystems it saves.
//
// A section writes its records as lines after its head line and reads them back from the
// lines of a whole file (it finds its own head line there).
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TSavedSection {
    QString ListName; // as listed under "[Sections Saved]", e.g. "Desktop Layout"
    QString HeadLine; // e.g. "[Desktop]"
    std::function<void(QStringList &lines)> Save;
    std::function<void(const QStringList &fileLines)> Load;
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
