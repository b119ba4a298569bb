/*
 * Extends the graph module's navigator menu for the drift editions, at most once per navigator; a
 * "Sectors_SubMenu" child marks a navigator already built. It hides the straight-line measure
 * item, removes the Close item, and attaches the sector submenu in edition 1 only. Each build that
 * passes the guard also writes fixed start and end marker colours into every entry of the model's
 * SectorTable. The set-start and set-end items only show instructions. The clear item asks first,
 * then empties every sector's gates and redraws the map's sectors.
 */
#include "graph/ui/TarvikGraphMenu.h"

#include "core/model/GlobalVariables.h"
#include "graph/model/GraphChannels.h"
#include "graph/ui/GraphCircuit.h"
#include "graph/ui/GraphMenu.h"
#include "platform/Notifier.h"

#include <QAction>
#include <QMenu>

namespace
{
// Start and end marker colours of the six sectors (0x00BBGGRR): maroon and red, navy and
// blue, green and lime, purple and fuchsia, olive and yellow, teal and aqua.
constexpr uint32_t SectorColours[SectorCount][2] = {
    {0x000080, 0x0000FF}, {0x800000, 0xFF0000}, {0x008000, 0x00FF00},
    {0x800080, 0xFF00FF}, {0x008080, 0x00FFFF}, {0x808000, 0xFFFF00},
};

// The action belongs to the graph menu and is placed in the given menu. It keeps its text id as
// the "textId" property.
QAction *TextItem(TGraphMenu &owner, QMenu *menu, const char *name, const char *textId)
{
    auto *a = new QAction(GraphText(textId), &owner);
    menu->addAction(a);
    a->setObjectName(QLatin1String(name));
    a->setProperty("textId", QByteArray(textId));
    return a;
}

// Does nothing without a model or when SplitInfo has no reference set. No is the default answer to
// the question.
void ClearSectors(TGraphMenu &menu)
{
    TGlobalVariables *model = GlobalVariables;
    if (!model || !model->SplitInfo.ReferenceSet)
        return;
    if (Notifier().Ask(GraphText("IDS_CLEARSECTORS"), TQuestionButtons::YesNo, TAnswer::No) !=
        TAnswer::Yes)
        return;
    for (TSector &sector : model->SectorTable) {
        sector.StartGate = {};
        sector.EndGate = {};
    }
    if (TGraphCircuit *map = menu.Circuit())
        map->DrawSectors();
    Notifier().ShowInfo(GraphText("IDS_SECTORSCLEARED"));
}
} // namespace

void BuildTarvikGraphMenu(TGraphMenu &menu)
{
    TGlobalVariables *model = GlobalVariables;
    QMenu *navigator = menu.NavigatorMenu();
    // The submenu is parented to the navigator even when it is never added. The findChild test
    // therefore also stops a second build in edition 2.
    if (!model || !navigator || navigator->findChild<QMenu *>(QStringLiteral("Sectors_SubMenu")))
        return;
    const int edition = model->Constants.Edition;
    if (QAction *straight = menu.Item("StraightLineMeasure_Item"))
        straight->setVisible(false);

    auto *sectors = new QMenu(navigator);
    sectors->setObjectName(QStringLiteral("Sectors_SubMenu"));
    sectors->setTitle(GraphText("IDS_SECTORS"));
    sectors->setProperty("textId", QByteArray("IDS_SECTORS"));
    QObject::connect(TextItem(menu, sectors, "SetSectorStart_Item", "IDS_SETSECTORSTART"),
                     &QAction::triggered, &menu,
                     [] { Notifier().ShowInfo(GraphText("IDS_SETSECTORSTARTINFO")); });
    QObject::connect(TextItem(menu, sectors, "SetSectorEnd_Item", "IDS_SETSECTOREND"),
                     &QAction::triggered, &menu,
                     [] { Notifier().ShowInfo(GraphText("IDS_SETSECTORENDINFO")); });
    QObject::connect(TextItem(menu, sectors, "ClearSectors_Item", "IDS_CLEARSECTORSITEM"),
                     &QAction::triggered, &menu, [&menu] { ClearSectors(menu); });

    // The module closes with Ctrl+F4 in these editions; its navigator has no close item.
    if (QAction *close = menu.Item("Close_Item"))
        navigator->removeAction(close);
    // Edition 2 builds the submenu but never shows it.
    if (edition == 1)
        navigator->addMenu(sectors);

    // Runs on each build that passes the guard, so any earlier sector colours are overwritten.
    for (int k = 0; k < SectorCount; ++k) {
        model->SectorTable[static_cast<size_t>(k)].StartColour = SectorColours[k][0];
        model->SectorTable[static_cast<size_t>(k)].EndColour = SectorColours[k][1];
    }
}
