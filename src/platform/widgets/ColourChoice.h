#pragma once
// The colour dialog of the set-up items, run modally like QColorDialog::getColor but held on the
// heap: while it runs, the window it belongs to may be closed (a desktop load closes every tool
// window), and the dialog then goes with that window instead of being freed once more from the
// caller's stack.
#include <QColor>

class QWidget;

// The colour chosen, or an invalid colour when the user cancelled or the dialog went meanwhile.
QColor ChooseColour(const QColor &initial, QWidget *parent);
