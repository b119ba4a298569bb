#include "link/ui/COMBufferWarning.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TCOMBufferWarning *COMBufferWarning = nullptr;

TCOMBufferWarning::TCOMBufferWarning(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("COMBufferWarning"));
    setWindowTitle(QStringLiteral("Warning COM Buffer full"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);

    auto *layout = new QVBoxLayout(this);
    Caption_Label = new QLabel(QStringLiteral("Warning COM Buffer full"), this);
    QFont bold = Caption_Label->font();
    bold.setBold(true);
    Caption_Label->setFont(bold);
    Caption_Label->setStyleSheet(QStringLiteral("color: #ff0000;"));
    Caption_Label->setAlignment(Qt::AlignHCenter);
    Text_Label = new QLabel(QStringLiteral("The COM port buffer is full.\n\n"
                                           "To ensure no data is lost please close \n"
                                           "any live data windows and all other applications"),
                            this);
    DontShow_Check =
        new QCheckBox(QStringLiteral("Dont Show this warning again this session"), this);
    layout->addWidget(Caption_Label);
    layout->addWidget(Text_Label);
    layout->addWidget(DontShow_Check);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TCOMBufferWarning::~TCOMBufferWarning()
{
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
