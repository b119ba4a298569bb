#pragma once
// The large-button layout of the tablet edition: toolbar captions can be switched off to save
// room. The main toolbar's captions and each window kind's navigator captions are kept while
// hidden and given back when the text is shown again; the main window folds its top toolbar
// into the Tools menu and loses 64 pixels of height.
//
// Dormant unless the version record's LargeButtonMode is set (the start-up clears it); then the
// main window runs InitLargeButtons after creation and tool windows link their navigator menus
// through LinkNavigatorMenu.
#include <QStringList>

#include <array>

class QMenu;
class TMain;

class TLargeButtons
{
public:
    static constexpr int KindCount = 14; // report generator 0 .. terminal 12, 13 unused

    explicit TLargeButtons(TMain &main) : FMain(main) {}

    // Reads "\Options" "Large Buttons", shows the Show Button Text item and, when the text is
    // off, applies the compact layout.
    void InitLargeButtons();
    // Lays the main window out for the button-text option as it now stands.
    void ApplyButtonTextLayout();
    // A tool window of `kind` links its navigator menu through here.
    void LinkNavigatorMenu(QMenu *menu, int kind);

    bool Initialised() const { return FInitialised; }
    int TopToolbarCount() const { return FTopToolbarCount; }

private:
    bool TextShown() const;

    TMain &FMain;
    bool FInitialised = false;
    QStringList FMainToolbarStore;
    std::array<QStringList, KindCount> FKindStores;
    int FTopToolbarCount = 0;
};
