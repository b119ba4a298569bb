#pragma once
// TOptions: the user's option flags. Setters store the new value and write it to the settings
// store where the value belongs there; the main window reads the start values.
#include <QString>

#include <cstdint>
#include <functional>

class TOptions
{
public:
    uint8_t Language = 0; // 0 English, 1 French, 2 German, 3 Italian
    uint8_t DiskLoggingOption = 0;
    uint8_t WideScreen = 0;
    uint8_t AutoGenerateBodyAngle = 0;
    uint8_t LargeButtons = 0;
    QString FileType = QStringLiteral(".KVO");

    // Called by SetLargeButtons every time (also when unchanged), so that the main window ticks
    // and captions its large-buttons item. Empty until the main window sets it.
    std::function<void(uint8_t value)> OnLargeButtonsShown;

    void SetLanguage(uint8_t value) { Language = value; }
    void SetDiskLogging(uint8_t value);
    void SetWideScreen(uint8_t value);
    void SetAutoGenerateBodyAngle(uint8_t value);
    void SetLargeButtons(uint8_t value);
    // ".kvo"/".tkn" in any letter case; any other extension is ignored.
    void SetFileType(const QString &extension);
};
