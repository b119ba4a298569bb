#pragma once
// The file-manager module's tab on the set-up window's channels page: its five settings, read
// from the module when the tab is built and written back with Apply.
#include "modules/FileManagerModule.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QPushButton;

class TFileManagerTab : public QWidget
{
    Q_OBJECT
public:
    explicit TFileManagerTab(QWidget *parent = nullptr);

    // Access step and read; the controls keep what they showed when either fails, and stay
    // disabled until a read succeeds.
    void ReadFromModule(TModuleMessenger &messenger, uint8_t slot);
    TFileManagerSettings Settings() const;
    QPushButton *ApplyButton() const { return FApply; }
    QComboBox *TimeBase() const { return FTimeBase; }
    QComboBox *VelocityRange() const { return FRange; }
    QComboBox *Mode() const { return FMode; }
    QComboBox *Units() const { return FUnits; }
    int Direction() const;
    void SetDirection(int direction);

private:
    void Show(const TFileManagerSettings &s);
    void ApplyClicked();

    TModuleMessenger *FMessenger = nullptr;
    uint8_t FSlot = 0;
    QComboBox *FTimeBase;
    QComboBox *FRange;
    QComboBox *FMode;
    QComboBox *FUnits;
    QButtonGroup *FDirection;
    QPushButton *FApply;
};
