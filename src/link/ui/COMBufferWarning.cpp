/*
 * Builds the buffer-full warning from its Designer form, keeps it above other windows, and shows
 * it centred on its parent's screen or the primary one.
 */
#include "link/ui/COMBufferWarning.h"
#include "ui_COMBufferWarning.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TCOMBufferWarning *COMBufferWarning = nullptr;

TCOMBufferWarning::TCOMBufferWarning(QWidget *parent)
    : QDialog(parent), FForm(std::make_unique<Ui::COMBufferWarning>())
{
    FForm->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Caption_Label = FForm->Caption_Label;
    Text_Label = FForm->Text_Label;
    DontShow_Check = FForm->DontShow_Check;
}

TCOMBufferWarning::~TCOMBufferWarning()
{
    // The global is cleared only when it points at this dialog, so destroying another instance
    // leaves it alone.
    if (COMBufferWarning == this)
        COMBufferWarning = nullptr;
}

bool TCOMBufferWarning::DontShowAgain() const
{
    return DontShow_Check->isChecked();
}

bool TCOMBufferWarning::ShowWarning()
{
    if (isVisible() || DontShowAgain())
        return false;
    // Sizing comes before reading the frame so the centring uses the final size.
    adjustSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (parentWidget() && parentWidget()->screen())
        screen = parentWidget()->screen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
    show();
    return true;
}
