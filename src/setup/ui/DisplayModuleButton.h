#pragma once
// The frame on the display module's tab of the channels page: one large button, its picture
// above its caption, that opens the display editor. With the wide-screen option the frame is
// a fifth larger each way; it stays centred on its tab either way.
#include <QFrame>

class QToolButton;

class TMFD_SetupBtn_Frame : public QFrame
{
public:
    TMFD_SetupBtn_Frame(const QString &caption, bool wideScreen, QWidget *parent = nullptr);

    QToolButton *Button() const { return FButton; }
    // The frame's size before the wide-screen option.
    QSize DesignSize() const { return FDesignSize; }

    // The face of a display module, as the button shows it; `side` is its width in pixels.
    static QPixmap DisplayPicture(int side);

private:
    QToolButton *FButton;
    QSize FDesignSize;
};
