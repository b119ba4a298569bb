#pragma once
// TRepGenPickTest: the pick-test dialog. Lists the test files (".hcf", any case) of a folder
// kept under "\Report Generator\Pick Test"; "Load" hands the chosen one to the test-file loader.
// Modeless; the graph, live and report windows are blocked while it is open.
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QListWidget;
class TShell;

class TRepGenPickTest : public QWidget
{
    Q_OBJECT
public:
    // `load` loads a test file and says whether it did.
    TRepGenPickTest(TShell &shell, std::function<bool(const QString &)> load,
                    QWidget *parent = nullptr);
    ~TRepGenPickTest() override;

    QString Folder() const { return FFolder; }
    // Shows `folder` (stored as the pick-test folder) and lists its test files.
    void SetFolder(const QString &folder);
    QStringList Tests() const;
    // Loads the selected test; false when nothing was loaded (a vanished file does nothing).
    bool LoadSelected();

    QListWidget *List = nullptr;

    // The folder shown when none is stored or the stored one is gone.
    static QString DefaultFolder();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Fill();
    TShell &FShell;
    std::function<bool(const QString &)> FLoad;
    QString FFolder;
    QLabel *FStatus = nullptr;
    QAction *FLoadItem = nullptr;
};
