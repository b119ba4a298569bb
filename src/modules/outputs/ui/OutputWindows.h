#pragma once
// How the output windows find each other. The set-up window's "Output Configure" item opens the
// dialog of the logger's family, and each dialog's Test item opens that family's test window.
// Each dialog and the test windows register themselves when the program starts; an item whose
// window is not registered is not offered.
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QWidget;
class TDAXOSetupBase;

enum class TOutputFamily {
    Older,       // the older loggers, the Lite and the speed-sensor families
    DX3,         // the DX3 family
    SpeedSensor, // the SX/SL units with four outputs
};

using TOutputDialogOpener = std::function<void(TDAXOSetupBase &setupWindow)>;
void SetOutputDialogOpener(TOutputFamily family, TOutputDialogOpener opener);
const TOutputDialogOpener &OutputDialogOpener(TOutputFamily family);

// What a test window needs of the dialog that opens it.
struct TOutputTestRequest {
    TOutputFamily Family = TOutputFamily::Older;
    // Hidden while the test window is open, shown again when it closes.
    QPointer<QWidget> Dialog;
    // The link to the logger and its set-up model.
    TDAXOSetupBase *SetupWindow = nullptr;
    // SX/SL units: 0 the unit itself, else the slot of the module the outputs sit on.
    int ModuleSlot = 0;
    // SX/SL units: the captions of the four outputs (TestCaption), in the order pulse 1,
    // pulse 2, analogue 1, analogue 2.
    QStringList Captions;
};
// An output's caption in the SX/SL test window: its source with the unit the value is typed
// in, "Speed (mph)". Outputs of equal captions are forced together.
QString TestCaption(const QString &source, const QString &unit);
using TOutputTestOpener = std::function<void(const TOutputTestRequest &request)>;
void SetOutputTestOpener(TOutputTestOpener opener);
const TOutputTestOpener &OutputTestOpener();

// The factory's production test. Each output dialog calls CreateProductionTest once its menu is
// built (the SX/SL dialog only for a unit's own outputs, never a module's): on a factory machine
// (the production department's flag) with a readable "Production Test.ini" the menu gets a
// "Production Test" item; otherwise nothing is added (an unreadable ini says why once).
// FreeProductionTest, called when the dialog goes, frees the production-test window and its meter.
// The window finds the dialog's controls by their object names (listed at the top of
// ProductionTestWindow.cpp).
void CreateProductionTest(TOutputFamily family, QWidget &dialog, QWidget &menu,
                          TDAXOSetupBase *setupWindow);
void FreeProductionTest();
