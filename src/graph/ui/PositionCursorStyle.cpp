/*
 * Shows one row per run, 1 to 4, each with a label, a combo box of ten pointer styles and a colour
 * button. The constructor fills the rows from the graph model's CursorStyles and CursorColours at
 * indices 1 to 4, while the widgets and FColours use slots 0 to 3. Picking a colour changes only
 * FColours and the button's background. OK runs BitBtn1Click, which writes styles and colours back
 * to the model and asks the circuit map, if one exists, to restyle its cursors; then the dialog
 * accepts. Cancel only rejects.
 */
#include "graph/ui/PositionCursorStyle.h"

#include "graph/model/GraphModel.h"
#include "graph/ui/GraphCircuit.h"
#include "graph/ui/GraphMenu.h"
#include "graph/ui/GraphWindows.h"
#include "platform/widgets/ColourChoice.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TPositionCursorStyleForm::TPositionCursorStyleForm(TGraphMenu &menu, QWidget *parent)
    : QDialog(parent), FMenu(menu)
{
    setObjectName(QStringLiteral("PositionCursorStyleForm"));
    setWindowTitle(GraphText("IDS_SETPOSCURSORTYPE"));
    auto *layout = new QGridLayout(this);
    // The order of these ten text ids defines the stored style value: the entry at index k is
    // written back to the model as style k.
    static const char *const styles[] = {
        "IDS_PTRECTANGLE", "IDS_PTCIRCLE", "IDS_PTTRIANGLE", "IDS_PTDOWNTRIANGLE", "IDS_PTCROSS",
        "IDS_PTDIAGCROSS", "IDS_PTSTAR",   "IDS_PTDIAMOND",  "IDS_PTSMALLDOT",     "IDS_PTNOTHING"};
    const TGraphModel &g = FMenu.Graph();
    // k is the zero-based slot in ComboBoxes, Colours and FColours, while the model's arrays are
    // indexed by the run number itself.
    for (int run = 1; run <= 4; ++run) {
        const size_t k = static_cast<size_t>(run - 1);
        layout->addWidget(
            new QLabel(GraphText("IDS_RUN") + QLatin1Char(' ') + QString::number(run), this),
            run - 1, 0);
        QComboBox *box = new QComboBox(this);
        box->setObjectName(QStringLiteral("ComboBox%1").arg(run));
        for (const char *s : styles)
            box->addItem(GraphText(s));
        // The stored style is clamped into the list's range, so a value of 12 selects the last
        // entry (index 9).
        box->setCurrentIndex(std::clamp<int>(g.CursorStyles[static_cast<size_t>(run)], 0, 9));
        layout->addWidget(box, run - 1, 1);
        ComboBoxes[k] = box;
        QPushButton *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("Colour%1").arg(run));
        button->setFixedWidth(40);
        // run is captured by value, so each button opens the chooser for its own row.
        connect(button, &QPushButton::clicked, this, [this, run] { Colour1Click(run); });
        layout->addWidget(button, run - 1, 2);
        Colours[k] = button;
        // SetColour styles Colours[k], so it must run after the button has been stored above.
        SetColour(run, g.CursorColours[static_cast<size_t>(run)]);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // BitBtn1Click runs before accept(), so the model already holds the new values when the
    // dialog's result is seen.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        BitBtn1Click();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 4, 0, 1, 3);
}

// Runs outside 1..4 read as 0.
uint32_t TPositionCursorStyleForm::ColourOf(int run) const
{
    return run >= 1 && run <= 4 ? FColours[static_cast<size_t>(run - 1)] : 0;
}

// Runs outside 1..4 are ignored. Otherwise the colour is kept as 0x00BBGGRR and the button is
// painted with that colour's name.
void TPositionCursorStyleForm::SetColour(int run, uint32_t bgr)
{
    if (run < 1 || run > 4)
        return;
    FColours[static_cast<size_t>(run - 1)] = bgr;
    Colours[static_cast<size_t>(run - 1)]->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(::ColourOf(bgr).name()));
}

// The chooser opens on the run's current colour. An invalid result, given when the chooser is
// cancelled, leaves the colour unchanged.
void TPositionCursorStyleForm::Colour1Click(int run)
{
    const QColor picked = ChooseColour(::ColourOf(ColourOf(run)), this);
    if (picked.isValid())
        SetColour(run, static_cast<uint32_t>(picked.red()) |
                           (static_cast<uint32_t>(picked.green()) << 8) |
                           (static_cast<uint32_t>(picked.blue()) << 16));
}

// Each combo box's index becomes the style byte and FColours becomes the colour for model indices
// 1 to 4. After that, the map restyles its cursors.
void TPositionCursorStyleForm::BitBtn1Click()
{
    TGraphModel &g = FMenu.Graph();
    for (int run = 1; run <= 4; ++run) {
        g.CursorStyles[static_cast<size_t>(run)] =
            static_cast<uint8_t>(ComboBoxes[static_cast<size_t>(run - 1)]->currentIndex());
        g.CursorColours[static_cast<size_t>(run)] = ColourOf(run);
    }
    if (TGraphCircuit *map = FMenu.Circuit())
        map->RestyleCursors();
}
