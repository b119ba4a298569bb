#pragma once
// The main window's "Start / Finish && Splits" items: load, save and clear the gate lines as
// ".spl" or ".ksf" files. Lap timing's Load and Save and the display editor's split-file items
// click these same items; a split-line file named on the command line or handed over by a
// second launch comes through TGraphSeams::SplitFileLoader, which the install sets.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TShell;
struct TServices;

// The file dialogs, replaceable by tests: the filters, the one preselected, the owner; the
// answer is the chosen path (empty when cancelled) and the filter entry it was chosen with.
struct TSplitFileChoice {
    QString Path;
    int Filter = 0;
};
struct TSplitFileDialogs {
    std::function<TSplitFileChoice(QWidget *owner, const QStringList &filters, int selected)> Open;
    std::function<TSplitFileChoice(QWidget *owner, const QStringList &filters, int selected)> Save;
};
TSplitFileDialogs &SplitFileDialogs();

// Reads the file into the program's gate lines, all or nothing: a damaged file is reported with
// the line at fault and changes nothing. A name without an extension gets the edition's own;
// a file that does not exist is ignored. The split displays are refreshed in every case.
void LoadSplitFile(TShell &shell, const QString &fileName);
// The Load, Save and Clear items.
void LoadSplitFileClick(TShell &shell);
void SaveSplitFileClick(TShell &shell);
void ClearSplitFileClick(TShell &shell);

// Connects and enables the main window's three items and installs the file loader.
void InstallSplitFileCommands(TServices &services, TShell &shell);
