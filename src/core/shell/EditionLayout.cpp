/*
 * Builds an edition's layout from TEditionLayout's defaults, which suit the full program, and
 * overrides them in one switch on the edition number. Editions 1 and 2 share one block that
 * differs only in the panel picture. Edition 3 changes only the set-up caption. Edition 4 turns
 * off the source switch, the port menus and the logger commands. Any other number keeps the
 * defaults. ManualRelativePath picks the manual file from the edition and the language.
 */
#include "core/shell/EditionLayout.h"

#include "core/files/FileFormats.h"

TEditionLayout EditionLayoutFor(int edition)
{
    TEditionLayout layout;
    layout.Edition = edition;
    layout.NotepadFormats = LoggedDataExtensions(edition);
    // Circuit files come last, after every edition's logged-data types.
    layout.NotepadFormats.push_back(".cir");
    switch (edition) {
    case 1:
    case 2:
        layout.SourceSwitch = false;
        layout.StartModeFromSettings = false;
        layout.ReadsMathsChannels = false;
        layout.PortMenus = false;
        layout.BodyAngleOnLoadItem = false;
        layout.HasLoggerCommands = true;
        layout.PicturePanel = true;
        layout.PanelPicture = edition == 1 ? QStringLiteral("tarvik") : QStringLiteral("veloran");
        layout.HiddenItems = {
            QStringLiteral("ppRepGen_Item"),
            QStringLiteral("DAXOSetup_Item"),
            QStringLiteral("NewWindow_Item"),
            QStringLiteral("Terminal_Item"),
            QStringLiteral("PCFileManager_Item"),
            QStringLiteral("rtColdStart_Item"),
            QStringLiteral("TBSubmenuItem3"),
            QStringLiteral("Config_Item"),
            QStringLiteral("Internet_Item"),
            QStringLiteral("TelemetryMode_Item"),
            QStringLiteral("Label1"),
            QStringLiteral("Source_Item"),
            QStringLiteral("TBItem7"),
            QStringLiteral("TBSubmenuItem2"),
            QStringLiteral("DeviationSetup_Item"),
            QStringLiteral("TBSubmenuItem1"),
            QStringLiteral("BodyChannel_Item"),
            QStringLiteral("MemStore_Item"),
            QStringLiteral("RealTimePlot"),
        };
        // Label1 is also hidden above, but its caption still follows the language.
        layout.TextCaptions = {
            {QStringLiteral("Label1"), "IDS_SOURCE"},
            {QStringLiteral("Format_Item"), "IDS_FORMATMMC"},
        };
        // These two stay in English in every language, over the translated file repair.
        layout.Captions = {
            {QStringLiteral("Tools_Item"), QStringLiteral("Tools")},
            {QStringLiteral("ppKalman_Item"), QStringLiteral("File Repair")},
        };
        layout.LoadHint = "IDS_TKLOAD_HINT";
        // maroon/red, navy/blue, green/lime, purple/fuchsia, olive/yellow, teal/aqua
        layout.SectorColours = {{
            {0x800000, 0xFF0000},
            {0x000080, 0x0000FF},
            {0x008000, 0x00FF00},
            {0x800080, 0xFF00FF},
            {0x808000, 0xFFFF00},
            {0x008080, 0x00FFFF},
        }};
        layout.HasSectorColours = true;
        break;
    case 3:
        layout.SetupCaption = "IDS_NESKSETUP";
        break;
    // Unlike 1 and 2, edition 4 still reads maths channels and shows no picture panel.
    case 4:
        layout.SourceSwitch = false;
        layout.StartModeFromSettings = false;
        layout.PortMenus = false;
        layout.BodyAngleOnLoadItem = false;
        layout.HasLoggerCommands = false;
        break;
    default:
        break;
    }
    return layout;
}

QString ManualRelativePath(int edition, int language)
{
    // Language 3 is German. Editions 1 and 2 have only a German and an English manual, so French
    // and Italian get English.
    const bool german = language == 3;
    if (edition == 1)
        return german ? QStringLiteral("Documents/Tarvik Manual - German.pdf")
                      : QStringLiteral("Documents/Tarvik_Manual-English.pdf");
    if (edition == 2)
        return german ? QStringLiteral("Documents/ZAZU_Manual-German.pdf")
                      : QStringLiteral("Documents/ZAZU_Manual.pdf");
    static const char *const names[] = {"English", "French", "German", "Italian"};
    // Any language outside 1..4 gets the English manual; language 2 gives index 1, "French".
    const int index = language >= 1 && language <= 4 ? language - 1 : 0;
    return QStringLiteral("Documents/DAXOTools Manual/DAXOTools Software Manual - %1.pdf")
        .arg(QLatin1String(names[index]));
}
