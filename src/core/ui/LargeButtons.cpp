/*
 * Switches the main window between a captioned and a compact toolbar layout, keeping the hidden
 * captions so they can be given back. InitLargeButtons reads the stored option, resets every
 * caption store and applies the compact layout only when the text is off. ApplyButtonTextLayout
 * adds to or subtracts from the current sizes, so it must run once per actual change of the
 * option. It flips the captions, heights and labels, and moves the top toolbar's items and the
 * Show Button Text item. LinkNavigatorMenu does the same for each tool window's navigator menu,
 * with one store per kind.
 */
#include "core/ui/LargeButtons.h"

#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "core/ui/MainTexts.h"
#include "core/ui/MainWindow.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolBar>

namespace
{
constexpr int HeightStep = 64;
} // namespace

bool TLargeButtons::TextShown() const
{
    // A missing model counts as text hidden.
    return GlobalVariables && GlobalVariables->Options.LargeButtons != 0;
}

void TLargeButtons::InitLargeButtons()
{
    const bool shown =
        TRegistryRoutines::ReadWriteBool(Sections::Options, u"Large Buttons", true, RegRead, false);
    GlobalVariables->Options.SetLargeButtons(shown ? 1 : 0);
    FMain.LargeButtons_Item->setVisible(true);
    FMain.LargeButtons_Item->setEnabled(true);
    FInitialised = true;
    // Stores from an earlier run are dropped, so only captions captured after this point are given
    // back.
    FMainToolbarStore.clear();
    for (QStringList &store : FKindStores)
        store.clear();
    if (!shown)
        ApplyButtonTextLayout();
}

void TLargeButtons::ApplyButtonTextLayout()
{
    const bool t = TextShown();
    const QList<QAction *> main = FMain.TBToolbar2->actions();
    if (!t) {
        // Cleared first, so entry i holds the caption of toolbar item i.
        FMainToolbarStore.clear();
        for (QAction *a : main) {
            FMainToolbarStore << a->text();
            a->setText(QString());
        }
        // The minimum is lowered before the maximum when shrinking, and the maximum is raised
        // before the minimum when growing, so the minimum never passes the maximum on the way:
        // 400..600 becomes 336..536.
        FMain.setMinimumHeight(FMain.minimumHeight() - HeightStep);
        FMain.setMaximumHeight(FMain.maximumHeight() - HeightStep);
        FMain.Source_Item->setText(QString());
    } else {
        // All but the last item, which is then Show Button Text.
        for (qsizetype i = 0; i + 1 < main.size() && i < FMainToolbarStore.size(); ++i)
            main[i]->setText(FMainToolbarStore[i]);
        FMain.setMaximumHeight(FMain.maximumHeight() + HeightStep);
        FMain.setMinimumHeight(FMain.minimumHeight() + HeightStep);
        const bool live = GlobalVariables && GlobalVariables->RealTimeMode;
        FMain.Source_Item->setText(live ? QStringLiteral("DAxo") : MainText("IDS_FILE"));
    }

    FMain.GroupBox1->setVisible(t);
    FMain.TE_SourceLabel->setVisible(!t);
    // c is +1 or -1, so Panel4 gains or loses 16 pixels on each switch.
    const int c = t ? 1 : -1;
    // The labels' vertical offsets follow from the layouts; the heights are kept as given.
    FMain.Panel4->setFixedHeight(FMain.Panel4->height() + 16 * c);
    FMain.ProgressBar->setFixedHeight(FMain.ProgressBar->sizeHint().height() + (t ? 0 : -6));
    FMain.TBToolbar4->setFixedHeight(FMain.TBToolbar4->sizeHint().height() + (t ? 0 : -6));

    QMenu *tools = FMain.Tools_Menu;
    if (!t) {
        const QList<QAction *> top = FMain.TBToolbar4->actions();
        // Remembered so that the shown branch knows how many items to take back off the end of the
        // Tools menu.
        FTopToolbarCount = int(top.size());
        for (QAction *a : top) {
            FMain.TBToolbar4->removeAction(a);
            tools->addAction(a);
        }
        tools->removeAction(FMain.LargeButtons_Item);
        FMain.TBToolbar2->addAction(FMain.LargeButtons_Item);
    } else {
        FMain.TBToolbar2->removeAction(FMain.LargeButtons_Item);
        tools->addAction(FMain.LargeButtons_Item);
        // The folded items come back in the order they had.
        for (int i = 0; i < FTopToolbarCount; ++i) {
            const QList<QAction *> items = tools->actions();
            if (items.isEmpty())
                break;
            QAction *last = items.last();
            tools->removeAction(last);
            const QList<QAction *> top = FMain.TBToolbar4->actions();
            FMain.TBToolbar4->insertAction(top.isEmpty() ? nullptr : top.first(), last);
        }
    }
    FMain.TBToolbar4->setVisible(t);
    FMain.LinkActiveWindowNavigator();
}

void TLargeButtons::LinkNavigatorMenu(QMenu *menu, int kind)
{
    // Calls made before InitLargeButtons, without a menu, or with a kind outside 0..13 do nothing.
    if (!FInitialised || !menu || kind < 0 || kind >= KindCount)
        return;
    QStringList &store = FKindStores[size_t(kind)];
    const QList<QAction *> items = menu->actions();
    if (!TextShown()) {
        QStringList captions;
        for (QAction *a : items)
            captions << a->text();
        // The first item is the menu's title and keeps its caption.
        if (items.size() >= 2)
            for (qsizetype i = 1; i < items.size(); ++i)
                items[i]->setText(QString());
        // Only the first capture is kept: a later call sees the blanked captions and must not
        // overwrite the real ones.
        if (store.isEmpty())
            store = captions;
    } else if (!store.isEmpty()) {
        // Restores the captions position by position, stopping at the shorter of menu and store.
        for (qsizetype i = 0; i < items.size() && i < store.size(); ++i)
            items[i]->setText(store[i]);
    }
    FMain.LinkNavigatorMenu(menu);
}
