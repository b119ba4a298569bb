#pragma once
// How the main window differs between editions, as data: which commands exist, which items
// the drift-logger (1) and performance-meter (2) editions hide or recaption, which settings
// the main window reads at start-up, where the manual lives and which files the text-editor
// command offers. The main window applies it by the items' object names.
//
// Editions: 0 the full program, 1 Tarvik, 2 Veloran, 3 NESK, 4 Pro (decided from the
// application title by the constants of the data model).
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <vector>

struct TEditionLayout {
    int Edition = 0;

    // Start-up and source switching.
    bool SourceSwitch = true;          // the Source command toggles live and file mode
    bool StartModeFromSettings = true; // else the program always starts with files
    bool ReadsMathsChannels = true;    // "\Maths Channel\n" and "\Options" "Disk Logging"
    bool PortMenus = true;             // COM Port submenu beside the Language submenu
    bool BodyAngleOnLoadItem = true;   // "Run on file load" follows its option (else unticked)
    bool HasLoggerCommands = true;     // DAXO Set-up and Terminal do something

    // The picture panel beside the source group, with the edition's picture, or none.
    bool PicturePanel = false;
    QString PanelPicture; // "tarvik" or "veloran"

    QStringList HiddenItems; // object names of items hidden after creation
    // Object name -> identifier of the main window's text table: these captions follow the
    // interface language.
    QList<QPair<QString, const char *>> TextCaptions;
    // Object name -> caption in English whatever the language; applied after TextCaptions.
    QList<QPair<QString, QString>> Captions;
    // The load command's hint, an identifier of the main window's text table.
    const char *LoadHint = "IDS_KVOLOAD_HINT";
    // The set-up command's caption, an identifier of the main window's text table.
    const char *SetupCaption = "IDS_DAXOSETUP";
    // The file types "Open In Notepad" offers, in order (the filter is made when the dialog
    // opens, in the interface language, which is not yet read when the layout is made).
    std::vector<const char *> NotepadFormats;

    // Sector marker colours (start, end) of sectors 1..6 as 0xRRGGBB; only editions 1 and 2
    // set them.
    std::array<QPair<quint32, quint32>, 6> SectorColours{};
    bool HasSectorColours = false;
};

TEditionLayout EditionLayoutFor(int edition);

// The manual's path below the program folder for an edition and an interface language
// (1 English, 2 French, 3 German, 4 Italian).
QString ManualRelativePath(int edition, int language);
