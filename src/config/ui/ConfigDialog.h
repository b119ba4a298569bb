#pragma once
// The configuration dialog: saves the chosen sections into a file, or loads a file and applies
// the sections the user ticks among those it holds. A thin view over TConfigFiles; the file
// choosers can be replaced (tests pick files without a dialog).
#include "config/ConfigFiles.h"

#include <QDialog>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QToolBar;

class TConfigDialog : public QDialog
{
    Q_OBJECT
public:
    // mode: 0 load, 1 save, 2 load the report-generator section of a test file at once.
    // Edition 3 calls the logger's settings by its own name.
    TConfigDialog(TConfigFiles &files, int mode, QWidget *parent = nullptr, int edition = 0);

    // The file the user picks; empty when cancelled.
    std::function<QString()> ChooseSaveFile;
    std::function<QString()> ChooseOpenFile;

    QCheckBox *Box(const QString &listName) const;
    QAction *SaveItem() const { return FSave; }
    QAction *LoadItem() const { return FLoad; }
    QAction *ApplyItem() const { return FApply; }

    void SaveClicked();
    void LoadClicked();
    void ApplyClicked();

private:
    QStringList Ticked() const;
    void BoxClicked();

    TConfigFiles &FFiles;
    int FMode;
    std::array<QCheckBox *, 6> FBoxes{};
    QAction *FSave = nullptr;
    QAction *FLoad = nullptr;
    QAction *FApply = nullptr;
};
